// Split toning: highlights and shadows tinted with two hues, the split point moved
// by Balance. Tints keep luminance, so the tones stay where they were.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <memory>

namespace ravx {

namespace {

// Tints each pixel by multiplying its channels by a blend of two hue offsets, weighted by how
// bright the pixel is. Preparation turns the sliders into this struct once, so the row kernel
// needs no hue or slider arithmetic. The kernel reads it without changing it, and edits the row in
// place from each pixel's own values alone.
struct Prepared {
    float high[3], low[3]; // tint − 1, scaled by saturation and amount
    float pivot;
};

void splitToningKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    // The ramp is always 0.7 wide, so the division by hi - lo below cannot hit zero, wherever
    // Balance puts the pivot.
    const float lo = d.pivot - 0.35f, hi = d.pivot + 0.35f;
    for (int i = 0; i < row.n; ++i) {
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        const float t = clamp01((encode(y) - lo) / (hi - lo));
        // Smoothstep weights that sum to 1: at the pivot t is 0.5 and both tints count half.
        const float wh = t * t * (3 - 2 * t), ws = 1 - wh;
        r[i] *= 1 + wh * d.high[0] + ws * d.low[0];
        g[i] *= 1 + wh * d.high[1] + ws * d.low[1];
        b[i] *= 1 + wh * d.high[2] + ws * d.low[2];
    }
}

} // namespace

EffectDescriptor declareSplitToningEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXSplitToningEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 50 },           { "HighlightsHue", 0, 360, 45 },
                     { "HighlightsSaturation", 0, 100, 0 }, { "ShadowsHue", 0, 360, 220 },
                     { "ShadowsSaturation", 0, 100, 0 },    { "Balance", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float amount = parameterValue(p, "Amount", 50) / 100.0f;
        // Hue at full strength; the saturation slider then scales how far the tint goes.
        const auto h = kernels::unitLuminanceTint(parameterValue(p, "HighlightsHue", 45), 0.6f);
        const auto s = kernels::unitLuminanceTint(parameterValue(p, "ShadowsHue", 220), 0.6f);
        const float hs = amount * parameterValue(p, "HighlightsSaturation") / 100.0f;
        const float ss = amount * parameterValue(p, "ShadowsSaturation") / 100.0f;
        for (int c = 0; c < 3; ++c) {
            // Stored as an offset from 1, so zero saturation leaves the channel alone. A tint of
            // 1.4 with Amount and saturation both at 50 gives 0.4 * 0.25 = 0.1, a factor of 1.1 in
            // full highlights.
            d->high[c] = (h[size_t(c)] - 1) * hs;
            d->low[c] = (s[size_t(c)] - 1) * ss;
        }
        // A positive Balance lowers the pivot, so more tones take the highlight tint.
        d->pivot = kernels::encode(0.18f) - parameterValue(p, "Balance") / 100.0f * 0.3f;
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return parameterValue(p, "Amount", 50) == 0
            || (parameterValue(p, "HighlightsSaturation") == 0 && parameterValue(p, "ShadowsSaturation") == 0);
    };
    d.pointKernel = splitToningKernel;
    return d;
}

} // namespace ravx
