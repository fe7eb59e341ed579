/*
 * Converts pixels between the supported colour profiles and from embedded ICC profiles to the
 * working one. Integer pixels go through cached lcms2 transforms; float pixels go through curve
 * tables and a 3 × 3 matrix read from lcms2, eight at a time with AVX2 or singly, with the same
 * values either way. Profiles, serialised ICC data and transforms are cached behind one mutex and
 * not removed, so handles and references taken under the lock stay usable after it is released.
 * Embedded matrix profiles get their own tables and matrix, while other embedded profiles stay
 * with lcms2.
 */
#include "ravx/core/ColorTransform.h"

#include "ravx/core/CpuFeatures.h"
#include "ravx/core/ThreadPool.h"

#include <immintrin.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace ravx {

namespace {

// Pixels handed to a pool task, 16384 (192 KiB of float RGB). In most of the loops here a buffer
// no larger than this runs on the calling thread.
constexpr size_t kPixelsPerPiece = 1 << 14;

// The mutex guards the three maps and also the static map inside floatTransformFor. Map nodes do
// not move on insertion, so a reference to an entry survives later additions.
struct Profiles {
    std::mutex mutex;
    std::map<int, cmsHPROFILE> profiles;
    std::map<int, std::vector<uint8_t>> icc;
    // Keyed by source, target and data type, because lcms2 fixes the pixel format when it creates
    // a transform.
    std::map<std::tuple<int, int, int>, cmsHTRANSFORM> transforms;
};

Profiles& profiles()
{
    static Profiles* p = new Profiles; // lives as long as the process: transforms are shared by all threads
    return *p;
}

// Builds the decoding curve, from encoded value to linear light. The caller owns the result and
// must free it; null means the type has no curve.
cmsToneCurve* curveFor(ImageDataColorProfileType type)
{
    switch (type) {
    case ColorProfileSRGB:
    case ColorProfileP3: {
        // lcms2's type 4 takes g, a, b, c, d and computes (a·x + b)^g from d upwards and c·x below
        // it. The parts meet near 0.04045 / 12.92 = 0.0031308, the threshold encodeExact uses.
        const cmsFloat64Number p[5] = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case ColorProfileProPhoto: {
        // ROMM: E' = 16·E below 1/512, else E^(1/1.8); decoding as written here.
        const cmsFloat64Number p[5] = { 1.8, 1.0, 0.0, 1.0 / 16.0, 1.0 / 32.0 };
        // The two parts meet at the break: 1/32 divided by 16 is 1/512, and (1/32)^1.8 = 2^-9 is
        // 1/512 too.
        return cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    case ColorProfileAdobeRGB: return cmsBuildGamma(nullptr, 563.0 / 256.0);
    case ColorProfileWorking: return cmsBuildGamma(nullptr, 1.0);
    default: return nullptr;
    }
}

// Builds a new profile that the caller owns, or null for an unsupported type. With `linear` it
// keeps the primaries and the white but has identity curves, so a transform between two such
// profiles is a plain matrix.
cmsHPROFILE makeProfile(ImageDataColorProfileType type, bool linear = false)
{
    const cmsCIExyY d65 { 0.3127, 0.3290, 1.0 }, d50 { 0.3457, 0.3585, 1.0 };
    cmsCIExyYTRIPLE primaries;
    cmsCIExyY white = d65;
    switch (type) {
    case ColorProfileSRGB: primaries = { { 0.64, 0.33, 1 }, { 0.30, 0.60, 1 }, { 0.15, 0.06, 1 } }; break;
    case ColorProfileWorking: primaries = { { 0.708, 0.292, 1 }, { 0.170, 0.797, 1 }, { 0.131, 0.046, 1 } }; break;
    case ColorProfileProPhoto:
        primaries = { { 0.7347, 0.2653, 1 }, { 0.1596, 0.8404, 1 }, { 0.0366, 0.0001, 1 } };
        white = d50;
        break;
    case ColorProfileAdobeRGB: primaries = { { 0.64, 0.33, 1 }, { 0.21, 0.71, 1 }, { 0.15, 0.06, 1 } }; break;
    case ColorProfileP3: primaries = { { 0.680, 0.320, 1 }, { 0.265, 0.690, 1 }, { 0.150, 0.060, 1 } }; break;
    default: return nullptr;
    }
    cmsToneCurve* curve = linear ? cmsBuildGamma(nullptr, 1.0) : curveFor(type);
    if (!curve)
        return nullptr;
    cmsToneCurve* curves[3] = { curve, curve, curve };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The profile holds its own copies of the curve, so this one is freed whether or not the
    // creation worked.
    cmsFreeToneCurve(curve);
    if (!profile)
        return nullptr;
    // Without memory for the name the profile is still returned, as the description plays no part
    // in the conversion.
    if (cmsMLU* mlu = cmsMLUalloc(nullptr, 1)) {
        cmsMLUsetASCII(mlu, "en", "US", colorProfileName(type));
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
        cmsMLUfree(mlu);
    }
    return profile;
}

// With the lock held.
cmsHPROFILE profileFor(Profiles& p, ImageDataColorProfileType type)
{
    // The handle belongs to the cache, so callers must not close it. A failed creation is not
    // stored and is tried again on the next call.
    auto it = p.profiles.find(type);
    if (it != p.profiles.end())
        return it->second;
    cmsHPROFILE profile = makeProfile(type);
    if (profile)
        p.profiles[type] = profile;
    return profile;
}

// 0 means an unknown data type, which is how colorTransformIpp refuses one. Both float types share
// a layout; they differ only in the clipping done by runFloat.
cmsUInt32Number formatFor(int dataType)
{
    switch (dataType) {
    case ColorDataTypeRGB8: return TYPE_RGB_8;
    case ColorDataTypeRGB16: return TYPE_RGB_16;
    case ColorDataTypeRGBFloat:
    case ColorDataTypeRGBFloatToClip: return TYPE_RGB_FLT;
    default: return 0;
    }
}

// Any type other than the two integer ones counts as 12 bytes, so the data type has to be checked
// with formatFor first.
size_t bytesPerPixel(int dataType) { return dataType == ColorDataTypeRGB8 ? 3 : dataType == ColorDataTypeRGB16 ? 6 : 12; }

// No optimisation: it would bake the curves into 16-bit tables and clip floats to 0…1.
constexpr cmsUInt32Number kFlags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;

// Finds or creates the lcms2 transform for integer pixels. It is used after the lock is released
// and by several threads at once, which needs cmsFLAGS_NOCACHE: otherwise the transform would keep
// its last pixel as shared state.
cmsHTRANSFORM transformFor(ImageDataColorProfileType from, ImageDataColorProfileType to, int dataType)
{
    Profiles& p = profiles();
    std::lock_guard lock(p.mutex);
    const auto key = std::make_tuple(int(from), int(to), dataType);
    auto it = p.transforms.find(key);
    if (it != p.transforms.end())
        return it->second;
    cmsHPROFILE in = profileFor(p, from), out = profileFor(p, to);
    if (!in || !out)
        return nullptr;
    const cmsUInt32Number format = formatFor(dataType);
    cmsHTRANSFORM t = cmsCreateTransform(in, format, out, format, INTENT_RELATIVE_COLORIMETRIC, kFlags);
    if (t)
        p.transforms[key] = t;
    return t;
}

// cmsDoTransform over pieces of a packed buffer, on the engine pool.
void runTransform(cmsHTRANSFORM t, const uint8_t* in, uint8_t* out, size_t pixels, size_t inBytes, size_t outBytes)
{
    // b and e count pixels, and each piece writes only its own range of the output.
    auto run = [&](size_t b, size_t e) {
        cmsDoTransform(t, in + b * inBytes, out + b * outBytes, cmsUInt32Number(e - b));
    };
    if (pixels <= kPixelsPerPiece)
        run(0, pixels);
    else
        ThreadPool::shared().parallelFor(pixels, kPixelsPerPiece, run);
}


// The float road. Every profile is a transfer curve around a 3 × 3 matrix, so a float
// transform is decode, matrix, encode: exact, unbounded (values beyond 0…1 and below 0
// keep going, curves are mirrored or linear there), and an order of magnitude faster than
// lcms2's general float pipeline. lcms2 still supplies the matrices (its chromatic
// adaptation for the D50 ProPhoto white), so both roads agree.
struct Curve {
    // Linear is the identity: build leaves its tables empty, and decode and encode return before
    // they would touch them.
    enum Kind { Linear, SRGB, ProPhoto, Gamma } kind = Linear;
    float gamma = 1.0f;
    // Tables over [0, 1] for the common case; exact formulas elsewhere.
    static constexpr int kSize = 1 << 14;
    // kSize + 1 entries each, so that both ends, 0 and 1, are stored points.
    std::vector<float> decodeTable, encodeTable;

    float decodeExact(float x) const
    {
        switch (kind) {
        case SRGB: return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
        case ProPhoto: return x < 1.0f / 32.0f ? x / 16.0f : std::pow(x, 1.8f);
        case Gamma: {
            const float a = std::fabs(x);
            return std::copysign(a < toeCode() ? a / toeSlope() : std::pow(a, gamma), x);
        }
        default: return x;
        }
    }
    // A pure power curve is infinitely steep at 0, so float round-off near black would blow
    // up on encoding; below 1e-5 (under a tenth of an 8-bit level) the curve is a line.
    static constexpr float kToe = 1e-5f;
    // The encoded value at which the line hands over to the power. For gamma 563/256 it is about
    // 0.0053, which makes toeSlope about 533; decoding divides by that slope and encoding
    // multiplies by it, so the two stay inverse to each other.
    float toeCode() const { return std::pow(kToe, 1.0f / gamma); }
    float toeSlope() const { return toeCode() / kToe; }
    float encodeExact(float y) const
    {
        switch (kind) {
        case SRGB: return y <= 0.0031308f ? y * 12.92f : 1.055f * std::pow(y, 1.0f / 2.4f) - 0.055f;
        case ProPhoto: return y < 1.0f / 512.0f ? y * 16.0f : std::pow(y, 1.0f / 1.8f);
        case Gamma: {
            const float a = std::fabs(y);
            return std::copysign(a < kToe ? a * toeSlope() : std::pow(a, 1.0f / gamma), y);
        }
        default: return y;
        }
    }
    // Must run after kind and gamma are set and before decode or encode, as the tables are sampled
    // from the exact formulas.
    void build()
    {
        if (kind == Linear)
            return;
        decodeTable.resize(kSize + 1);
        encodeTable.resize(kSize + 1);
        for (int i = 0; i <= kSize; ++i) {
            const double x = double(i) / kSize;
            decodeTable[i] = decodeExact(float(x));
            encodeTable[i] = encodeExact(float(x));
        }
    }
    // Straight-line interpolation for x in 0…1; anything else would index outside the table. At x
    // = 1, f is 16384, the index is held at 16383 and t becomes 1, which gives the last entry
    // without reading past it.
    static float lookup(const std::vector<float>& table, float x)
    {
        const float f = x * kSize;
        const int i = std::min(int(f), kSize - 1);
        const float t = f - float(i);
        return table[i] + t * (table[i + 1] - table[i]);
    }
    // Not-a-number fails both comparisons and so takes the exact formula, which passes it on
    // instead of turning it into a table index.
    float decode(float x) const
    {
        if (kind == Linear)
            return x;
        return x >= 0.0f && x <= 1.0f ? lookup(decodeTable, x) : decodeExact(x);
    }
    float encode(float y) const
    {
        if (kind == Linear)
            return y;
        return y >= 0.0f && y <= 1.0f ? lookup(encodeTable, y) : encodeExact(y);
    }
};

// The curves are built once, on first use, and not changed afterwards, so FloatTransform can keep
// pointers to them. `at` throws for a type without a curve, so callers check the profile first.
const Curve& curveOf(ImageDataColorProfileType type)
{
    static const auto curves = [] {
        std::map<int, Curve> c;
        c[ColorProfileWorking].kind = Curve::Linear;
        c[ColorProfileSRGB].kind = Curve::SRGB;
        c[ColorProfileP3].kind = Curve::SRGB;
        c[ColorProfileProPhoto].kind = Curve::ProPhoto;
        c[ColorProfileAdobeRGB].kind = Curve::Gamma;
        c[ColorProfileAdobeRGB].gamma = 563.0f / 256.0f;
        for (auto& [type, curve] : c)
            curve.build();
        return c;
    }();
    return curves.at(type);
}

// The matrix is stored by rows: the first output channel is m[0]·r + m[1]·g + m[2]·b. Both curves
// belong to curveOf.
struct FloatTransform {
    const Curve* from = nullptr;
    const Curve* to = nullptr;
    float m[9] = {};
};

// With the lock held: the linear matrix between two profiles, as lcms2 computes it.
bool matrixFor(Profiles& p, ImageDataColorProfileType from, ImageDataColorProfileType to, float m[9])
{
    // With identity curves on both sides the transform is linear, so sending the three unit
    // colours through it reads off the whole matrix.
    cmsHPROFILE a = makeProfile(from, true), b = makeProfile(to, true);
    cmsHTRANSFORM t = a && b ? cmsCreateTransform(a, TYPE_RGB_DBL, b, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, kFlags) : nullptr;
    // An lcms2 transform does not need its profiles once it exists, so they are closed here on
    // success and failure alike.
    if (a)
        cmsCloseProfile(a);
    if (b)
        cmsCloseProfile(b);
    if (!t)
        return false;
    const double unit[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    double out[9];
    cmsDoTransform(t, unit, out, 3);
    cmsDeleteTransform(t);
    // For example m[1], the share of green in the new red, comes from out[3], the red of the
    // second result.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[row * 3 + col] = float(out[col * 3 + row]); // column `col` is the image of unit `col`
    (void)p;
    return true;
}

// Finds or creates the curves and matrix for a pair of profiles. The pointer stays valid after the
// lock is released, because entries are neither moved nor removed. A failure returns null and is
// not remembered.
const FloatTransform* floatTransformFor(ImageDataColorProfileType from, ImageDataColorProfileType to)
{
    static std::map<std::pair<int, int>, FloatTransform> transforms;
    Profiles& p = profiles();
    std::lock_guard lock(p.mutex);
    const auto key = std::make_pair(int(from), int(to));
    auto it = transforms.find(key);
    if (it != transforms.end())
        return &it->second;
    FloatTransform t;
    if (!matrixFor(p, from, to, t.m))
        return nullptr;
    t.from = &curveOf(from);
    t.to = &curveOf(to);
    return &(transforms[key] = t);
}

// Into 0…1, not-a-number kept (a caller that clips decides what it becomes).
inline float clipped(float v) { return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v); }

// One pixel through the float road: decode, matrix, clip when asked, encode.
inline void transformPixel(const FloatTransform& t, bool clip, const float* in, float* out)
{
    const float* m = t.m;
    // All three inputs are read before the first output is written, so `in` and `out` may be the
    // same pixel.
    const float r = t.from->decode(in[0]), g = t.from->decode(in[1]), bl = t.from->decode(in[2]);
    float x = m[0] * r + m[1] * g + m[2] * bl;
    float y = m[3] * r + m[4] * g + m[5] * bl;
    float z = m[6] * r + m[7] * g + m[8] * bl;
    if (clip) {
        x = clipped(x);
        y = clipped(y);
        z = clipped(z);
    }
    out[0] = t.to->encode(x);
    out[1] = t.to->encode(y);
    out[2] = t.to->encode(z);
}

// Besides serving processors without AVX2, this handles the groups that transform8 declines and
// the last pixels of a run.
void transformScalar(const FloatTransform& t, bool clip, const float* in, float* out, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
        transformPixel(t, clip, in + i * 3, out + i * 3);
}

// An integer sample of an encoded value: clamped to 0…1 (not-a-number as 0) and rounded half
// away from zero, as lround does, in a form that vectorises: the fraction of a non-negative
// float is exact.
inline float roundedSample(float v, float scale)
{
    // Not-a-number fails v > 0 and becomes 0. For example 0.5 at scale 255 is 127.5: whole is 127,
    // the fraction reaches 0.5, and the sample is 128.
    const float c = (v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * scale;
    const float whole = float(int(c));
    return whole + (c - whole >= 0.5f ? 1.0f : 0.0f);
}

// `pixels` float pixels to samples of `size` bytes, one value at a time: the clip road, then the
// rounding. `t` null: the same profile, rounding only.
void samplesScalar(const FloatTransform* t, const float* in, uint8_t* out, size_t pixels, int size, float scale)
{
    for (size_t i = 0; i < pixels; ++i, in += 3) {
        float v[3] = { in[0], in[1], in[2] };
        if (t)
            transformPixel(*t, true, in, v);
        for (int c = 0; c < 3; ++c) {
            const float q = roundedSample(v[c], scale);
            if (size == 2)
                reinterpret_cast<uint16_t*>(out)[i * 3 + size_t(c)] = uint16_t(q);
            else
                out[i * 3 + size_t(c)] = uint8_t(q);
        }
    }
}

// Byte shuffles putting three registers of eight samples (`size` bytes each, in their low
// 8 × size bytes) into pixel order, 16 output bytes at a time.
struct Interleave {
    // Indexed by output chunk, then channel. An entry names the source byte to take; -128 has the
    // high bit set, for which the byte shuffle writes 0, so the three shuffled registers can be
    // combined with OR.
    alignas(16) int8_t mask[3][3][16] = {};
    // Eight pixels take 24 × size bytes: 24 bytes need 2 chunks, the second half used, and 48
    // bytes fill exactly 3.
    int chunks = 0;
    explicit Interleave(int size) : chunks((24 * size + 15) / 16)
    {
        for (int c = 0; c < chunks; ++c)
            for (int channel = 0; channel < 3; ++channel)
                for (int j = 0; j < 16; ++j) {
                    // k is the sample that an output byte belongs to. With size 2, byte 9 lies in
                    // sample 4, which is channel 1 of pixel 1, and the entry is 1 × 2 + 1 = 3, the
                    // upper byte of that value in its register.
                    const int byte = c * 16 + j, k = byte / size;
                    mask[c][channel][j] = byte < 24 * size && k % 3 == channel ? int8_t(k / 3 * size + byte % size) : int8_t(-128);
                }
    }
};

// The AVX2 road: eight pixels at a time, the same arithmetic in the same order as the value-at-a-
// time road (multiplies and adds as they stand: it is built without fused multiply-add), so the
// same values.

// Eight interleaved pixels regrouped by channel, and back.
__attribute__((target("avx2"))) inline void load8(const float* in, __m256 v[3])
{
    // Float shuffles work inside each 128-bit half, so pixels 0–3 are loaded into the low halves
    // and pixels 4–7 into the high ones. m03 then holds floats 0–3 and 12–15, and the same
    // shuffles serve both halves.
    const __m256 m03 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(in)), _mm_loadu_ps(in + 12), 1);
    const __m256 m14 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(in + 4)), _mm_loadu_ps(in + 16), 1);
    const __m256 m25 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(in + 8)), _mm_loadu_ps(in + 20), 1);
    // In the low half xy becomes r2 g2 r3 g3 and yz becomes g0 b0 g1 b1. The last three shuffles
    // pick from these and from m03 and m25, so each channel ends up in pixel order.
    const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));
    const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));
    v[0] = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));
    v[1] = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
    v[2] = _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1));
}

__attribute__((target("avx2"))) inline void store8(const __m256 v[3], float* out)
{
    // The reverse of load8. In the low half xy is r0 r2 g0 g2, yz is g1 g3 b1 b3 and zx is b0 b2
    // r1 r3, so m03 comes out as r0 g0 b0 r1. The high halves hold pixels 4–7 and are stored 12
    // floats further on.
    const __m256 xy = _mm256_shuffle_ps(v[0], v[1], _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 yz = _mm256_shuffle_ps(v[1], v[2], _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 zx = _mm256_shuffle_ps(v[2], v[0], _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 m03 = _mm256_shuffle_ps(xy, zx, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 m14 = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 m25 = _mm256_shuffle_ps(zx, yz, _MM_SHUFFLE(3, 1, 3, 1));
    _mm_storeu_ps(out, _mm256_castps256_ps128(m03));
    _mm_storeu_ps(out + 4, _mm256_castps256_ps128(m14));
    _mm_storeu_ps(out + 8, _mm256_castps256_ps128(m25));
    _mm_storeu_ps(out + 12, _mm256_extractf128_ps(m03, 1));
    _mm_storeu_ps(out + 16, _mm256_extractf128_ps(m14, 1));
    _mm_storeu_ps(out + 20, _mm256_extractf128_ps(m25, 1));
}

// Whether every value lies in 0…1 (not-a-number does not): the tables cover them.
__attribute__((target("avx2"))) inline bool inUnit8(const __m256 v[3])
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256 inside = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    for (int c = 0; c < 3; ++c)
        inside = _mm256_and_ps(inside, _mm256_and_ps(_mm256_cmp_ps(v[c], zero, _CMP_GE_OQ), _mm256_cmp_ps(v[c], one, _CMP_LE_OQ)));
    // Every lane of all three channels has to pass: a single value outside sends its whole group
    // of eight pixels down the scalar road.
    return _mm256_movemask_ps(inside) == 0xff;
}

// Table lookups as Curve::lookup does them, for values in 0…1. Each entry and the next are
// gathered together as one 64-bit value (half the loads of gathering each): lanes 0, 1, 4, 5 in
// one gather, 2, 3, 6, 7 in the other, so that splitting the pairs puts them back in order.
__attribute__((target("avx2"))) inline __m256 lookup8(const float* table, __m256 x)
{
    const __m256 f = _mm256_mul_ps(x, _mm256_set1_ps(float(Curve::kSize)));
    // The cap also keeps the paired load inside the table: for x = 1 it reads entries 16383 and
    // 16384, the last two.
    const __m256i i = _mm256_min_epi32(_mm256_cvttps_epi32(f), _mm256_set1_epi32(Curve::kSize - 1));
    const __m256 t = _mm256_sub_ps(f, _mm256_cvtepi32_ps(i));
    // Puts the indices in the order 0, 1, 4, 5, 2, 3, 6, 7, ready for the two gathers.
    const __m256i lanes = _mm256_permute4x64_epi64(i, _MM_SHUFFLE(3, 1, 2, 0));
    const auto* pairs = reinterpret_cast<const long long*>(table);
    // The scale is 4, not 8, because the indices count floats although each load takes two of
    // them.
    const __m256 p0 = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm256_castsi256_si128(lanes), 4));
    const __m256 p1 = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm256_extracti128_si256(lanes, 1), 4));
    // The even floats of the pairs are the entries themselves (a), the odd ones their successors
    // (b).
    const __m256 a = _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)), b = _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_add_ps(a, _mm256_mul_ps(t, _mm256_sub_ps(b, a)));
}

// Into 0…1 as clipped does; with `nanAsZero` not-a-number becomes 0 (max takes its second
// operand then), which a caller making samples turns into a 0 sample anyway.
__attribute__((target("avx2"))) inline __m256 unit8(__m256 v, bool nanAsZero)
{
    // When either operand is not-a-number, min and max return the second one. The order of the
    // operands therefore decides: v in second place lets it through, zero in second place replaces
    // it.
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    return nanAsZero ? _mm256_min_ps(_mm256_max_ps(v, zero), one) : _mm256_min_ps(one, _mm256_max_ps(zero, v));
}

// transformPixel for eight pixels by channel, on the tables: false, and `v` left as it was, when
// a value lies beyond them (the caller takes the value-at-a-time road for those pixels).
// `toSamples`: clipped, and not-a-number may come out as 0.
__attribute__((target("avx2"))) inline bool transform8(const FloatTransform& t, bool clip, bool toSamples, __m256 v[3])
{
    // A linear side has no table and needs no range check. Between two linear profiles the values
    // would pass whatever their size.
    const bool decode = t.from->kind != Curve::Linear, encode = t.to->kind != Curve::Linear;
    if (decode && !inUnit8(v))
        return false;
    // The work is done on copies, which is what leaves `v` untouched when the function gives up
    // after the matrix.
    __m256 c[3] = { v[0], v[1], v[2] };
    if (decode)
        for (__m256& x : c)
            x = lookup8(t.from->decodeTable.data(), x);
    const float* m = t.m;
    __m256 o[3];
    for (int row = 0; row < 3; ++row) {
        // Adds the products in the order transformPixel does; another grouping could round
        // differently and break the match between the two roads.
        o[row] = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(m[row * 3]), c[0]),
                                             _mm256_mul_ps(_mm256_set1_ps(m[row * 3 + 1]), c[1])),
                               _mm256_mul_ps(_mm256_set1_ps(m[row * 3 + 2]), c[2]));
        if (clip)
            o[row] = unit8(o[row], toSamples);
    }
    if (encode) {
        // `toSamples` has to come with `clip`: unit8 has then brought each value into 0…1, with
        // not-a-number as 0, and the check can be left out. In the other cases a value may still
        // lie off the table.
        if (!toSamples && !inUnit8(o))
            return false;
        for (__m256& x : o)
            x = lookup8(t.to->encodeTable.data(), x);
    }
    std::copy(o, o + 3, v);
    return true;
}

__attribute__((target("avx2"))) void transformAvx2(const FloatTransform& t, bool clip, const float* in, float* out,
                                                    size_t pixels)
{
    size_t i = 0;
    // A group is loaded in full before it is stored, so converting in place works here too. One
    // declined group does not affect the next, which tries the tables again.
    for (; i + 8 <= pixels; i += 8, in += 24, out += 24) {
        __m256 v[3];
        load8(in, v);
        if (transform8(t, clip, false, v))
            store8(v, out);
        else
            transformScalar(t, clip, in, out, 8);
    }
    // The remaining 0 to 7 pixels; `in` and `out` have already moved past the full groups. For 20
    // pixels, two groups run above and 4 pixels here.
    transformScalar(t, clip, in, out, pixels - i);
}

// Eight rounded samples (roundedSample) packed to `size`-byte integers in the low half.
__attribute__((target("avx2"))) inline __m128i rounded8(__m256 v, __m256 scale, int size)
{
    // Follows roundedSample step by step, including not-a-number as 0, so that groups and leftover
    // pixels round alike.
    const __m256 c = _mm256_mul_ps(unit8(v, true), scale);
    const __m256 whole = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(c));
    const __m256 up = _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(c, whole), _mm256_set1_ps(0.5f), _CMP_GE_OQ),
                                    _mm256_set1_ps(1.0f));
    const __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(whole, up));
    // The packing saturates but has nothing to cut off: samples are at most 65535 as words and 255
    // as bytes. For bytes, the low eight of the result are the ones used.
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    return size == 2 ? words : _mm_packus_epi16(words, words);
}

__attribute__((target("avx2"))) void samplesAvx2(const FloatTransform* t, const float* in, uint8_t* out,
                                                  size_t pixels, int size, float scale)
{
    // Built once and shared by later calls. The masks are 16-byte aligned, as the aligned load
    // below requires.
    static const Interleave bytes(1), words(2);
    const Interleave& order = size == 2 ? words : bytes;
    const __m256 scale8 = _mm256_set1_ps(scale);
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8, in += 24, out += 24 * size) {
        __m256 v[3];
        load8(in, v);
        // The scalar road starts again from `in`, so nothing of the declined attempt is carried
        // over.
        if (t && !transform8(*t, true, true, v)) {
            samplesScalar(t, in, out, 8, size, scale);
            continue;
        }
        const __m128i s[3] = { rounded8(v[0], scale8, size), rounded8(v[1], scale8, size), rounded8(v[2], scale8, size) };
        for (int c = 0; c < order.chunks; ++c) {
            __m128i chunk = _mm_setzero_si128();
            for (int channel = 0; channel < 3; ++channel)
                chunk = _mm_or_si128(chunk, _mm_shuffle_epi8(s[channel], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                                             order.mask[c][channel]))));
            // With one-byte samples the second chunk has only 8 valid bytes. Storing 16 would
            // write beyond the group, and past the end of the buffer for the last one.
            if (c * 16 + 16 <= 24 * size)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c * 16), chunk);
            else
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c * 16), chunk);
        }
    }
    samplesScalar(t, in, out, pixels - i, size, scale);
}

// `clip`: the caller clips the result to 0…1; every curve is monotone and maps 0 and 1 to
// themselves, so clipping before the encode gives what clipping after it would, and the
// encode stays on its table instead of the exact formula.
void runFloat(const FloatTransform& t, const PixelRGB<float>* in, PixelRGB<float>* out, size_t pixels, bool clip)
{
    // The AVX2 functions are compiled for that instruction set whatever the rest of the build
    // targets, so they may be called only after this check at run time.
    const auto transform = hasAvx2() ? transformAvx2 : transformScalar;
    auto run = [&](size_t b, size_t e) {
        // Relies on PixelRGB<float> being three packed floats.
        transform(t, clip, reinterpret_cast<const float*>(in + b), reinterpret_cast<float*>(out + b), e - b);
    };
    if (pixels <= kPixelsPerPiece)
        run(0, pixels);
    else
        ThreadPool::shared().parallelFor(pixels, kPixelsPerPiece, run);
}

} // namespace

// makeProfile also writes this name into the profile as an ASCII description, so the names must
// stay ASCII. An unsupported type gives an empty string.
const char* colorProfileName(ImageDataColorProfileType type)
{
    switch (type) {
    case ColorProfileSRGB: return "sRGB";
    case ColorProfileWorking: return "Linear Rec. 2020";
    case ColorProfileProPhoto: return "ProPhoto RGB";
    case ColorProfileAdobeRGB: return "Adobe RGB (1998)";
    case ColorProfileP3: return "Display P3";
    default: return "";
    }
}

// Converts a packed buffer, also in place. Each false is returned before the first pixel is
// written, so a refused call leaves the target as it was.
bool colorTransformIpp(const void* source, void* target, ImageDataColorProfileType sourceType,
                       ImageDataColorProfileType targetType, int dataType, const _Size<int>& size)
{
    if (!source || !target || size.isEmpty() || !formatFor(dataType) || !isSupportedColorProfile(sourceType)
        || !isSupportedColorProfile(targetType))
        return false;
    // Widened before multiplying, so a large image does not overflow int.
    const size_t pixels = size_t(size.width) * size_t(size.height);
    // Equal profiles mean a plain byte copy, also for ColorDataTypeRGBFloatToClip: values beyond
    // 0…1 remain and the clipping is left to the caller. memmove allows the buffers to overlap.
    if (sourceType == targetType) {
        if (source != target)
            std::memmove(target, source, pixels * bytesPerPixel(dataType));
        return true;
    }
    if (dataType == ColorDataTypeRGBFloat || dataType == ColorDataTypeRGBFloatToClip) {
        const FloatTransform* f = floatTransformFor(sourceType, targetType);
        if (!f)
            return false;
        runFloat(*f, static_cast<const PixelRGB<float>*>(source), static_cast<PixelRGB<float>*>(target), pixels,
                 dataType == ColorDataTypeRGBFloatToClip);
        return true;
    }
    cmsHTRANSFORM t = transformFor(sourceType, targetType, dataType);
    if (!t)
        return false;
    const size_t bpp = bytesPerPixel(dataType);
    runTransform(t, static_cast<const uint8_t*>(source), static_cast<uint8_t*>(target), pixels, bpp, bpp);
    return true;
}

// Converts, clips and rounds float pixels to 8- or 16-bit samples in one pass. It runs wholly on
// the calling thread, so a caller with a large image has to divide the work itself.
bool colorTransformToSamples(const PixelRGB<float>* source, void* target, ImageDataColorProfileType sourceType,
                             ImageDataColorProfileType targetType, int bits, size_t pixels)
{
    if (!source || !target || (bits != 8 && bits != 16) || !isSupportedColorProfile(sourceType)
        || !isSupportedColorProfile(targetType))
        return false;
    const FloatTransform* t = nullptr;
    // A null transform is normal for equal profiles and means rounding only; for different ones it
    // is a failure.
    if (sourceType != targetType && !(t = floatTransformFor(sourceType, targetType)))
        return false;
    const int size = bits / 8;
    const float scale = bits == 16 ? 65535.0f : 255.0f;
    (hasAvx2() ? samplesAvx2 : samplesScalar)(t, reinterpret_cast<const float*>(source), static_cast<uint8_t*>(target), pixels, size, scale);
    return true;
}

// Returns a converted copy and leaves `data` alone. Null means the conversion was refused; an
// empty image returns before the profiles are checked.
std::shared_ptr<RGBImageData> convertedToColorProfile(const RGBImageData& data, ImageDataColorProfileType target)
{
    auto out = std::make_shared<RGBImageData>(data.size(), target);
    if (data.isEmpty())
        return out;
    if (!colorTransformIpp(data.data(), out->data(), data.colorProfile(), target, ColorDataTypeRGBFloat, data.size()))
        return nullptr;
    return out;
}

bool convertToColorProfile(RGBImageData& data, ImageDataColorProfileType target)
{
    if (data.colorProfile() == target)
        return true;
    // Needed for empty images, which skip colorTransformIpp and its own check and would otherwise
    // take on an unsupported profile.
    if (!isSupportedColorProfile(target))
        return false;
    if (!data.isEmpty()
        && !colorTransformIpp(data.data(), data.data(), data.colorProfile(), target, ColorDataTypeRGBFloat, data.size()))
        return false;
    // The tag changes only after the pixels have, so after a failure the two still agree.
    data.setColorProfile(target);
    return true;
}

// Serialises a profile once and returns a reference to the cached bytes, which stays valid after
// the lock is released. An unsupported type gives an empty vector.
const std::vector<uint8_t>& iccProfileData(ImageDataColorProfileType type)
{
    static const std::vector<uint8_t> none;
    Profiles& p = profiles();
    std::lock_guard lock(p.mutex);
    auto it = p.icc.find(type);
    if (it != p.icc.end())
        return it->second;
    cmsHPROFILE profile = profileFor(p, type);
    if (!profile)
        return none;
    cmsUInt32Number length = 0;
    std::vector<uint8_t> bytes;
    // The first call, without a buffer, only asks for the length; the second fills the bytes. If
    // either fails, an empty vector is cached and later calls return that.
    if (cmsSaveProfileToMem(profile, nullptr, &length) && length > 0) {
        bytes.resize(length);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &length))
            bytes.clear();
    }
    return p.icc[type] = std::move(bytes);
}

// Returns null when the data cannot be read, when its colour space does not fit `input`, or when
// lcms2 cannot build the transform.
std::shared_ptr<EmbeddedProfileTransform> EmbeddedProfileTransform::toWorking(const std::vector<uint8_t>& icc, Input input)
{
    if (icc.size() < 132) // an ICC header is 128 bytes plus the tag count
        return nullptr;
    cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    if (!in)
        return nullptr;
    // The profile has to match the channels the caller delivers. With a mismatch `format` stays 0
    // and no transform is made.
    const cmsColorSpaceSignature space = cmsGetColorSpace(in);
    cmsUInt32Number format = 0;
    if (input == RGB && space == cmsSigRgbData)
        format = TYPE_RGB_FLT;
    else if (input == Gray && space == cmsSigGrayData)
        format = TYPE_GRAY_FLT;
    else if (input == CMYK && space == cmsSigCmykData)
        format = TYPE_CMYK_FLT;
    cmsHTRANSFORM t = nullptr;
    if (format) {
        Profiles& p = profiles();
        cmsHPROFILE out;
        {
            // The lock covers only the cache lookup. The handle belongs to the cache and is not
            // closed there, so it can be used afterwards.
            std::lock_guard lock(p.mutex);
            out = profileFor(p, ColorProfileWorking);
        }
        if (out)
            t = cmsCreateTransform(in, format, out, TYPE_RGB_FLT, INTENT_PERCEPTUAL, kFlags);
    }
    // Has to be asked while the profile is still open. Only RGB profiles made of curves and a
    // matrix qualify for the table road.
    const bool matrixShaper = input == RGB && t && cmsIsMatrixShaper(in);
    cmsCloseProfile(in);
    if (!t)
        return nullptr;
    // The new object takes over the lcms2 transform, which its destructor deletes.
    auto transform = std::make_shared<EmbeddedProfileTransform>(t, input);
    if (matrixShaper)
        transform->prepareMatrixShaper(icc);
    return transform;
}

// Splits an embedded profile into three curves and a matrix, so that apply can do without lcms2's
// general pipeline. The members are written only after every lcms2 step has worked; an earlier
// failure leaves them as they were.
void EmbeddedProfileTransform::prepareMatrixShaper(const std::vector<uint8_t>& icc)
{
    // The matrix: lcms2's own, read off the same profile with its curves made linear.
    cmsHPROFILE linear = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    if (!linear)
        return;
    const cmsTagSignature trcTags[3] = { cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag };
    cmsToneCurve* curves[3] = {};
    bool ok = true;
    for (int c = 0; c < 3 && ok; ++c) {
        // The curve read from a tag belongs to the profile, so it is duplicated before the tag is
        // overwritten and the profile closed.
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(linear, trcTags[c]));
        curves[c] = curve ? cmsDupToneCurve(curve) : nullptr;
        ok = curves[c] != nullptr;
    }
    cmsToneCurve* identity = cmsBuildGamma(nullptr, 1.0);
    // With identity curves in all three tags, the transform made below is the matrix alone. This
    // changes only the copy opened here, not the caller's bytes.
    for (int c = 0; c < 3 && ok; ++c)
        ok = identity && cmsWriteTag(linear, trcTags[c], identity);
    cmsHTRANSFORM matrix = nullptr;
    if (ok) {
        Profiles& p = profiles();
        cmsHPROFILE out;
        {
            std::lock_guard lock(p.mutex);
            out = profileFor(p, ColorProfileWorking);
        }
        matrix = cmsCreateTransform(linear, TYPE_RGB_DBL, out, TYPE_RGB_DBL, INTENT_PERCEPTUAL, kFlags);
    }
    if (identity)
        cmsFreeToneCurve(identity);
    cmsCloseProfile(linear);
    // Until the members take them over, the duplicated curves belong to this function and have to
    // be freed here.
    if (!matrix) {
        for (auto* c : curves)
            if (c)
                cmsFreeToneCurve(c);
        return;
    }
    const double unit[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    double columns[9];
    cmsDoTransform(matrix, unit, columns, 3);
    cmsDeleteTransform(matrix);
    // lcms2 returned one output colour per unit input, that is, the columns; this turns them into
    // rows.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m_matrix[row * 3 + col] = float(columns[col * 3 + row]);
    m_tables.resize(3);
    for (int c = 0; c < 3; ++c) {
        // Ownership passes to the object. The curve is kept next to its table because decode needs
        // it for values outside 0…1.
        m_curves[c] = curves[c];
        m_tables[c].resize(Curve::kSize + 1);
        for (int i = 0; i <= Curve::kSize; ++i)
            m_tables[c][i] = cmsEvalToneCurveFloat(curves[c], float(double(i) / Curve::kSize));
    }
}

// Usable only once prepareMatrixShaper has filled the table. Values outside 0…1, and not-a-number,
// are evaluated by lcms2 on the curve itself.
float EmbeddedProfileTransform::decode(int channel, float x) const
{
    if (x >= 0.0f && x <= 1.0f)
        return Curve::lookup(m_tables[size_t(channel)], x);
    return cmsEvalToneCurveFloat(static_cast<cmsToneCurve*>(m_curves[channel]), x);
}

EmbeddedProfileTransform::~EmbeddedProfileTransform()
{
    if (m_transform)
        cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_transform));
    // The entries are void pointers, so each has to be cast back and freed through lcms2; null
    // ones are skipped.
    for (void* c : m_curves)
        if (c)
            cmsFreeToneCurve(static_cast<cmsToneCurve*>(c));
}

void EmbeddedProfileTransform::apply(const float* source, PixelRGB<float>* target, size_t pixels) const
{
    if (!source || !target || pixels == 0)
        return;
    auto t = static_cast<cmsHTRANSFORM>(m_transform);
    if (isMatrixShaper()) {
        auto run = [&](size_t b, size_t e) {
            const float* m = m_matrix;
            for (size_t i = b; i < e; ++i) {
                // The three channels are read before the pixel is written, so source and target
                // may be the same buffer, as in the RGBImageData overload.
                const float r = decode(0, source[i * 3]), g = decode(1, source[i * 3 + 1]), bl = decode(2, source[i * 3 + 2]);
                target[i] = { m[0] * r + m[1] * g + m[2] * bl, m[3] * r + m[4] * g + m[5] * bl, m[6] * r + m[7] * g + m[8] * bl };
            }
        };
        if (pixels <= kPixelsPerPiece)
            run(0, pixels);
        else
            ThreadPool::shared().parallelFor(pixels, kPixelsPerPiece, run);
        return;
    }
    // The value of m_input serves as the number of channels, so each Input enumerator has to equal
    // the channel count it stands for.
    const size_t channels = size_t(m_input);
    if (m_input != CMYK) {
        runTransform(t, reinterpret_cast<const uint8_t*>(source), reinterpret_cast<uint8_t*>(target), pixels,
                     channels * sizeof(float), sizeof(PixelRGB<float>));
        return;
    }
    // lcms takes float ink as 0…100.
    ThreadPool::shared().parallelFor(pixels, kPixelsPerPiece, [&](size_t b, size_t e) {
        // Each piece scales into a buffer of its own, as the source is const: four floats per
        // pixel, with 0.5 becoming 50.
        std::vector<float> ink((e - b) * 4);
        for (size_t i = 0; i < ink.size(); ++i)
            ink[i] = source[b * 4 + i] * 100.0f;
        cmsDoTransform(t, ink.data(), target + b, cmsUInt32Number(e - b));
    });
}

// Converts the image in place and then tags it as working. A transform for grey or CMYK input
// leaves the image untouched, since its pixels hold three RGB values.
void EmbeddedProfileTransform::apply(RGBImageData& data) const
{
    if (m_input != RGB)
        return;
    apply(data.floats(), data.data(), data.pixelCount());
    data.setColorProfile(ColorProfileWorking);
}

} // namespace ravx
