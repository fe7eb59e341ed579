#include "ravx/effects/library/ColourSupport.h"

#include <cmath>

namespace ravx::kernels {

std::array<float, 3> unitLuminanceTint(float hueDegrees, float saturation)
{
    // HSV hue wheel at full value, mixed towards white by the saturation.
    const float h = std::fmod(std::fmod(hueDegrees, 360.0f) + 360.0f, 360.0f) / 60.0f;
    const float c = 1.0f, xx = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (int(h) % 6) {
    case 0: r = c; g = xx; break;
    case 1: r = xx; g = c; break;
    case 2: g = c; b = xx; break;
    case 3: g = xx; b = c; break;
    case 4: r = xx; b = c; break;
    default: r = c; b = xx; break;
    }
    const float s = clamp01(saturation);
    // Display-referred hue taken to linear light, so the tint looks like the swatch.
    r = decode(1 - s + s * r);
    g = decode(1 - s + s * g);
    b = decode(1 - s + s * b);
    const float y = kLumR * r + kLumG * g + kLumB * b;
    return { r / y, g / y, b / y };
}

void LuminanceRatioTable::build(const std::function<float(float)>& encodedCurve)
{
    for (int i = 0; i < kSize + 2; ++i) {
        const float e = float(i) * kMax / kSize;
        const float out = encodedCurve(e);
        const float y = decode(e);
        const float yOut = out > 0 ? decode(out) : 0.0f;
        ratio[size_t(i)] = y > 1e-6f ? yOut / y : 1.0f;
    }
    // Near black the ratio follows its neighbour so that dark pixels do not jump.
    ratio[0] = ratio[1];
}

void LuminanceRatioTable::apply(const PointRow& row) const
{
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float scale = kSize / kMax;
    const float* lut = ratio.data();
    for (int i = 0; i < row.n; ++i) {
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        const float pos = minf(encode(y) * scale, float(kSize));
        const int k = int(pos);
        const float f = pos - float(k);
        const float q = lut[k] + (lut[k + 1] - lut[k]) * f;
        r[i] *= q;
        g[i] *= q;
        b[i] *= q;
    }
}

bool allAtDefaults(const std::vector<EffectParameter>& parameters)
{
    for (const auto& p : parameters)
        if (p.optionalDataKind() == OptionalDataKind::None && p.value() != p.defaultValue())
            return false;
    return true;
}

} // namespace ravx::kernels
