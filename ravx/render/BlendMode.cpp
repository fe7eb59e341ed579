/*
 * Blends a layer's RGB over the image below, by row or by pixel. blendRow turns the run-time mode
 * into a template argument once per row, so separableRow's loops carry no mode test; Luminosity,
 * Hue and Color need all three channels at once and go through blendPixel. Both paths share the
 * same formulas and finish with the same weighted step from base to result.
 */
#include "ravx/render/BlendMode.h"

#include "ravx/render/KernelSupport.h"

#include <algorithm>
#include <cmath>

namespace ravx::render {

namespace {

// A NaN fails both tests and comes back as NaN.
inline float c01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Modes that clamp do so because their formulas hold only for 0..1. Normal, Multiply, Darken,
// Lighten and Difference take values as they are, so results above 1 can survive. The final else
// is Subtract, floored at 0.
template <int M> inline float separable(float b, float s)
{
    if constexpr (M == BlendModeNormal)
        return s;
    else if constexpr (M == BlendModeMultiply)
        return b * s;
    else if constexpr (M == BlendModeColorBurn) {
        b = c01(b);
        s = c01(s);
        // The tiny floor keeps the division defined for a black top. With b = 0.8 and s = 0.5 this
        // is 1 - 0.2 / 0.5 = 0.6.
        const float burn = 1.0f - std::min(1.0f, (1.0f - b) / std::max(s, 1e-12f));
        // The base is tested first, so white stays white even under a black top.
        return b >= 1.0f ? 1.0f : (s <= 0.0f ? 0.0f : burn);
    } else if constexpr (M == BlendModeScreen) {
        b = c01(b);
        s = c01(s);
        return b + s - b * s;
    } else if constexpr (M == BlendModeOverlay) {
        b = c01(b);
        s = c01(s);
        // The base picks the half; at b = 0.5 both halves give s, so there is no jump.
        return b <= 0.5f ? 2.0f * b * s : 1.0f - 2.0f * (1.0f - b) * (1.0f - s);
    } else if constexpr (M == BlendModeSoftLight) {
        b = c01(b);
        s = c01(s);
        // The two curves meet at b = 0.25, where both give 0.5.
        const float d = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : std::sqrt(b);
        // A top of 0.5 leaves the base unchanged, 0 gives b * b and 1 gives d.
        return s <= 0.5f ? b - (1.0f - 2.0f * s) * b * (1.0f - b) : b + (2.0f * s - 1.0f) * (d - b);
    } else if constexpr (M == BlendModeDarken)
        return std::min(b, s);
    else if constexpr (M == BlendModeHardLight) {
        b = c01(b);
        s = c01(s);
        // Overlay's formula with the top, not the base, picking the half.
        return s <= 0.5f ? 2.0f * b * s : 1.0f - 2.0f * (1.0f - b) * (1.0f - s);
    } else if constexpr (M == BlendModeLighten)
        return std::max(b, s);
    else if constexpr (M == BlendModeDifference)
        return std::fabs(b - s);
    else
        return std::max(0.0f, b - s);
}

inline float lum(float r, float g, float b) { return kernels::kLumR * r + kernels::kLumG * g + kernels::kLumB * b; }

// Brings channels back into range by shrinking their distance to the luminance, which keeps their
// order, where a plain clamp would shift the hue.
inline void clipColor(float c[3])
{
    const float l = lum(c[0], c[1], c[2]);
    const float n = std::min(c[0], std::min(c[1], c[2]));
    const float x = std::max(c[0], std::max(c[1], c[2]));
    // With l = 0.5 and n = -0.5, a channel at -0.5 lands on 0 and one at 1 on 0.75. The second
    // test avoids dividing by almost nothing when the colour is nearly grey.
    if (n < 0 && l - n > 1e-12f)
        for (int i = 0; i < 3; ++i)
            c[i] = l + (c[i] - l) * l / (l - n);
    if (x > 1 && x - l > 1e-12f)
        for (int i = 0; i < 3; ++i)
            c[i] = l + (c[i] - l) * (1 - l) / (x - l);
}

// Adding one amount to all channels keeps their differences, and so the saturation, unless
// clipColor has to shrink them.
inline void setLum(float c[3], float l)
{
    const float d = l - lum(c[0], c[1], c[2]);
    for (int i = 0; i < 3; ++i)
        c[i] += d;
    clipColor(c);
}

inline float sat(const float c[3])
{
    return std::max(c[0], std::max(c[1], c[2])) - std::min(c[0], std::min(c[1], c[2]));
}

inline void setSat(float c[3], float s)
{
    const float mx = std::max(c[0], std::max(c[1], c[2]));
    const float mn = std::min(c[0], std::min(c[1], c[2]));
    for (int i = 0; i < 3; ++i)
        c[i] = mx > mn ? (c[i] - mn) * s / (mx - mn) : 0.0f;
}

inline void nonSeparable(BlendModeType mode, const float b[3], const float s[3], float out[3])
{
    float c[3];
    if (mode == BlendModeLuminosity) {
        std::copy(b, b + 3, c);
        setLum(c, lum(s[0], s[1], s[2]));
    } else if (mode == BlendModeHue) {
        std::copy(s, s + 3, c);
        // Saturation goes first: setSat moves the luminance, which setLum then sets.
        setSat(c, sat(b));
        setLum(c, lum(b[0], b[1], b[2]));
    } else {
        std::copy(s, s + 3, c);
        setLum(c, lum(b[0], b[1], b[2]));
    }
    // Written only at the end, so out may be the same array as b or s.
    std::copy(c, c + 3, out);
}

// The __restrict pointers promise that a channel's out row overlaps none of the rows read with it.
template <int M> void separableRow(const BlendRow& row)
{
    const int n = row.n;
    for (int ch = 0; ch < 3; ++ch) {
        const float* __restrict b = row.base[ch];
        const float* __restrict s = row.top[ch];
        float* __restrict o = row.out[ch];
        // With a weight row, opacity is not read, so the weights must already include it. Testing
        // here keeps the branch out of the pixel loops.
        if (row.weight) {
            const float* __restrict w = row.weight;
            for (int i = 0; i < n; ++i)
                o[i] = b[i] + (separable<M>(b[i], s[i]) - b[i]) * w[i];
        } else {
            const float w = row.opacity;
            for (int i = 0; i < n; ++i)
                o[i] = b[i] + (separable<M>(b[i], s[i]) - b[i]) * w;
        }
    }
}

} // namespace

void blendRow(BlendModeType mode, const BlendRow& row)
{
    switch (mode) {
    case BlendModeMultiply: return separableRow<BlendModeMultiply>(row);
    case BlendModeColorBurn: return separableRow<BlendModeColorBurn>(row);
    case BlendModeScreen: return separableRow<BlendModeScreen>(row);
    case BlendModeOverlay: return separableRow<BlendModeOverlay>(row);
    case BlendModeSoftLight: return separableRow<BlendModeSoftLight>(row);
    case BlendModeDarken: return separableRow<BlendModeDarken>(row);
    case BlendModeHardLight: return separableRow<BlendModeHardLight>(row);
    case BlendModeLighten: return separableRow<BlendModeLighten>(row);
    case BlendModeDifference: return separableRow<BlendModeDifference>(row);
    case BlendModeSubtract: return separableRow<BlendModeSubtract>(row);
    case BlendModeLuminosity:
    case BlendModeHue:
    case BlendModeColor:
        for (int i = 0; i < row.n; ++i) {
            const float b[3] = { row.base[0][i], row.base[1][i], row.base[2][i] };
            const float s[3] = { row.top[0][i], row.top[1][i], row.top[2][i] };
            float o[3];
            blendPixel(mode, b, s, row.weight ? row.weight[i] : row.opacity, o);
            row.out[0][i] = o[0];
            row.out[1][i] = o[1];
            row.out[2][i] = o[2];
        }
        return;
    // An unknown mode number blends as Normal, here and in blendPixel.
    case BlendModeNormal:
    default: return separableRow<BlendModeNormal>(row);
    }
}

void blendPixel(BlendModeType mode, const float b[3], const float s[3], float weight, float out[3])
{
    float B[3];
    switch (mode) {
    case BlendModeLuminosity:
    case BlendModeHue:
    case BlendModeColor: nonSeparable(mode, b, s, B); break;
    case BlendModeMultiply: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeMultiply>(b[i], s[i]); break;
    case BlendModeColorBurn: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeColorBurn>(b[i], s[i]); break;
    case BlendModeScreen: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeScreen>(b[i], s[i]); break;
    case BlendModeOverlay: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeOverlay>(b[i], s[i]); break;
    case BlendModeSoftLight: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeSoftLight>(b[i], s[i]); break;
    case BlendModeDarken: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeDarken>(b[i], s[i]); break;
    case BlendModeHardLight: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeHardLight>(b[i], s[i]); break;
    case BlendModeLighten: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeLighten>(b[i], s[i]); break;
    case BlendModeDifference: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeDifference>(b[i], s[i]); break;
    case BlendModeSubtract: for (int i = 0; i < 3; ++i) B[i] = separable<BlendModeSubtract>(b[i], s[i]); break;
    default: for (int i = 0; i < 3; ++i) B[i] = s[i]; break;
    }
    // Weight is not clamped: 0 keeps the base, 1 gives B, and values outside 0..1 extrapolate.
    for (int i = 0; i < 3; ++i)
        out[i] = b[i] + (B[i] - b[i]) * weight;
}

} // namespace ravx::render
