// White balance: temperature (blue–amber) and tint (green–magenta) as channel gains
// normalised so that a neutral grey keeps its luminance. Bitmap images take the
// temperature as −100 … 100; the RAW form takes the scene's light in kelvin, 6500 K
// leaving the image as shot and a higher value warming it.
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

// Gains for a warmth w (stops of red over blue) and a tint n, normalised to luminance 1.
std::shared_ptr<Prepared> gainsFor(float w, float n)
{
    auto d = std::make_shared<Prepared>();
    // Positive tint goes towards magenta.
    const float r = std::exp2(0.6f * w + 0.15f * n), g = std::exp2(-0.3f * n), b = std::exp2(-0.6f * w + 0.15f * n);
    const float y = kernels::kLumR * r + kernels::kLumG * g + kernels::kLumB * b;
    d->gain[0] = r / y;
    d->gain[1] = g / y;
    d->gain[2] = b / y;
    return d;
}

} // namespace

EffectDescriptor declareWhiteBalanceEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXWhiteBalanceEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Temperature", -100, 100, 0 }, { "Tint", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        return gainsFor(parameterValue(p, "Temperature") / 100.0f, parameterValue(p, "Tint") / 100.0f);
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = whiteBalanceKernel;
    return d;
}

EffectDescriptor declareRawWhiteBalanceEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXRawWhiteBalanceEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Temperature", 2000, 25000, 6500 }, { "Tint", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        // Even steps in mireds look even; 150 mireds is one unit of bitmap warmth.
        const float kelvin = parameterValue(p, "Temperature", 6500);
        const float warmth = (1e6f / 6500.0f - 1e6f / kelvin) / 150.0f;
        return gainsFor(warmth, parameterValue(p, "Tint") / 100.0f);
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = whiteBalanceKernel;
    return d;
}

} // namespace ravx
