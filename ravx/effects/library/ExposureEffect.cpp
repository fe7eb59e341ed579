// Exposure: a gain in linear light, in stops.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

// The slider is turned into a single factor once, in the prepare step, and the kernel multiplies
// the row's three channels by it in place. Equal gain on all channels keeps their ratios, and
// nothing is clipped here.
struct Prepared {
    float gain;
};

void exposureKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    const float k = static_cast<const Prepared*>(prepared)->gain;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        r[i] *= k;
        g[i] *= k;
        b[i] *= k;
    }
}

} // namespace

EffectDescriptor declareExposureEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXExposureEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Exposure", -5, 5, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        // One stop doubles the light: 1 gives 2, -1 gives 0.5, and the default 0 gives a gain of
        // 1.
        d->gain = std::exp2(parameterValue(p, "Exposure"));
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = exposureKernel;
    return d;
}

} // namespace ravx
