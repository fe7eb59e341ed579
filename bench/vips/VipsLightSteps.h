#pragma once

// The light chain's first steps as libvips programs give them: one table from 8-bit input
// into linear light (exposure +0.5 EV, then contrast +20 around mid grey) and the chroma
// × 1.2 matrix in linear light. Benchmarks only.
#include <algorithm>
#include <cmath>
#include <vector>

namespace vipslight {

inline double srgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline double srgbEncode(double v)
{
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

inline unsigned char to8(double v)
{
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 255.0)));
}

inline std::vector<float> exposureContrastToLinear()
{
    std::vector<float> linear(256);
    const double gain = std::exp2(0.5);
    for (int v = 0; v < 256; ++v) {
        const unsigned char exposed = to8(255 * srgbEncode(srgbDecode(v / 255.0) * gain));
        const unsigned char contrasted = to8(exposed * 1.2 + 255 * (0.5 - 0.6));
        linear[size_t(v)] = float(srgbDecode(contrasted / 255.0));
    }
    return linear;
}

inline std::vector<double> saturationMatrix()
{
    const double k = 1.2, wr = 0.2126, wg = 0.7152, wb = 0.0722;
    return { wr + k * (1 - wr), wg * (1 - k),      wb * (1 - k),
             wr * (1 - k),      wg + k * (1 - wg), wb * (1 - k),
             wr * (1 - k),      wg * (1 - k),      wb + k * (1 - wb) };
}

} // namespace vipslight
