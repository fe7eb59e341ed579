// Sharpen: an unsharp mask on perceptual luminance. Parameters, in this order:
// amount, radius, masking (only edges above a threshold are sharpened) and dehalo
// (overshoot beyond the local range is held back).
#include "ravx/render/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

struct Prepared {
    kernels::BlurPlan blur;
    float amount;
    float threshold;  // masking: detail below it is left alone
    float overshoot;  // dehalo: how far beyond the local range a value may go
};

PreparedEffect prepareSharpen(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float radius = parameterValue(p, "Radius", 50) / 100.0f;
    const float sigma = (0.4f + radius * 2.6f) * c.scale;
    d->blur = kernels::gaussianPlan(std::max(sigma, 0.3f));
    d->amount = parameterValue(p, "Amount") / 100.0f * 3.0f;
    d->threshold = parameterValue(p, "Masking", 35) / 100.0f * 0.03f;
    d->overshoot = (1.0f - parameterValue(p, "Dehalo", 50) / 100.0f) * 0.08f + 0.002f;
    return d;
}

int sharpenMargin(const void* prepared)
{
    return static_cast<const Prepared*>(prepared)->blur.margin + 1;
}

// One output row, in functions of their own so that GCC sees plain restrict pointers and
// vectorises it: as built and for AVX2.
#define RAVX_SHARPEN_ROW_PARAMETERS                                                                                \
    const float *__restrict up, const float *__restrict mid, const float *__restrict dn, const float *__restrict bl, \
        const float *__restrict ir, const float *__restrict ig, const float *__restrict ib, float *__restrict orr,     \
        float *__restrict og, float *__restrict ob, int n, float amount, float threshold, float invThreshold,         \
        float overshoot
#define RAVX_SHARPEN_ROW_ARGUMENTS up, mid, dn, bl, ir, ig, ib, orr, og, ob, n, amount, threshold, invThreshold, overshoot

inline __attribute__((always_inline)) void sharpenRowBody(RAVX_SHARPEN_ROW_PARAMETERS)
{
    using kernels::maxf;
    using kernels::minf;
    for (int x = 0; x < n; ++x) {
        const float c = mid[x];
        const float detail = c - bl[x];
        const float w = kernels::clamp01((__builtin_fabsf(detail) - threshold) * invThreshold);
        float s = c + amount * w * detail;
        float lo = minf(minf(minf(up[x - 1], up[x]), minf(up[x + 1], mid[x - 1])),
                        minf(minf(mid[x + 1], dn[x - 1]), minf(dn[x], dn[x + 1])));
        float hi = maxf(maxf(maxf(up[x - 1], up[x]), maxf(up[x + 1], mid[x - 1])),
                        maxf(maxf(mid[x + 1], dn[x - 1]), maxf(dn[x], dn[x + 1])));
        lo = minf(lo, c) - overshoot;
        hi = maxf(hi, c) + overshoot;
        s = maxf(minf(maxf(s, lo), hi), 0.0f);
        // Scale the colour by the luminance change; add it where luminance is ~0.
        kernels::transferLuminance(c, s, ir[x], ig[x], ib[x], orr[x], og[x], ob[x]);
    }
}

__attribute__((noinline)) void sharpenRow(RAVX_SHARPEN_ROW_PARAMETERS) { sharpenRowBody(RAVX_SHARPEN_ROW_ARGUMENTS); }
__attribute__((noinline, target("avx2,fma"))) void sharpenRowAvx2(RAVX_SHARPEN_ROW_PARAMETERS)
{
    sharpenRowBody(RAVX_SHARPEN_ROW_ARGUMENTS);
}

void sharpenKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    const auto row = kernels::hasAvx2Fma() ? sharpenRowAvx2 : sharpenRow;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    PlanarImage& e = context.scratch[0];
    PlanarImage& blurred = context.scratch[1];
    kernels::encodedLuminance(in, e);
    blurred.reset(o, 1);
    kernels::blur(d.blur, e, 0, blurred, 0, context.scratch + 2);

    const float amount = d.amount, threshold = d.threshold, overshoot = d.overshoot;
    // Without masking every detail counts: the weight saturates at once.
    const float invThreshold = threshold > 0 ? 1.0f / threshold : 1e30f;
    for (int y = o.y; y < o.bottom(); ++y)
        row(e.at(0, o.x, y - 1), e.at(0, o.x, y), e.at(0, o.x, y + 1), blurred.row(0, y), in.at(0, o.x, y),
                   in.at(1, o.x, y), in.at(2, o.x, y), out.row(0, y), out.row(1, y), out.row(2, y), o.width, amount,
                   threshold, invThreshold, overshoot);
}

} // namespace

EffectDescriptor declareSharpenEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXSharpenEffect";
    d.version = 1;
    d.kind = EffectKind::Neighbourhood;
    d.parameters = {
        { "Amount", 0, 100, 0 },
        { "Radius", 0, 100, 50 },
        { "Masking", 0, 100, 35 },
        { "Dehalo", 0, 100, 50 },
    };
    d.prepare = prepareSharpen;
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.margin = sharpenMargin;
    d.tileKernel = sharpenKernel;
    return d;
}

} // namespace ravx
