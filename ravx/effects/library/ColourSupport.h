#pragma once

#include "ravx/effects/EffectDescriptor.h"
#include "ravx/render/KernelSupport.h"

#include <array>
#include <functional>

// Helpers the colour and tone effects of this folder share.
namespace ravx::kernels {

// A linear-light colour of the given hue (degrees, 0 red, 120 green, 240 blue) and
// saturation (0 grey … 1 pure), scaled so its luminance is 1: multiplying a pixel by
// it tints the pixel without changing its brightness.
std::array<float, 3> unitLuminanceTint(float hueDegrees, float saturation);

// A tone curve on perceptual luminance, applied as an output/input ratio so that
// hue and saturation stay as they were. The curve maps encoded values (0 black, 1 white).
struct LuminanceRatioTable {
    static constexpr int kSize = 1024;
    static constexpr float kMax = 2.0f; // encoded domain: linear values up to 4
    std::array<float, kSize + 2> ratio {};
    // Each entry and its rise to the next, side by side, for the eight-wide road's reads.
    alignas(8) std::array<float, 2 * (kSize + 1)> steps {};

    void build(const std::function<float(float)>& encodedCurve);
    // Multiplies each pixel of the row by the ratio at its luminance.
    void apply(const PointRow& row) const;

private:
    void applyScalar(const PointRow& row) const;
};

// A point kernel `name` that runs `body` (an always-inline function of the kernel's
// signature) compiled for AVX2 and FMA where the processor has them, else as built.
#define RAVX_POINT_KERNEL_WITH_AVX2(name, body)                                                             \
    __attribute__((target("avx2,fma"))) void name##Avx2(const void* p, const PointRow& r, const KernelContext& c) \
    {                                                                                                        \
        body(p, r, c);                                                                                       \
    }                                                                                                        \
    void name(const void* p, const PointRow& r, const KernelContext& c)                                      \
    {                                                                                                        \
        if (::ravx::kernels::hasAvx2Fma())                                                                   \
            name##Avx2(p, r, c);                                                                             \
        else                                                                                                 \
            body(p, r, c);                                                                                   \
    }

// The same for a neighbourhood kernel.
#define RAVX_TILE_KERNEL_WITH_AVX2(name, body)                                                              \
    __attribute__((target("avx2,fma"))) void name##Avx2(const void* p, const render::PlanarImage& in,        \
                                                        render::PlanarImage& out, const KernelContext& c)    \
    {                                                                                                        \
        body(p, in, out, c);                                                                                 \
    }                                                                                                        \
    void name(const void* p, const render::PlanarImage& in, render::PlanarImage& out, const KernelContext& c) \
    {                                                                                                        \
        if (::ravx::kernels::hasAvx2Fma())                                                                   \
            name##Avx2(p, in, out, c);                                                                       \
        else                                                                                                 \
            body(p, in, out, c);                                                                             \
    }

// Whether every numeric parameter sits at its default.
bool allAtDefaults(const std::vector<EffectParameter>& parameters);

inline float smoothstep(float edge0, float edge1, float v)
{
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

} // namespace ravx::kernels
