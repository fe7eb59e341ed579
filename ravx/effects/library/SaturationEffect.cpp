// Saturation and vibrance: chroma scaled about the pixel's luminance; vibrance acts
// most on the least saturated colours.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <memory>

namespace ravx {

namespace {

// Within the declared ranges saturation is a factor from 0 (grey) to 2, and vibrance runs from -1
// to 1 with 0 as neutral.
struct Prepared {
    float saturation, vibrance;
};

inline __attribute__((always_inline)) void saturationKernelBody(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float sat = d.saturation, vib = d.vibrance;
    for (int i = 0; i < row.n; ++i) {
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        const float mx = maxf(r[i], maxf(g[i], b[i]));
        const float mn = minf(r[i], minf(g[i], b[i]));
        // Spread relative to the largest channel: 0 for grey, 1 once a channel reaches zero. The
        // floor avoids dividing by zero on black.
        const float chroma = clamp01((mx - mn) / maxf(mx, 1e-6f));
        // For channels between 0.6 and 0.8 chroma is 0.25, so saturation 1 with vibrance 0.5 gives
        // k = 1.375. At chroma 1 vibrance drops out and k is the saturation alone.
        const float k = maxf(0.0f, sat * (1 + vib * (1 - chroma)));
        r[i] = y + (r[i] - y) * k;
        g[i] = y + (g[i] - y) * k;
        b[i] = y + (b[i] - y) * k;
    }
}

RAVX_POINT_KERNEL_WITH_AVX2(saturationKernel, saturationKernelBody)

} // namespace

EffectDescriptor declareSaturationEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXSaturationEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Saturation", -100, 100, 0 }, { "Vibrance", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        d->saturation = 1 + parameterValue(p, "Saturation") / 100.0f;
        d->vibrance = parameterValue(p, "Vibrance") / 100.0f;
        return d;
    };
    // Both defaults are 0, which prepare turns into saturation 1 and vibrance 0, hence k = 1 and
    // unchanged pixels.
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = saturationKernel;
    return d;
}

} // namespace ravx
