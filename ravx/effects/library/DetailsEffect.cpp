// Details: boosts (or softens) fine, medium and coarse detail of perceptual luminance,
// each band the difference of two Gaussian blurs (radii 1, 4 and 16 canvas pixels).
#include "ravx/render/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"

#include <algorithm>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

// Three sliders become three gains, each paired by index with a blur plan. The kernel blurs one
// encoded luminance plane three times, and detailsRow adds the weighted differences between
// successive blurs to the original value. Whatever is broader than the widest blur is in no band
// and passes unchanged. The new luminance is then carried over to the three colour channels pixel
// by pixel.
struct Prepared {
    kernels::BlurPlan blur[3];
    float gain[3];
};

PreparedEffect prepareDetails(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float sigmas[3] = { 1.0f, 4.0f, 16.0f };
    // The order must match sigmas and the k0, k1, k2 arguments of detailsRow, since the index
    // alone ties a slider to its band.
    const char* names[3] = { "Small", "Medium", "Large" };
    for (int i = 0; i < 3; ++i) {
        // The floor of 0.3 keeps the fine blur from vanishing in small previews: at scale 0.1 the
        // sigmas are 0.3, 0.4 and 1.6.
        d->blur[i] = kernels::gaussianPlan(std::max(0.3f, sigmas[i] * c.scale));
        d->gain[i] = parameterValue(p, names[i]) / 100.0f * 1.5f;
    }
    return d;
}

int detailsMargin(const void* prepared)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    // Each blur reads the source plane directly, so the widest margin covers all three and they
    // need not be summed.
    return std::max({ d.blur[0].margin, d.blur[1].margin, d.blur[2].margin });
}

// One output row, apart so that GCC vectorises it over plain restrict pointers.
void detailsRow(const float* __restrict c, const float* __restrict g0, const float* __restrict g1,
                const float* __restrict g2, const float* __restrict ir, const float* __restrict ig,
                const float* __restrict ib, float* __restrict orr, float* __restrict og, float* __restrict ob, int n,
                float k0, float k1, float k2)
{
    for (int x = 0; x < n; ++x) {
        const float v = c[x];
        // With Small at 50, k0 is 0.75, so v = 0.5 over g0 = 0.46 gives 0.53 when the other gains
        // are zero. The clamp stops a strong gain from driving luminance negative.
        const float s = kernels::maxf(0.0f, v + k0 * (v - g0[x]) + k1 * (g0[x] - g1[x]) + k2 * (g1[x] - g2[x]));
        kernels::transferLuminance(v, s, ir[x], ig[x], ib[x], orr[x], og[x], ob[x]);
    }
}

void detailsKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    PlanarImage& e = context.scratch[0];
    PlanarImage& g = context.scratch[1];
    kernels::encodedLuminance(in, e);
    // The blurs fill only the output rectangle, while e also holds the surrounding margin they
    // read; hence at() with o.x for e and row() for g.
    g.reset(o, 3);
    for (int i = 0; i < 3; ++i)
        kernels::blur(d.blur[i], e, 0, g, i, context.scratch + 2);
    for (int y = o.y; y < o.bottom(); ++y)
        detailsRow(e.at(0, o.x, y), g.row(0, y), g.row(1, y), g.row(2, y), in.at(0, o.x, y), in.at(1, o.x, y),
                   in.at(2, o.x, y), out.row(0, y), out.row(1, y), out.row(2, y), o.width, d.gain[0], d.gain[1],
                   d.gain[2]);
}

} // namespace

EffectDescriptor declareDetailsEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXDetailsEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "Small", -100, 100, 0 }, { "Medium", -100, 100, 0 }, { "Large", -100, 100, 0 } };
    d.prepare = prepareDetails;
    // Zero gains leave v as it was. This test fits only while zero is the neutral value of every
    // parameter.
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return std::all_of(p.begin(), p.end(), [](const EffectParameter& q) { return q.value() == 0; });
    };
    d.margin = detailsMargin;
    d.tileKernel = detailsKernel;
    return d;
}

} // namespace ravx
