// Bi-color toning: a top and a bottom colour (hue, saturation and HSB brightness, each
// scaled to its parameter's maximum) blended across a linear gradient and laid over the
// image as colour: the pixel keeps its luminance and takes the colour's hue and
// saturation, darkened as far as the colour is dark. A side whose enable value has a zero
// integer part adds nothing. "Preset" only records the panel's choice.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"
#include "ravx/effects/library/PositionSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float top[3], bottom[3]; // luminance-1 tint times the colour's darkening
    float alphaTop, alphaBottom;
    kernels::GradientLine line;
};

void biColorKernel(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const GradientRow s = gradientRow(d.line, rowPositions(row, context, false), positionSpaceSize(context, false));
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        const float w = gradientWeight(s.s0 + s.ds * float(i));
        const float at = d.alphaTop * (1 - w), ab = d.alphaBottom * w;
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        r[i] += at * (y * d.top[0] - r[i]) + ab * (y * d.bottom[0] - r[i]);
        g[i] += at * (y * d.top[1] - g[i]) + ab * (y * d.bottom[1] - g[i]);
        b[i] += at * (y * d.top[2] - b[i]) + ab * (y * d.bottom[2] - b[i]);
    }
}

void colour(const std::vector<EffectParameter>& p, const char* side, float out[3])
{
    auto fraction = [&](const std::string& name) {
        const EffectParameter* q = findParameter(p, name + side);
        return q && q->maxValue() > 0 ? kernels::clamp01(q->value() / q->maxValue()) : 0.0f;
    };
    const auto tint = kernels::unitLuminanceTint(fraction("Hue") * 360.0f, fraction("Saturation"));
    // Brightness 1 keeps the pixel's luminance; lower values darken like a darker glass.
    const float dark = kernels::decode(fraction("Lightness"));
    for (int c = 0; c < 3; ++c)
        out[c] = tint[size_t(c)] * dark;
}

} // namespace

EffectDescriptor declareBiColorEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXBiColorEffect";
    d.kind = EffectKind::Point;
    d.parameters = {
        { "Amount", 0, 100, 50 },         { "Blend", 0, 200, 25 },
        { "HueTop", 0, 360, 216 },        { "SaturationTop", 0, 100, 100 }, { "LightnessTop", 0, 100, 64 },
        { "HueBottom", 0, 360, 48 },      { "SaturationBottom", 0, 100, 95 }, { "LightnessBottom", 0, 100, 95 },
        { "TopColorEnabled", 0, 10, 0 },  { "BottomColorEnabled", 0, 10, 0 },
        { "Preset", 0, 155, 0, true },
        { "Rotation", -180, 180, 0 },     { "HorizontalShift", 0, 100, 50 }, { "VerticalShift", 0, 100, 50 },
    };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        colour(p, "Top", d->top);
        colour(p, "Bottom", d->bottom);
        const float amount = parameterValue(p, "Amount", 50) / 100.0f;
        d->alphaTop = int(parameterValue(p, "TopColorEnabled")) != 0 ? amount : 0.0f;
        d->alphaBottom = int(parameterValue(p, "BottomColorEnabled")) != 0 ? amount : 0.0f;
        d->line = kernels::gradientLine(parameterValue(p, "Rotation"), parameterValue(p, "HorizontalShift", 50) / 100.0f,
                                        parameterValue(p, "VerticalShift", 50) / 100.0f,
                                        parameterValue(p, "Blend", 25) / 200.0f);
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return parameterValue(p, "Amount", 50) == 0
            || (int(parameterValue(p, "TopColorEnabled")) == 0 && int(parameterValue(p, "BottomColorEnabled")) == 0);
    };
    d.pointKernel = biColorKernel;
    return d;
}

} // namespace ravx
