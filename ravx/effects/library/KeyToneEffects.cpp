// High key and low key: one tone curve and a saturation change, the curve differing.
// High key is a bright, airy rendering: the shadows and mid-tones open most and the
// highlights roll gently into white (Saturation below zero for the pastel look). Low key
// is a dark, dramatic one: the shadows and mid-tones sink most and the brightest lights
// stand out (Saturation above zero for rich, deep colour).
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    kernels::LuminanceRatioTable tone;
    float saturation;
};

// Encoded tone curves; black and white stay in place and values above white keep their
// distance. High key: 1 − (1 − t)^(1 + 1.5·a) brightens everything below white.
float highKeyCurve(float e, float amount)
{
    const float t = std::min(e, 1.0f);
    return 1.0f - std::pow(1.0f - t, 1.0f + 1.5f * amount) + (e - t);
}

// Low key: t^(1 + 1.5·a) darkens everything between black and white.
float lowKeyCurve(float e, float amount)
{
    const float t = std::min(e, 1.0f);
    return std::pow(t, 1.0f + 1.5f * amount) + (e - t);
}

void keyToneKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    d.tone.apply(row);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float k = d.saturation;
    for (int i = 0; i < row.n; ++i) {
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        r[i] = maxf(0.0f, y + (r[i] - y) * k);
        g[i] = maxf(0.0f, y + (g[i] - y) * k);
        b[i] = maxf(0.0f, y + (b[i] - y) * k);
    }
}

EffectDescriptor declareKeyToneEffect(const char* identifier, float (*curve)(float, float))
{
    EffectDescriptor d;
    d.identifier = identifier;
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Saturation", -100, 100, 0 } };
    d.prepare = [curve](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float a = parameterValue(p, "Amount") / 100.0f;
        d->tone.build([a, curve](float e) { return curve(e, a); });
        d->saturation = 1 + parameterValue(p, "Saturation") / 100.0f;
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = keyToneKernel;
    return d;
}

} // namespace

EffectDescriptor declareHighKeyEffect() { return declareKeyToneEffect("RAVXHighKeyEffect", highKeyCurve); }

EffectDescriptor declareLowKeyEffect() { return declareKeyToneEffect("RAVXLowKeyEffect", lowKeyCurve); }

} // namespace ravx
