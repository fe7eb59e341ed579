#pragma once

#include "ravx/effects/EffectDescriptor.h"
#include "ravx/render/KernelSupport.h"

#include <array>
#include <functional>
#include <immintrin.h>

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

// Eight values of a table whose entries sit each beside its rise to the next (pairs of floats),
// at indices `k`: one 64-bit gather per four values, the pairs parted into entries and rises in
// lane order.
__attribute__((target("avx2,fma"))) inline void gatherEntriesAndRises(const float* pairs, __m256i k, __m256& entry,
                                                                      __m256& rise)
{
    // The masked form with every lane on: the plain one starts from an undefined register,
    // which GCC warns of.
    const double* p = reinterpret_cast<const double*>(pairs);
    const __m256d none = _mm256_setzero_pd(), all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256 p0 = _mm256_castpd_ps(_mm256_mask_i32gather_pd(none, p, _mm256_castsi256_si128(k), all, 8));
    const __m256 p1 = _mm256_castpd_ps(_mm256_mask_i32gather_pd(none, p, _mm256_extracti128_si256(k, 1), all, 8));
    entry = _mm256_castpd_ps(
        _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
    rise = _mm256_castpd_ps(
        _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
}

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
