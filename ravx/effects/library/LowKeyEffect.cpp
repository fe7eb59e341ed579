// Low key: a dark, dramatic rendering. Tones are pressed down along a curve that sinks
// the shadows and mid-tones most and leaves the brightest lights standing out, and the
// colour follows (Saturation above zero for rich, deep colour).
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

// Encoded tone curve: t^(1 + 1.5·a) darkens everything between black and white and
// keeps black and white in place; values above white keep their distance.
float lowKeyCurve(float e, float amount)
{
    const float t = std::min(e, 1.0f);
    return std::pow(t, 1.0f + 1.5f * amount) + (e - t);
}

void lowKeyKernel(const void* prepared, const PointRow& row, const KernelContext&)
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

EffectDescriptor declareLowKeyEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXLowKeyEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Saturation", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float a = parameterValue(p, "Amount") / 100.0f;
        d->tone.build([a](float e) { return lowKeyCurve(e, a); });
        d->saturation = 1 + parameterValue(p, "Saturation") / 100.0f;
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = lowKeyKernel;
    return d;
}

} // namespace ravx
