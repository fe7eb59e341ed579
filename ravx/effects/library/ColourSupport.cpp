#include "ravx/effects/library/ColourSupport.h"

#include <cmath>
#include <immintrin.h>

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
    for (int i = 0; i <= kSize; ++i) {
        steps[size_t(2 * i)] = ratio[size_t(i)];
        steps[size_t(2 * i + 1)] = ratio[size_t(i + 1)] - ratio[size_t(i)];
    }
}

namespace {

// Eight pixels at a time, the table read by gathers; the rest of the row as below.
__attribute__((target("avx2,fma"))) int applyRatioAvx2(const float* steps, float scale, const PointRow& row)
{
    const __m256 wr = _mm256_set1_ps(kLumR), wg = _mm256_set1_ps(kLumG), wb = _mm256_set1_ps(kLumB);
    const __m256 zero = _mm256_setzero_ps(), s = _mm256_set1_ps(scale), top = _mm256_set1_ps(float(LuminanceRatioTable::kSize));
    int i = 0;
    for (; i + 8 <= row.n; i += 8) {
        const __m256 r = _mm256_loadu_ps(row.r + i), g = _mm256_loadu_ps(row.g + i), b = _mm256_loadu_ps(row.b + i);
        const __m256 y = _mm256_fmadd_ps(wb, b, _mm256_fmadd_ps(wg, g, _mm256_mul_ps(wr, r)));
        // encode(y) (0 for y ≤ 0 and NaN), then the position, at most the last step
        const __m256 pos = _mm256_min_ps(_mm256_mul_ps(_mm256_sqrt_ps(_mm256_max_ps(y, zero)), s), top);
        const __m256i k = _mm256_cvttps_epi32(pos);
        const __m256 f = _mm256_sub_ps(pos, _mm256_cvtepi32_ps(k));
        // Each pixel's entry and rise in one 64-bit read.
        __m256 a, rise;
        gatherEntriesAndRises(steps, k, a, rise);
        const __m256 q = _mm256_fmadd_ps(rise, f, a);
        _mm256_storeu_ps(row.r + i, _mm256_mul_ps(r, q));
        _mm256_storeu_ps(row.g + i, _mm256_mul_ps(g, q));
        _mm256_storeu_ps(row.b + i, _mm256_mul_ps(b, q));
    }
    return i;
}

} // namespace

void LuminanceRatioTable::apply(const PointRow& row) const
{
    if (hasAvx2Fma()) {
        const int done = applyRatioAvx2(steps.data(), kSize / kMax, row);
        if (done == row.n)
            return;
        applyScalar({ row.r + done, row.g + done, row.b + done, row.n - done, row.x + done, row.y });
        return;
    }
    applyScalar(row);
}

void LuminanceRatioTable::applyScalar(const PointRow& row) const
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
