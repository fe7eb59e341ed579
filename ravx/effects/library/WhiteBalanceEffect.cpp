// White balance of bitmap images: temperature (blue–amber) and tint (green–magenta)
// as channel gains normalised so that a neutral grey keeps its luminance.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float gain[3];
};

void whiteBalanceKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    const float g0 = d.gain[0], g1 = d.gain[1], g2 = d.gain[2];
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        r[i] *= g0;
        g[i] *= g1;
        b[i] *= g2;
    }
}

} // namespace

EffectDescriptor declareWhiteBalanceEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXWhiteBalanceEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Temperature", -100, 100, 0 }, { "Tint", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float t = parameterValue(p, "Temperature") / 100.0f, n = parameterValue(p, "Tint") / 100.0f;
        // Warmer raises red and lowers blue; positive tint goes towards magenta.
        float r = std::exp2(0.6f * t + 0.15f * n), g = std::exp2(-0.3f * n), b = std::exp2(-0.6f * t + 0.15f * n);
        const float y = kernels::kLumR * r + kernels::kLumG * g + kernels::kLumB * b;
        d->gain[0] = r / y;
        d->gain[1] = g / y;
        d->gain[2] = b / y;
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = whiteBalanceKernel;
    return d;
}

} // namespace ravx
