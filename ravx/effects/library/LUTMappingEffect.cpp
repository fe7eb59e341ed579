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

    const float* encodeData() const { return m_encode.data(); }
    const float* decodeData() const { return m_decode.data(); }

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

// The same lookups eight pixels at a time where the processor has AVX2 and FMA (chosen
// at run time; the baseline build stays as it is): the table reads become gathers.
// `l` in linear light → `e`, the baked table's encoded result, over kChunk pixels.
constexpr int kChunk = 256;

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

__attribute__((target("avx2,fma"))) void lookupChunkAvx2(const Prepared& d, const SrgbShaper& shaper,
                                                         const float (*l)[kChunk], float (*e)[kChunk])
{
    const float* enc = shaper.encodeData();
    const float* table = d.baked.data();
    const int n = d.size;
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), last = _mm256_set1_ps(float(n - 1));
    const __m256i first = _mm256_set1_epi32(SrgbShaper::kFirst - 1), izero = _mm256_setzero_si256();
    const __m256i maxSegment = _mm256_set1_epi32(SrgbShaper::kSegments + 1);
    const __m256i segmentMask = _mm256_set1_epi32(int(~((1u << SrgbShaper::kShift) - 1)));
    const __m256i maxCell = _mm256_set1_epi32(n - 2);
    const __m256i sr = _mm256_set1_epi32(4), sg = _mm256_set1_epi32(4 * n), sb = _mm256_set1_epi32(4 * n * n);
    for (int i = 0; i < kChunk; i += 8) {
        __m256 p[3];
        for (int k = 0; k < 3; ++k) {
            // max first: a NaN becomes 0, as in SrgbShaper::encode.
            const __m256 v = _mm256_min_ps(_mm256_max_ps(_mm256_load_ps(l[k] + i), zero), one);
            const __m256i bits = _mm256_castps_si256(v);
            __m256i s = _mm256_sub_epi32(_mm256_srli_epi32(bits, SrgbShaper::kShift), first);
            s = _mm256_min_epi32(_mm256_max_epi32(s, izero), maxSegment);
            const __m256i below = _mm256_cmpeq_epi32(s, izero);
            const __m256 x0 = _mm256_castsi256_ps(_mm256_andnot_si256(below, _mm256_and_si256(bits, segmentMask)));
            const __m256i at = _mm256_add_epi32(s, s);
            const __m256 f0 = _mm256_i32gather_ps(enc, at, 4);
            const __m256 slope = _mm256_i32gather_ps(enc + 1, at, 4);
            p[k] = _mm256_mul_ps(_mm256_fmadd_ps(slope, _mm256_sub_ps(v, x0), f0), last);
        }
        __m256i cell[3];
        __m256 f[3];
        for (int k = 0; k < 3; ++k) {
            cell[k] = _mm256_min_epi32(_mm256_cvttps_epi32(p[k]), maxCell);
            f[k] = _mm256_sub_ps(p[k], _mm256_cvtepi32_ps(cell[k]));
        }
        __m256i sa = sr, sbb = sg, sc = sb;
        __m256 a = f[0], b = f[1], c = f[2];
        orderAvx2(a, sa, b, sbb);
        orderAvx2(b, sbb, c, sc);
        orderAvx2(a, sa, b, sbb);
        const __m256i base = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cell[0], sr), _mm256_mullo_epi32(cell[1], sg)),
                                              _mm256_mullo_epi32(cell[2], sb));
        const __m256i c1 = _mm256_add_epi32(base, sa), c2 = _mm256_add_epi32(c1, sbb);
        const __m256i c3 = _mm256_add_epi32(base, _mm256_add_epi32(sr, _mm256_add_epi32(sg, sb)));
        const __m256 w0 = _mm256_sub_ps(one, a), w1 = _mm256_sub_ps(a, b), w2 = _mm256_sub_ps(b, c);
        for (int k = 0; k < 3; ++k) {
            const float* t = table + k;
            __m256 o = _mm256_mul_ps(_mm256_i32gather_ps(t, base, 4), w0);
            o = _mm256_fmadd_ps(_mm256_i32gather_ps(t, c1, 4), w1, o);
            o = _mm256_fmadd_ps(_mm256_i32gather_ps(t, c2, 4), w2, o);
            o = _mm256_fmadd_ps(_mm256_i32gather_ps(t, c3, 4), c, o);
            _mm256_store_ps(e[k] + i, o);
        }
    }
}

// `e` (encoded) → `l` (linear) over kChunk values of one channel; answers whether any
// value lay outside 0…1 (those are mended with the exact curve afterwards).
__attribute__((target("avx2,fma"))) bool decodeChunkAvx2(const SrgbShaper& shaper, const float* e, float* l)
{
    const float* dec = shaper.decodeData();
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 steps = _mm256_set1_ps(float(SrgbShaper::kDecodeSteps));
    __m256 outside = zero;
    for (int i = 0; i < kChunk; i += 8) {
        const __m256 raw = _mm256_load_ps(e + i);
        outside = _mm256_or_ps(outside, _mm256_or_ps(_mm256_cmp_ps(raw, zero, _CMP_LT_OQ), _mm256_cmp_ps(raw, one, _CMP_GT_OQ)));
        const __m256 pos = _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(raw, zero), one), steps);
        const __m256i k = _mm256_cvttps_epi32(pos);
        const __m256 f = _mm256_sub_ps(pos, _mm256_cvtepi32_ps(k));
        const __m256 v0 = _mm256_i32gather_ps(dec, k, 4), v1 = _mm256_i32gather_ps(dec + 1, k, 4);
        _mm256_store_ps(l + i, _mm256_fmadd_ps(_mm256_sub_ps(v1, v0), f, v0));
    }
    return _mm256_movemask_ps(outside) != 0;
}


// The baked road, in chunks of a fixed size: the conversions run as plain loops of a
// known length over local arrays, which the compiler vectorises; the table lookups run
// between them. The few values outside 0…1 (out of the sRGB gamut, above white) are
// then mended one by one with the exact curve, and keep their distance from the cube.
inline __attribute__((always_inline)) void lutBakedRows(const Prepared& d, const PointRow& row, bool avx2)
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
            flags[i] = (minf(r, minf(g, b)) < 0.0f) | (maxf(r, maxf(g, b)) > 1.0f);
        }
        for (int i = 0; i < kChunk; ++i)
            outside |= flags[i];
        if (avx2)
            lookupChunkAvx2(d, fast, l, e);
        else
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
            if (avx2) {
                beyondUnit |= int(decodeChunkAvx2(fast, e[k], l[k]));
                continue;
            }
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

__attribute__((target("avx2,fma"))) void lutBakedAvx2(const Prepared& d, const PointRow& row) { lutBakedRows(d, row, true); }

void lutBaked(const Prepared& d, const PointRow& row)
{
    if (kernels::hasAvx2Fma())
        lutBakedAvx2(d, row);
    else
        lutBakedRows(d, row, false);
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
