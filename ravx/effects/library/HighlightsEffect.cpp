// Highlights, shadows, whites and blacks: a smooth tone curve on perceptual luminance,
// each slider acting on its own band, applied as a luminance ratio.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

using kernels::smoothstep;

// Band weights over encoded luminance: each is a smooth bump, zero at the far end.
float toneCurve(float e, float highlights, float shadows, float whites, float blacks)
{
    const float t = std::min(e, 1.0f);
    const float above = e - t; // values above white keep their distance
    // Whites and blacks move the ends, weighted towards them.
    float v = t + whites * 0.25f * t * t * (1 - 0.5f * t) * 2.0f * smoothstep(0.3f, 1.0f, t)
        + blacks * 0.12f * (1 - t) * (1 - t) * (1 - smoothstep(0.0f, 0.5f, t)) * 2.0f;
    // Shadows and highlights bend the lower and upper middle, leaving the ends in place.
    v += shadows * 0.35f * t * (1 - t) * (1 - t) * 1.7f;
    v += highlights * 0.35f * t * t * (1 - t) * 1.7f;
    return std::max(0.0f, v + above);
}

void toneKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    static_cast<const kernels::LuminanceRatioTable*>(prepared)->apply(row);
}

} // namespace

EffectDescriptor declareHighlightsEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXHighlightsEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Highlights", -100, 100, 0 }, { "Shadows", -100, 100, 0 }, { "Whites", -100, 100, 0 },
                     { "Blacks", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto t = std::make_shared<kernels::LuminanceRatioTable>();
        const float h = parameterValue(p, "Highlights") / 100.0f, s = parameterValue(p, "Shadows") / 100.0f;
        const float w = parameterValue(p, "Whites") / 100.0f, b = parameterValue(p, "Blacks") / 100.0f;
        t->build([&](float e) { return toneCurve(e, h, s, w, b); });
        return t;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = toneKernel;
    return d;
}

} // namespace ravx
