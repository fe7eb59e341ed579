// Laplacian denoise: perceptual luminance split into four band-pass layers (differences
// of Gaussians of radii 1, 2, 4, 8 canvas pixels); each band's small coefficients — the
// noise — are shrunk towards zero (soft threshold), the rest is kept, then summed back.
#include "ravx/render/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

// Each band gets a blur plan and a threshold in the prepare step; the margin and the kernel both
// read that one prepared block. The kernel blurs the same encoded luminance plane once per band,
// then rebuilds each pixel from the widest blur plus the shrunken differences between neighbouring
// blurs. With zero thresholds those differences telescope back to the input luminance.
constexpr int kBands = 4;

struct Prepared {
    kernels::BlurPlan blur[kBands];
    float threshold[kBands];
};

PreparedEffect prepareLaplacian(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float amount = parameterValue(p, "Amount") / 100.0f;
    const float fine = parameterValue(p, "Detail", 50) / 100.0f;
    // At Amount 100 and Detail 50 the thresholds are 0.021, 0.015, 0.0075 and 0.00375; Detail 100
    // lowers only the first, to 0.006.
    for (int i = 0; i < kBands; ++i) {
        d->blur[i] = kernels::gaussianPlan(std::max(0.3f, float(1 << i) * c.scale));
        // Fine bands hold most of the noise; Detail keeps more of the finest.
        d->threshold[i] = amount * 0.03f / float(1 << i) * (i == 0 ? (1.2f - fine) : 1.0f);
    }
    return d;
}

int laplacianMargin(const void* prepared)
{
    // Sigmas never fall as the index rises, and the blurs are not chained, so the last plan's
    // margin is enough without adding the others.
    return static_cast<const Prepared*>(prepared)->blur[kBands - 1].margin;
}

// With t = 0.02, 0.05 becomes 0.03 and -0.01 becomes 0; there is no jump at the threshold.
inline float shrink(float v, float t) { return v > t ? v - t : (v < -t ? v + t : 0.0f); }

void laplacianKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    PlanarImage& e = context.scratch[0];
    PlanarImage& g = context.scratch[1];
    kernels::encodedLuminance(in, e);
    g.reset(o, kBands);
    for (int i = 0; i < kBands; ++i)
        kernels::blur(d.blur[i], e, 0, g, i, context.scratch + 2);
    for (int y = o.y; y < o.bottom(); ++y) {
        const float* __restrict c = e.at(0, o.x, y);
        const float* ir = in.at(0, o.x, y);
        const float* ig = in.at(1, o.x, y);
        const float* ib = in.at(2, o.x, y);
        float* orr = out.row(0, y);
        float* og = out.row(1, y);
        float* ob = out.row(2, y);
        const float* gb[kBands];
        for (int i = 0; i < kBands; ++i)
            gb[i] = g.row(i, y);
        for (int x = 0; x < o.width; ++x) {
            float previous = c[x];
            // The widest blur is the base that no threshold touches, so broad brightness stays.
            float s = gb[kBands - 1][x];
            for (int i = 0; i < kBands; ++i) {
                s += shrink(previous - gb[i][x], d.threshold[i]);
                previous = gb[i][x];
            }
            // Shrinking can pull a dark pixel's sum below zero.
            s = kernels::maxf(0.0f, s);
            kernels::transferLuminance(c[x], s, ir[x], ig[x], ib[x], orr[x], og[x], ob[x]);
        }
    }
}

} // namespace

EffectDescriptor declareDenoiseLaplacianEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXDenoiseLaplacianEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Detail", 0, 100, 50 } };
    d.prepare = prepareLaplacian;
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.margin = laplacianMargin;
    d.tileKernel = laplacianKernel;
    return d;
}

} // namespace ravx
