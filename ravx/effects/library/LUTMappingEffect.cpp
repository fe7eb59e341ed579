// LUT mapping: a lookup-table file (the "Texture" parameter's path) applied to the
// display-referred colour: working primaries → sRGB primaries, sRGB-encoded, looked
// up, decoded and brought back. Zoom scales the LUT's change (100 as authored),
// Contrast and Saturation shape the result, Amount mixes it in linear light.
// Values beyond the LUT's domain keep their distance from its edge, so an identity
// LUT changes nothing, also out of gamut.
#include "ravx/effects/LutFile.h"
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <immintrin.h>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ravx {

namespace {

// Linear Rec. 2020 ↔ linear sRGB (both D65).
constexpr float kToSrgb[9] = { 1.660491f, -0.587641f, -0.072850f, -0.124550f, 1.132900f,
                               -0.008349f, -0.018151f, -0.100579f, 1.118730f };
constexpr float kFromSrgb[9] = { 0.627404f, 0.329283f, 0.043313f, 0.069097f, 0.919540f,
                                 0.011362f, 0.016391f, 0.088013f, 0.895595f };

float srgbEncode(float v)
{
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
}
float srgbDecode(float e)
{
    return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f);
}

// The sRGB curve on the baked road, for values in 0…1, as tables read without a square
// root or a series. Encode: chords over segments picked by the float's bits (its exponent
// and top seven mantissa bits: 128 segments per octave from 2^-9, relative error below
// 2e-6, exact at every segment start); below 2^-9 the curve is its linear part. Decode:
// linear interpolation over 2048 even steps of the encoded value (error below 1e-7).
class SrgbShaper {
public:
    static constexpr int kMantissaBits = 7;
    static constexpr int kOctaves = 9;
    static constexpr int kSegments = kOctaves << kMantissaBits;
    static constexpr int kShift = 23 - kMantissaBits;
    static constexpr int kFirst = (127 - kOctaves) << kMantissaBits; // bits >> kShift of 2^-9
    static constexpr int kDecodeSteps = 2048;

    SrgbShaper()
    {
        // Entry 0: the linear part (from zero); entries 1…kSegments: the segments; the last: 1 itself.
        m_encode[0] = 0;
        m_encode[1] = 12.92f;
        for (int s = 0; s < kSegments; ++s) {
            const double x0 = std::ldexp(1.0 + double(s & ((1 << kMantissaBits) - 1)) / (1 << kMantissaBits),
                                         (s >> kMantissaBits) - kOctaves);
            const double x1 = x0 + std::ldexp(1.0, (s >> kMantissaBits) - kOctaves - kMantissaBits);
            const double f0 = exactEncode(x0), f1 = exactEncode(x1);
            m_encode[size_t(2 * s + 2)] = float(f0);
            m_encode[size_t(2 * s + 3)] = float((f1 - f0) / (x1 - x0));
        }
        m_encode[size_t(2 * kSegments + 2)] = 1;
        m_encode[size_t(2 * kSegments + 3)] = 0;
        for (int i = 0; i <= kDecodeSteps + 1; ++i)
            m_decode[size_t(i)] = float(exactDecode(std::min(1.0, double(i) / kDecodeSteps)));
    }
    // v in 0…1 (anything else, NaN too, is read as its nearest end, so no read leaves the tables).
    float encode(float v) const
    {
        v = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        const int k = int(bits >> kShift) - kFirst + 1;
        const int s = k < 0 ? 0 : k;
        const float x0 = s == 0 ? 0.0f : std::bit_cast<float>(bits & ~((1u << kShift) - 1));
        return m_encode[size_t(2 * s)] + m_encode[size_t(2 * s + 1)] * (v - x0);
    }
    // e in 0…1, as for encode.
    float decode(float e) const
    {
        e = e >= 0.0f ? (e <= 1.0f ? e : 1.0f) : 0.0f;
        const float pos = e * kDecodeSteps;
        const int k = int(pos);
        const float f = pos - float(k);
        return m_decode[size_t(k)] + (m_decode[size_t(k) + 1] - m_decode[size_t(k)]) * f;
    }

private:
    static double exactEncode(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
    static double exactDecode(double e) { return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4); }
    std::array<float, 2 * kSegments + 4> m_encode;
    std::array<float, kDecodeSteps + 2> m_decode;
};

const SrgbShaper& shaper()
{
    static const SrgbShaper tables;
    return tables;
}

// The sRGB curve through tables on smooth axes (encode over √v, decode giving √v), so
// that linear interpolation stays within 1e-6; values beyond 0…1 take the exact road.
class SrgbTables {
public:
    static constexpr int kSize = 4096;
    SrgbTables()
    {
        for (int i = 0; i <= kSize + 1; ++i) {
            const float t = std::min(1.0f, float(i) / kSize);
            m_encode[size_t(i)] = srgbEncode(t * t);
            m_decodeRoot[size_t(i)] = std::sqrt(srgbDecode(t));
        }
    }
    float encode(float v) const
    {
        const float a = std::fabs(v);
        const float e = a <= 1 ? lookup(m_encode, std::sqrt(a)) : srgbEncode(a);
        return std::copysign(e, v);
    }
    float decode(float e) const
    {
        const float a = std::fabs(e);
        float v;
        if (a <= 1) {
            const float root = lookup(m_decodeRoot, a);
            v = root * root;
        } else {
            v = srgbDecode(a);
        }
        return std::copysign(v, e);
    }

private:
    static float lookup(const std::array<float, kSize + 2>& table, float t)
    {
        const float pos = t * kSize;
        const int k = int(pos);
        const float f = pos - float(k);
        return table[size_t(k)] + (table[size_t(k) + 1] - table[size_t(k)]) * f;
    }
    std::array<float, kSize + 2> m_encode;
    std::array<float, kSize + 2> m_decodeRoot;
};

const SrgbTables& srgb()
{
    static const SrgbTables tables;
    return tables;
}

// Parsed files by path, size and time, so an edited file is read again.
std::shared_ptr<const LutFile> loadLut(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const LutFile>> cache;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return nullptr;
    const std::string key = path + '\n' + std::to_string(size) + '\n'
        + std::to_string(time.time_since_epoch().count());
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto lut = LutFile::read(path, nullptr);
    if (cache.size() >= 8)
        cache.clear();
    cache[key] = lut;
    return lut;
}

// The look's adjustments after the table (zoom, saturation, contrast) are affine in the
// table's output and in the input, so a 3D table on a plain unit grid is baked with them:
// every grid point holds the finished encoded colour, and the lookup is exact wherever
// the file's own interpolation is. Inputs outside the cube add A·(e − c), the linear part
// of those adjustments applied to their distance from the cube.
struct Prepared {
    std::shared_ptr<const LutFile> lut;
    float amount, zoom, contrast, saturation;
    int size = 0;              // baked grid points per axis; 0: the general road
    std::vector<float> baked;  // rgb and a spare float per grid point (one vector load), red fastest
};

// out = A·x for the linear part of saturation then contrast (luminance weights w).
inline void adjustLinear(const Prepared& d, const float x[3], float out[3])
{
    using namespace kernels;
    const float y = kLumR * x[0] + kLumG * x[1] + kLumB * x[2];
    for (int k = 0; k < 3; ++k)
        out[k] = (y + (x[k] - y) * d.saturation) * d.contrast;
}

void bake(Prepared& d)
{
    const LutFile& lut = *d.lut;
    if (!lut.is3D() || !lut.hasUnitGrid())
        return;
    const int n = lut.size();
    const float mid = srgbEncode(0.18f);
    d.size = n;
    d.baked.assign(size_t(n) * n * n * 4, 0.0f);
    float* out = d.baked.data();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r, out += 4) {
                const float c[3] = { float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1) };
                const float* looked = lut.entry(r, g, b);
                float o[3];
                for (int k = 0; k < 3; ++k)
                    o[k] = c[k] + (looked[k] - c[k]) * d.zoom;
                adjustLinear(d, o, out);
                for (int k = 0; k < 3; ++k)
                    out[k] += mid * (1 - d.contrast);
            }
}

PreparedEffect prepareLut(const std::vector<EffectParameter>& p, const PrepareContext&)
{
    const EffectParameter* t = findParameter(p, "Texture");
    const std::string path = t ? t->optionalText() : std::string();
    auto lut = path.empty() ? nullptr : loadLut(path);
    if (!lut)
        return nullptr;
    auto d = std::make_shared<Prepared>();
    d->lut = std::move(lut);
    d->amount = parameterValue(p, "Amount", 100) / 100.0f;
    d->zoom = parameterValue(p, "Zoom", 100) / 100.0f;
    d->contrast = 1 + parameterValue(p, "Contrast") / 100.0f;
    d->saturation = 1 + parameterValue(p, "Saturation") / 100.0f;
    bake(*d);
    return d;
}

// Tetrahedral interpolation in the baked grid at c (each in 0…1): four entries instead of
// eight, and exact for tables that are linear in the input. The tetrahedron is chosen by
// the order of the fractions (it walks from the cell's first corner along the axis of the
// largest fraction, then the next), found by a sorting network of selects, as noisy
// images make branches mispredict.
inline kernels::Float4 tetrahedral(const float* __restrict table, int n, float cr, float cg, float cb)
{
    const float last = float(n - 1);
    const float pr = cr * last, pg = cg * last, pb = cb * last;
    int ir = int(pr), ig = int(pg), ib = int(pb);
    ir = ir < n - 1 ? ir : n - 2;
    ig = ig < n - 1 ? ig : n - 2;
    ib = ib < n - 1 ? ib : n - 2;
    float a = pr - float(ir), bf = pg - float(ig), cf = pb - float(ib);
    const size_t sr = 4, sg = size_t(n) * 4, sb = size_t(n) * size_t(n) * 4;
    size_t sa = sr, sbb = sg, sc = sb;
    auto order = [](float& hi, size_t& shi, float& lo, size_t& slo) {
        const bool swap = hi < lo;
        const float h = swap ? lo : hi, l = swap ? hi : lo;
        const size_t sh = swap ? slo : shi, sl = swap ? shi : slo;
        hi = h;
        lo = l;
        shi = sh;
        slo = sl;
    };
    order(a, sa, bf, sbb);
    order(bf, sbb, cf, sc);
    order(a, sa, bf, sbb);
    const float* base = table + size_t(ir) * sr + size_t(ig) * sg + size_t(ib) * sb;
    using kernels::load4;
    return load4(base) * (1 - a) + load4(base + sa) * (a - bf) + load4(base + sa + sbb) * (bf - cf)
        + load4(base + sr + sg + sb) * cf;
}

// The general road: any table, shaper or domain, looked up by the file's own rule.
void lutGeneral(const Prepared& d, const PointRow& row)
{
    using namespace kernels;
    const LutFile& lut = *d.lut;
    const float* m = kToSrgb;
    const float* w = kFromSrgb;
    const SrgbTables& curve = srgb();
    const float mid = srgbEncode(0.18f);
    for (int i = 0; i < row.n; ++i) {
        const float R = row.r[i], G = row.g[i], B = row.b[i];
        const float lin[3] = { m[0] * R + m[1] * G + m[2] * B, m[3] * R + m[4] * G + m[5] * B,
                               m[6] * R + m[7] * G + m[8] * B };
        float e[3], c[3], looked[3];
        for (int k = 0; k < 3; ++k) {
            e[k] = curve.encode(lin[k]);
            c[k] = clamp01(e[k]);
        }
        lut.apply(c[0], c[1], c[2], looked);
        float o[3];
        for (int k = 0; k < 3; ++k)
            o[k] = e[k] + (looked[k] + (e[k] - c[k]) - e[k]) * d.zoom;
        const float y = kLumR * o[0] + kLumG * o[1] + kLumB * o[2];
        for (int k = 0; k < 3; ++k) {
            const float s = y + (o[k] - y) * d.saturation;
            const float v = (s - mid) * d.contrast + mid;
            o[k] = curve.decode(v);
        }
        const float out[3] = { w[0] * o[0] + w[1] * o[1] + w[2] * o[2], w[3] * o[0] + w[4] * o[1] + w[5] * o[2],
                               w[6] * o[0] + w[7] * o[1] + w[8] * o[2] };
        row.r[i] = R + (out[0] - R) * d.amount;
        row.g[i] = G + (out[1] - G) * d.amount;
        row.b[i] = B + (out[2] - B) * d.amount;
    }
}

// The baseline road works in chunks of this many pixels.
constexpr int kChunk = 256;

// Where the processor has AVX2 and FMA (chosen at run time; the baseline build stays as
// it is) the baked road runs eight pixels at a time from end to end: the sRGB curve both
// ways, inside and beyond 0…1, from power series, the cube's corners as 16-byte loads.

// Puts the larger fraction first, its stride with it (one step of a sorting network).
__attribute__((target("avx2,fma"))) inline void orderAvx2(__m256& hi, __m256i& shi, __m256& lo, __m256i& slo)
{
    const __m256i swap = _mm256_castps_si256(_mm256_cmp_ps(hi, lo, _CMP_LT_OQ));
    const __m256 h = _mm256_max_ps(hi, lo), l = _mm256_min_ps(hi, lo);
    const __m256i sh = _mm256_blendv_epi8(shi, slo, swap), sl = _mm256_blendv_epi8(slo, shi, swap);
    hi = h;
    lo = l;
    shi = sh;
    slo = sl;
}

// One corner of eight cells: each entry is one 16-byte load (rgb and the spare), and the
// eight are transposed into red, green and blue lanes; cheaper than a gather per channel.
__attribute__((target("avx2,fma"))) inline void cornerAvx2(const float* table, __m256i offsets, __m256 (&out)[3])
{
    alignas(32) int at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    const __m256 p04 = _mm256_loadu2_m128(table + at[4], table + at[0]);
    const __m256 p15 = _mm256_loadu2_m128(table + at[5], table + at[1]);
    const __m256 p26 = _mm256_loadu2_m128(table + at[6], table + at[2]);
    const __m256 p37 = _mm256_loadu2_m128(table + at[7], table + at[3]);
    const __m256 rg01 = _mm256_unpacklo_ps(p04, p15), rg23 = _mm256_unpacklo_ps(p26, p37);
    const __m256 b01 = _mm256_unpackhi_ps(p04, p15), b23 = _mm256_unpackhi_ps(p26, p37);
    out[0] = _mm256_shuffle_ps(rg01, rg23, 0x44);
    out[1] = _mm256_shuffle_ps(rg01, rg23, 0xEE);
    out[2] = _mm256_shuffle_ps(b01, b23, 0x44);
}

// The baked road, in chunks of a fixed size: the conversions run as plain loops of a
// known length over local arrays, which the compiler vectorises; the table lookups run
// between them. The few values outside 0…1 (out of the sRGB gamut, above white) are
// then mended one by one with the exact curve, and keep their distance from the cube.
void lutBakedRows(const Prepared& d, const PointRow& row)
{
    using namespace kernels;
    const float* m = kToSrgb;
    const float* w = kFromSrgb;
    const SrgbTables& curve = srgb();
    const SrgbShaper& fast = shaper();
    const float* table = d.baked.data();
    alignas(64) float in[3][kChunk], l[3][kChunk], e[3][kChunk];
    alignas(64) int flags[kChunk];
    for (int start = 0; start < row.n; start += kChunk) {
        const int n = std::min(kChunk, row.n - start);
        float* planes[3] = { row.r + start, row.g + start, row.b + start };
        for (int k = 0; k < 3; ++k) {
            std::copy(planes[k], planes[k] + n, in[k]);
            std::fill(in[k] + n, in[k] + kChunk, 0.5f);
        }
        int outside = 0;
        for (int i = 0; i < kChunk; ++i) {
            const float r = m[0] * in[0][i] + m[1] * in[1][i] + m[2] * in[2][i];
            const float g = m[3] * in[0][i] + m[4] * in[1][i] + m[5] * in[2][i];
            const float b = m[6] * in[0][i] + m[7] * in[1][i] + m[8] * in[2][i];
            l[0][i] = r;
            l[1][i] = g;
            l[2][i] = b;
            flags[i] = int(minf(r, minf(g, b)) < 0.0f) | int(maxf(r, maxf(g, b)) > 1.0f);
        }
        for (int i = 0; i < kChunk; ++i)
            outside |= flags[i];
        for (int i = 0; i < n; ++i) {
            const kernels::Float4 o = tetrahedral(table, d.size, fast.encode(l[0][i]), fast.encode(l[1][i]),
                                                  fast.encode(l[2][i]));
            e[0][i] = o[0];
            e[1][i] = o[1];
            e[2][i] = o[2];
        }
        if (outside)
            for (int i = 0; i < n; ++i) {
                if (!flags[i])
                    continue;
                float beyond[3], extra[3];
                for (int k = 0; k < 3; ++k) {
                    const float exact = curve.encode(l[k][i]);
                    beyond[k] = exact - clamp01(exact);
                }
                adjustLinear(d, beyond, extra);
                for (int k = 0; k < 3; ++k)
                    e[k][i] += extra[k];
            }
        // Back to linear: the fast curve, then the exact one where a result left 0…1.
        int beyondUnit = 0;
        for (int k = 0; k < 3; ++k) {
            for (int i = n; i < kChunk; ++i)
                e[k][i] = 0.5f;
            for (int i = 0; i < kChunk; ++i)
                beyondUnit |= (e[k][i] < 0.0f) | (e[k][i] > 1.0f);
            for (int i = 0; i < kChunk; ++i)
                l[k][i] = fast.decode(e[k][i]);
        }
        if (beyondUnit)
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < n; ++i)
                    if (e[k][i] < 0.0f || e[k][i] > 1.0f)
                        l[k][i] = curve.decode(e[k][i]);
        const float a = d.amount;
        for (int i = 0; i < kChunk; ++i) {
            const float o0 = w[0] * l[0][i] + w[1] * l[1][i] + w[2] * l[2][i];
            const float o1 = w[3] * l[0][i] + w[4] * l[1][i] + w[5] * l[2][i];
            const float o2 = w[6] * l[0][i] + w[7] * l[1][i] + w[8] * l[2][i];
            e[0][i] = in[0][i] + (o0 - in[0][i]) * a;
            e[1][i] = in[1][i] + (o1 - in[1][i]) * a;
            e[2][i] = in[2][i] + (o2 - in[2][i]) * a;
        }
        for (int k = 0; k < 3; ++k)
            std::copy(e[k], e[k] + n, planes[k]);
    }
}

// x^p for x in [2^kLow, 2^(kLow + 16)) to about 3e-7 relative, eight at a time and
// without table gathers: x = 2^k·m, 2^(k·p) from sixteen scales (register permutes), m^p
// from one polynomial of degree six over the octave (Chebyshev nodes).
struct PowerSeries {
    static constexpr int kDegree = 6;
    int kLow = 0;
    alignas(32) float scale[16];
    float coeff[kDegree + 1]; // in u = 2·m − 3, constant term first

    PowerSeries(double p, int low) : kLow(low)
    {
        for (int k = 0; k < 16; ++k)
            scale[k] = float(std::exp2(double(k + low) * p));
        constexpr int n = kDegree + 1;
        double a[n][n + 1];
        for (int i = 0; i < n; ++i) {
            const double u = std::cos((2.0 * i + 1.0) * M_PI / (2.0 * n));
            double t = 1;
            for (int c = 0; c < n; ++c, t *= u)
                a[i][c] = t;
            a[i][n] = std::pow(1.5 + u / 2.0, p);
        }
        for (int c = 0; c < n; ++c) { // Gauss–Jordan with partial pivoting
            int pivot = c;
            for (int i = c + 1; i < n; ++i)
                if (std::fabs(a[i][c]) > std::fabs(a[pivot][c]))
                    pivot = i;
            for (int q = 0; q <= n; ++q)
                std::swap(a[c][q], a[pivot][q]);
            for (int i = 0; i < n; ++i) {
                if (i == c)
                    continue;
                const double f = a[i][c] / a[c][c];
                for (int q = c; q <= n; ++q)
                    a[i][q] -= f * a[c][q];
            }
        }
        for (int c = 0; c < n; ++c)
            coeff[c] = float(a[c][n] / a[c][c]);
    }
};

const PowerSeries& encodePower()
{
    static const PowerSeries series(1 / 2.4, -9); // the curve's power part starts at 0.0031308 > 2^-9
    return series;
}
const PowerSeries& decodePower()
{
    static const PowerSeries series(2.4, -4); // (e + 0.055) / 1.055 ≥ 0.09 > 2^-4 there
    return series;
}

// x^p for x ≥ 2^kLow; `octaves` keeps, per lane, the largest octave index met (unsigned),
// so that one compare at the end finds values beyond the series (above 2^(kLow + 16), NaN).
__attribute__((target("avx2,fma"))) inline __m256 powerAvx2(const PowerSeries& s, __m256 x, __m256i& octaves)
{
    const __m256i bits = _mm256_castps_si256(x);
    const __m256i k = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127 + s.kLow));
    octaves = _mm256_max_epu32(octaves, k);
    const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)),
                                                         _mm256_set1_epi32(0x3F800000)));
    const __m256 u = _mm256_fmsub_ps(m, _mm256_set1_ps(2.0f), _mm256_set1_ps(3.0f));
    __m256 poly = _mm256_set1_ps(s.coeff[PowerSeries::kDegree]);
    for (int c = PowerSeries::kDegree - 1; c >= 0; --c)
        poly = _mm256_fmadd_ps(poly, u, _mm256_set1_ps(s.coeff[c]));
    const __m256 lo = _mm256_permutevar8x32_ps(_mm256_load_ps(s.scale), k);
    const __m256 hi = _mm256_permutevar8x32_ps(_mm256_load_ps(s.scale + 8), k);
    const __m256 high = _mm256_castsi256_ps(_mm256_cmpgt_epi32(k, _mm256_set1_epi32(7)));
    return _mm256_mul_ps(poly, _mm256_blendv_ps(lo, hi, high));
}

// The sRGB curve, odd about zero (so out-of-gamut values keep their distance), eight at a
// time. The power part sees at least the foot's end (max with it first: a NaN stays NaN), so
// only large values and NaN leave its octaves.
__attribute__((target("avx2,fma"))) inline __m256 encodeAvx2(const PowerSeries& power, __m256 v, __m256i& octaves)
{
    const __m256 sign = _mm256_set1_ps(-0.0f), footEnd = _mm256_set1_ps(0.0031308f);
    const __m256 a = _mm256_andnot_ps(sign, v);
    const __m256 curve = _mm256_fmsub_ps(_mm256_set1_ps(1.055f), powerAvx2(power, _mm256_max_ps(footEnd, a), octaves),
                                         _mm256_set1_ps(0.055f));
    const __m256 e = _mm256_blendv_ps(curve, _mm256_mul_ps(a, _mm256_set1_ps(12.92f)), _mm256_cmp_ps(a, footEnd, _CMP_LE_OQ));
    return _mm256_or_ps(e, _mm256_and_ps(sign, v));
}

__attribute__((target("avx2,fma"))) inline __m256 decodeAvx2(const PowerSeries& power, __m256 e, __m256i& octaves)
{
    const __m256 sign = _mm256_set1_ps(-0.0f), footEnd = _mm256_set1_ps(0.04045f);
    const __m256 a = _mm256_andnot_ps(sign, e);
    const __m256 x = _mm256_mul_ps(_mm256_add_ps(_mm256_max_ps(footEnd, a), _mm256_set1_ps(0.055f)), _mm256_set1_ps(float(1 / 1.055)));
    const __m256 curve = powerAvx2(power, x, octaves);
    const __m256 v = _mm256_blendv_ps(curve, _mm256_mul_ps(a, _mm256_set1_ps(float(1 / 12.92))), _mm256_cmp_ps(a, footEnd, _CMP_LE_OQ));
    return _mm256_or_ps(v, _mm256_and_ps(sign, e));
}

// One pixel on the baked road with the exact curve: the rare values the series do not
// cover (far above white, NaN).
void bakedPixelExact(const Prepared& d, float& R, float& G, float& B)
{
    using namespace kernels;
    const float* m = kToSrgb;
    const float* w = kFromSrgb;
    const float lin[3] = { m[0] * R + m[1] * G + m[2] * B, m[3] * R + m[4] * G + m[5] * B, m[6] * R + m[7] * G + m[8] * B };
    float e[3], c[3], beyond[3], extra[3];
    for (int k = 0; k < 3; ++k) {
        e[k] = std::copysign(srgbEncode(std::fabs(lin[k])), lin[k]);
        c[k] = e[k] >= 0.0f ? (e[k] <= 1.0f ? e[k] : 1.0f) : 0.0f; // NaN reads as 0
        beyond[k] = e[k] - c[k];
    }
    adjustLinear(d, beyond, extra);
    const kernels::Float4 o = tetrahedral(d.baked.data(), d.size, c[0], c[1], c[2]);
    float l[3];
    for (int k = 0; k < 3; ++k) {
        const float v = o[k] + extra[k];
        l[k] = std::copysign(srgbDecode(std::fabs(v)), v);
    }
    const float out[3] = { w[0] * l[0] + w[1] * l[1] + w[2] * l[2], w[3] * l[0] + w[4] * l[1] + w[5] * l[2],
                           w[6] * l[0] + w[7] * l[1] + w[8] * l[2] };
    R += (out[0] - R) * d.amount;
    G += (out[1] - G) * d.amount;
    B += (out[2] - B) * d.amount;
}

// Eight pixels in place on the baked road; answers a mask of the lanes the series did not
// cover (left as they were, for bakedPixelExact).
__attribute__((target("avx2,fma"))) inline __attribute__((always_inline)) int
bakedEightAvx2(const Prepared& d, const PowerSeries& encodeSeries, const PowerSeries& decodeSeries, float* r, float* g, float* b)
{
    using namespace kernels;
    const float* m = kToSrgb;
    const float* w = kFromSrgb;
    const __m256 R = _mm256_loadu_ps(r), G = _mm256_loadu_ps(g), B = _mm256_loadu_ps(b);
    const __m256 lin[3] = {
        _mm256_fmadd_ps(_mm256_set1_ps(m[2]), B, _mm256_fmadd_ps(_mm256_set1_ps(m[1]), G, _mm256_mul_ps(_mm256_set1_ps(m[0]), R))),
        _mm256_fmadd_ps(_mm256_set1_ps(m[5]), B, _mm256_fmadd_ps(_mm256_set1_ps(m[4]), G, _mm256_mul_ps(_mm256_set1_ps(m[3]), R))),
        _mm256_fmadd_ps(_mm256_set1_ps(m[8]), B, _mm256_fmadd_ps(_mm256_set1_ps(m[7]), G, _mm256_mul_ps(_mm256_set1_ps(m[6]), R))),
    };
    __m256i octaves = _mm256_setzero_si256();
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256 c[3], beyond[3];
    for (int k = 0; k < 3; ++k) {
        const __m256 e = encodeAvx2(encodeSeries, lin[k], octaves);
        c[k] = _mm256_min_ps(_mm256_max_ps(e, zero), one); // max first: a NaN becomes 0
        beyond[k] = _mm256_sub_ps(e, c[k]);
    }
    // The tetrahedron of each cell, by a sorting network of the fractions.
    const int n = d.size;
    const __m256 last = _mm256_set1_ps(float(n - 1));
    const __m256i maxCell = _mm256_set1_epi32(n - 2);
    const __m256i sr = _mm256_set1_epi32(4), sg = _mm256_set1_epi32(4 * n), sb = _mm256_set1_epi32(4 * n * n);
    __m256i cell[3];
    __m256 f[3];
    for (int k = 0; k < 3; ++k) {
        const __m256 p = _mm256_mul_ps(c[k], last);
        cell[k] = _mm256_min_epi32(_mm256_cvttps_epi32(p), maxCell);
        f[k] = _mm256_sub_ps(p, _mm256_cvtepi32_ps(cell[k]));
    }
    __m256i sa = sr, sbb = sg, sc = sb;
    __m256 fa = f[0], fb = f[1], fc = f[2];
    orderAvx2(fa, sa, fb, sbb);
    orderAvx2(fb, sbb, fc, sc);
    orderAvx2(fa, sa, fb, sbb);
    const __m256i base = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cell[0], sr), _mm256_mullo_epi32(cell[1], sg)),
                                          _mm256_mullo_epi32(cell[2], sb));
    const __m256i c1 = _mm256_add_epi32(base, sa), c2 = _mm256_add_epi32(c1, sbb);
    const __m256i c3 = _mm256_add_epi32(base, _mm256_add_epi32(sr, _mm256_add_epi32(sg, sb)));
    const float* table = d.baked.data();
    __m256 o[3], q[3];
    cornerAvx2(table, base, o);
    const __m256 w0 = _mm256_sub_ps(one, fa), w1 = _mm256_sub_ps(fa, fb), w2 = _mm256_sub_ps(fb, fc);
    for (int k = 0; k < 3; ++k)
        o[k] = _mm256_mul_ps(o[k], w0);
    cornerAvx2(table, c1, q);
    for (int k = 0; k < 3; ++k)
        o[k] = _mm256_fmadd_ps(q[k], w1, o[k]);
    cornerAvx2(table, c2, q);
    for (int k = 0; k < 3; ++k)
        o[k] = _mm256_fmadd_ps(q[k], w2, o[k]);
    cornerAvx2(table, c3, q);
    for (int k = 0; k < 3; ++k)
        o[k] = _mm256_fmadd_ps(q[k], fc, o[k]);
    // Beyond the cube: the adjustments' linear part on the distance from it (zero inside).
    const __m256 y = _mm256_fmadd_ps(_mm256_set1_ps(kLumB), beyond[2],
                                     _mm256_fmadd_ps(_mm256_set1_ps(kLumG), beyond[1], _mm256_mul_ps(_mm256_set1_ps(kLumR), beyond[0])));
    const __m256 sat = _mm256_set1_ps(d.saturation), contrast = _mm256_set1_ps(d.contrast);
    __m256 l[3];
    for (int k = 0; k < 3; ++k) {
        const __m256 extra = _mm256_mul_ps(_mm256_fmadd_ps(_mm256_sub_ps(beyond[k], y), sat, y), contrast);
        l[k] = decodeAvx2(decodeSeries, _mm256_add_ps(o[k], extra), octaves);
    }
    const __m256 inRange = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(16), octaves));
    const __m256 amount = _mm256_set1_ps(d.amount);
    const __m256 in[3] = { R, G, B };
    float* planes[3] = { r, g, b };
    for (int k = 0; k < 3; ++k) {
        const __m256 out = _mm256_fmadd_ps(_mm256_set1_ps(w[3 * k + 2]), l[2],
                                           _mm256_fmadd_ps(_mm256_set1_ps(w[3 * k + 1]), l[1], _mm256_mul_ps(_mm256_set1_ps(w[3 * k]), l[0])));
        const __m256 mixed = _mm256_fmadd_ps(_mm256_sub_ps(out, in[k]), amount, in[k]);
        // Lanes the series did not cover keep their input for the exact road.
        _mm256_storeu_ps(planes[k], _mm256_blendv_ps(in[k], mixed, inRange));
    }
    return 0xff & ~_mm256_movemask_ps(inRange);
}

__attribute__((target("avx2,fma"))) void lutBakedAvx2(const Prepared& d, const PointRow& row)
{
    const PowerSeries& encodeSeries = encodePower();
    const PowerSeries& decodeSeries = decodePower();
    int i = 0;
    for (; i + 8 <= row.n; i += 8) {
        int missed = bakedEightAvx2(d, encodeSeries, decodeSeries, row.r + i, row.g + i, row.b + i);
        for (int lane = 0; missed; ++lane, missed >>= 1)
            if (missed & 1)
                bakedPixelExact(d, row.r[i + lane], row.g[i + lane], row.b[i + lane]);
    }
    if (i == row.n)
        return;
    alignas(32) float tail[3][8];
    const int n = row.n - i;
    for (int k = 0; k < 8; ++k) {
        tail[0][k] = k < n ? row.r[i + k] : 0.5f;
        tail[1][k] = k < n ? row.g[i + k] : 0.5f;
        tail[2][k] = k < n ? row.b[i + k] : 0.5f;
    }
    int missed = bakedEightAvx2(d, encodeSeries, decodeSeries, tail[0], tail[1], tail[2]);
    for (int lane = 0; missed; ++lane, missed >>= 1)
        if (missed & 1)
            bakedPixelExact(d, tail[0][lane], tail[1][lane], tail[2][lane]);
    for (int k = 0; k < n; ++k) {
        row.r[i + k] = tail[0][k];
        row.g[i + k] = tail[1][k];
        row.b[i + k] = tail[2][k];
    }
}

void lutBaked(const Prepared& d, const PointRow& row)
{
    if (kernels::hasAvx2Fma())
        lutBakedAvx2(d, row);
    else
        lutBakedRows(d, row);
}

void lutKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    if (!prepared)
        return; // no file, or one that could not be read: the image stays as it is
    const auto& d = *static_cast<const Prepared*>(prepared);
    if (d.size > 0)
        lutBaked(d, row);
    else
        lutGeneral(d, row);
}

} // namespace

EffectDescriptor declareLUTMappingEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXLUTMappingEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 100 },
                     { "Zoom", 0, 200, 100 },
                     { "Contrast", -100, 100, 0 },
                     { "Saturation", -100, 100, 0 },
                     { "Texture", 0, 1, 0, true, OptionalDataKind::ProfilePath } };
    d.prepare = prepareLut;
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        const EffectParameter* t = findParameter(p, "Texture");
        return !t || t->optionalText().empty() || parameterValue(p, "Amount", 100) == 0;
    };
    d.pointKernel = lutKernel;
    return d;
}

} // namespace ravx
