// White balance: temperature (blue–amber) and tint (green–magenta) as channel gains
// normalised so that a neutral grey keeps its luminance. Bitmap images take the
// temperature as −100 … 100; the RAW form takes the scene's light in kelvin, measured
// against the balance the RAW was developed with, so its as-shot values leave the image
// as shot and a higher value warms it. The gains are the engine's one white-balance
// science (ravx/color/WhiteBalance.h), which the temperature pickers invert.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/color/WhiteBalance.h"
#include "ravx/core/Image.h"
#include "ravx/effects/EffectParametersContext.h"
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

std::shared_ptr<Prepared> prepared(const whitebalance::Gains& gains)
{
    auto d = std::make_shared<Prepared>();
    d->gain[0] = gains.r;
    d->gain[1] = gains.g;
    d->gain[2] = gains.b;
    return d;
}

// The balance the document's pixels carry (the RAW's as-shot one), 6500 K without a document.
TemperatureTint referenceOf(const EffectParametersContext* context)
{
    if (context && context->image())
        return whitebalance::referenceBalance(context->image()->metadata());
    return { whitebalance::kDefaultTemperature, 0 };
}

whitebalance::Gains rawGains(const std::vector<EffectParameter>& p, const EffectParametersContext* context)
{
    return whitebalance::rawGainsFor(parameterValue(p, "Temperature", whitebalance::kDefaultTemperature),
                                     parameterValue(p, "Tint"), referenceOf(context));
}

} // namespace

EffectDescriptor declareWhiteBalanceEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXWhiteBalanceEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Temperature", -100, 100, 0 }, { "Tint", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        return prepared(whitebalance::gainsFor(parameterValue(p, "Temperature") / 100.0f, parameterValue(p, "Tint") / 100.0f));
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
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext& c) -> PreparedEffect {
        return prepared(rawGains(p, c.parameters));
    };
    // The as-shot values, not the defaults, leave a RAW as it was developed.
    d.isIdentityInContext = [](const std::vector<EffectParameter>& p, const EffectParametersContext* context) {
        const whitebalance::Gains g = rawGains(p, context);
        return std::fabs(g.r - 1) < 1e-6f && std::fabs(g.g - 1) < 1e-6f && std::fabs(g.b - 1) < 1e-6f;
    };
    d.pointKernel = whiteBalanceKernel;
    return d;
}

} // namespace ravx
