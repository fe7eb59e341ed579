// High key: a bright, airy rendering. Tones are pushed up along a curve that opens
// the shadows and mid-tones most and rolls the highlights gently into white, and the
// colour is lightened with them (Saturation below zero for the pastel look).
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

// Encoded tone curve: 1 − (1 − t)^(1 + 1.5·a) brightens everything below white and
// keeps black and white in place; values above white keep their distance.
float highKeyCurve(float e, float amount)
{
    const float t = std::min(e, 1.0f);
    return 1.0f - std::pow(1.0f - t, 1.0f + 1.5f * amount) + (e - t);
}

void highKeyKernel(const void* prepared, const PointRow& row, const KernelContext&)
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

} // namespace

EffectDescriptor declareHighKeyEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXHighKeyEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Saturation", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float a = parameterValue(p, "Amount") / 100.0f;
        d->tone.build([a](float e) { return highKeyCurve(e, a); });
        d->saturation = 1 + parameterValue(p, "Saturation") / 100.0f;
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = highKeyKernel;
    return d;
}

} // namespace ravx
