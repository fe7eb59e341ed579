// Black and white: the image taken towards its luminance by Amount, with brightness
// and contrast on the perceptual grey.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float amount, gain, contrast, mid;
};

void blackWhiteKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float a = d.amount, k = d.contrast, mid = d.mid, gain = d.gain;
    for (int i = 0; i < row.n; ++i) {
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        // Brightness multiplies in linear light before encoding, then contrast pivots on mid.
        // Without the floor at 0, an encoded value of -0.1 would square to a grey of 0.01 instead
        // of black.
        const float e = maxf(0.0f, (encode(y * gain) - mid) * k + mid);
        const float grey = e * e;
        // Mix in linear light; the grey carries the tone change whatever the amount.
        const float q = grey / maxf(y, 1e-8f);
        // The first term is the pixel scaled to the new luminance in its own colour, and a moves
        // it towards the grey. At a = 0 the colour stays and only its tone changes; at a = 1 all
        // three channels end at the same grey.
        r[i] = (r[i] * q) + (grey - r[i] * q) * a;
        g[i] = (g[i] * q) + (grey - g[i] * q) * a;
        b[i] = (b[i] * q) + (grey - b[i] * q) * a;
    }
}

} // namespace

EffectDescriptor declareBlackWhiteEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXBlackWhiteEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 100 }, { "Brightness", -100, 100, 0 }, { "Contrast", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        d->amount = parameterValue(p, "Amount", 100) / 100.0f;
        // One stop either way: 100 doubles the luminance and -100 halves it.
        d->gain = std::exp2(parameterValue(p, "Brightness") / 100.0f);
        d->contrast = 1 + parameterValue(p, "Contrast") / 100.0f;
        d->mid = kernels::encode(0.18f);
        return d;
    };
    // Amount 0 alone is not enough, since brightness and contrast still act on the coloured image.
    // The default Amount of 100 means the effect changes the image as soon as it is added with its
    // defaults.
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return parameterValue(p, "Amount", 100) == 0 && parameterValue(p, "Brightness") == 0
            && parameterValue(p, "Contrast") == 0;
    };
    d.pointKernel = blackWhiteKernel;
    return d;
}

} // namespace ravx
