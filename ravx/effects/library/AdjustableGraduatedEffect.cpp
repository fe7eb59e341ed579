// Adjustable gradient: exposure, contrast, saturation and warmth applied on the top side
// of a line (rotation, shifts and blend as the graduated filter has them), fading to
// nothing across the blend band.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"
#include "ravx/effects/library/PositionSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    // Stored minus 1 so that 1 + gain * w runs from no change at w = 0 to the full factor at w =
    // 1. The contrast and saturation fields follow the same pattern.
    float gain[3]; // exposure and warmth, full strength, minus 1
    float contrast; // minus 1
    float saturation; // minus 1
    kernels::GradientLine line;
};

void adjustableKernel(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const GradientRow s = gradientRow(d.line, rowPositions(row, context, false), positionSpaceSize(context, false));
    const float mid = encode(0.18f);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        const float w = 1 - gradientWeight(s.s0 + s.ds * float(i)); // 1 on the top side
        // The weight scales the gain itself, not the stops: at Exposure 50 the gain is 1, so a
        // pixel on the top side is multiplied by 2 and one at w = 0.5 by 1.5.
        const float R = r[i] * (1 + d.gain[0] * w), G = g[i] * (1 + d.gain[1] * w), B = b[i] * (1 + d.gain[2] * w);
        const float y = kLumR * R + kLumG * G + kLumB * B;
        const float e = encode(y);
        // Contrast pivots on mid, so a value equal to mid stays put. At Contrast -100 and w = 1
        // the slope is 0 and every pixel lands on mid. The floor at 0 matters because the next
        // line squares e1, which would turn a negative value bright again.
        const float e1 = maxf(0.0f, (e - mid) * (1 + d.contrast * w) + mid);
        // Ratio of new to old luminance, applied alike to R, G and B below so that contrast leaves
        // their proportions alone. Near black it stays 1 rather than dividing by a tiny luminance.
        const float q = e > 1e-6f ? (e1 * e1) / maxf(y, 1e-12f) : 1.0f;
        const float k = maxf(0.0f, 1 + d.saturation * w);
        const float y1 = y * q;
        // Saturation scales the distance from the grey y1: k = 0 gives grey, k = 1 leaves the
        // colour and k = 2 doubles the distance.
        r[i] = y1 + (R * q - y1) * k;
        g[i] = y1 + (G * q - y1) * k;
        b[i] = y1 + (B * q - y1) * k;
    }
}

} // namespace

EffectDescriptor declareAdjustableGraduatedEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXAdjustableGraduatedEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Exposure", -100, 100, 0 },     { "Contrast", -100, 100, 0 },      { "Saturation", -100, 100, 0 },
                     { "Temperature", -100, 100, 0 },  { "Rotation", -180, 180, 0 },      { "HorizontalShift", 0, 100, 50 },
                     { "VerticalShift", 0, 100, 50 },  { "Blend", 0, 200, 25 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float ev = parameterValue(p, "Exposure") / 50.0f; // ±100 is two stops
        const float warmth = parameterValue(p, "Temperature") / 100.0f;
        // At Temperature 100 and Exposure 0, red is multiplied by about 1.52 and blue by about
        // 0.66, while green stays at 1 until the division by y.
        const float gr = std::exp2(ev + 0.6f * warmth), gg = std::exp2(ev), gb = std::exp2(ev - 0.6f * warmth);
        // Warmth keeps luminance; exposure alone changes it.
        const float y = (kernels::kLumR * gr + kernels::kLumG * gg + kernels::kLumB * gb) / std::exp2(ev);
        d->gain[0] = gr / y - 1;
        d->gain[1] = gg / y - 1;
        d->gain[2] = gb / y - 1;
        d->contrast = parameterValue(p, "Contrast") / 100.0f;
        d->saturation = parameterValue(p, "Saturation") / 100.0f;
        d->line = kernels::gradientLine(parameterValue(p, "Rotation"), parameterValue(p, "HorizontalShift", 50) / 100.0f,
                                        parameterValue(p, "VerticalShift", 50) / 100.0f,
                                        parameterValue(p, "Blend", 25) / 200.0f);
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        // Only the tone parameters count. With all four at 0 the line's position and blend have
        // nothing to fade, so their values don't matter.
        for (const char* name : { "Exposure", "Contrast", "Saturation", "Temperature" })
            if (parameterValue(p, name) != 0)
                return false;
        return true;
    };
    d.pointKernel = adjustableKernel;
    return d;
}

} // namespace ravx
