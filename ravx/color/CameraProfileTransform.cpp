#include "ravx/color/CameraProfileTransform.h"

#include <algorithm>
#include <cmath>

namespace ravx {

namespace {

using M3 = std::array<double, 9>;

M3 mul(const M3& a, const M3& b)
{
    M3 c {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[size_t(3 * i + j)] = a[size_t(3 * i)] * b[size_t(j)] + a[size_t(3 * i + 1)] * b[size_t(3 + j)]
                + a[size_t(3 * i + 2)] * b[size_t(6 + j)];
    return c;
}

std::array<double, 3> mul(const M3& a, const std::array<double, 3>& v)
{
    return { a[0] * v[0] + a[1] * v[1] + a[2] * v[2], a[3] * v[0] + a[4] * v[1] + a[5] * v[2],
             a[6] * v[0] + a[7] * v[1] + a[8] * v[2] };
}

bool invert(const M3& m, M3& out)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    const double k = 1 / det;
    out = { (m[4] * m[8] - m[5] * m[7]) * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
            (m[5] * m[6] - m[3] * m[8]) * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
            (m[3] * m[7] - m[4] * m[6]) * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k };
    return std::all_of(out.begin(), out.end(), [](double v) { return std::isfinite(v); });
}

M3 diag(const std::array<double, 3>& v) { return { v[0], 0, 0, 0, v[1], 0, 0, 0, v[2] }; }

M3 toM3(const std::vector<double>& v)
{
    M3 m {};
    std::copy_n(v.begin(), 9, m.begin());
    return m;
}

// Linear Rec. 2020 (the working space) to XYZ, D65.
constexpr M3 kWorkingToXYZ { 0.6369580, 0.1446169, 0.1688810, 0.2627002, 0.6779981,
                             0.0593017, 0.0000000, 0.0280727, 1.0609851 };
// Linear ProPhoto (ROMM) RGB to XYZ, D50.
constexpr M3 kProPhotoToXYZ { 0.7976749, 0.1351917, 0.0313534, 0.2880402, 0.7118741,
                              0.0000857, 0.0000000, 0.0000000, 0.8252100 };
// Bradford adaptation from D65 to D50.
constexpr M3 kD65ToD50 { 1.0478112, 0.0228866, -0.0501270, 0.0295424, 0.9904844,
                         -0.0170491, -0.0092345, 0.0150436, 0.7521316 };
constexpr std::array<double, 3> kD65White { 0.95047, 1.0, 1.08883 };

// The matrix for the scene's light: the two calibrations mixed by inverse temperature.
std::vector<double> mixed(const std::vector<double>& one, const std::vector<double>& two, double weightOfOne)
{
    if (one.size() != 9)
        return two.size() == 9 ? two : std::vector<double> {};
    if (two.size() != 9)
        return one;
    std::vector<double> m(9);
    for (size_t i = 0; i < 9; ++i)
        m[i] = weightOfOne * one[i] + (1 - weightOfOne) * two[i];
    return m;
}

double weightOfFirst(const DcpProfile& p, double sceneKelvin)
{
    const double t1 = CameraProfileTransform::illuminantTemperature(p.calibrationIlluminant1);
    const double t2 = CameraProfileTransform::illuminantTemperature(p.calibrationIlluminant2);
    if (!(t1 > 0) || !(t2 > 0) || t1 == t2 || !(sceneKelvin > 0))
        return 1;
    const double lo = std::min(t1, t2), hi = std::max(t1, t2);
    const double t = std::clamp(sceneKelvin, lo, hi);
    // Weight of the lower temperature's matrix.
    const double wLow = (1 / t - 1 / hi) / (1 / lo - 1 / hi);
    return t1 < t2 ? wLow : 1 - wLow;
}

// The sRGB curve over 0..1 as tables read with linear interpolation: a power per pixel
// and table would cost more than the rest of the profile together.
struct SrgbTables {
    static constexpr int kSize = 4096;
    std::array<float, kSize + 2> encode {}, decode {};
    SrgbTables()
    {
        for (int i = 0; i <= kSize + 1; ++i) {
            const double v = std::min(1.0, double(i) / kSize);
            encode[size_t(i)] = float(v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
            decode[size_t(i)] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
    }
    static float read(const std::array<float, kSize + 2>& t, float v) // v in 0..1
    {
        const float x = v * kSize;
        const int i = int(x);
        return t[size_t(i)] + (t[size_t(i) + 1] - t[size_t(i)]) * (x - float(i));
    }
};
const SrgbTables& srgb()
{
    static const SrgbTables tables;
    return tables;
}
inline float srgbEncode(float v) { return SrgbTables::read(srgb().encode, std::clamp(v, 0.0f, 1.0f)); }
inline float srgbDecode(float v) { return SrgbTables::read(srgb().decode, std::clamp(v, 0.0f, 1.0f)); }

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v)
{
    v = std::max({ r, g, b });
    const float lo = std::min({ r, g, b });
    const float delta = v - lo;
    s = v > 0 ? std::min(1.0f, delta / v) : 0.0f;
    if (delta <= 0) {
        h = 0;
        return;
    }
    if (r == v)
        h = (g - b) / delta;
    else if (g == v)
        h = 2 + (b - r) / delta;
    else
        h = 4 + (r - g) / delta;
    if (h < 0)
        h += 6;
}

void hsvToRgb(float h, float s, float v, float& r, float& g, float& b)
{
    h = std::fmod(h, 6.0f);
    if (h < 0)
        h += 6;
    if (!(h >= 0.0f && h < 6.0f)) // NaN or infinite: no hue to turn into a sector
        h = 0;
    const int i = std::min(5, int(h));
    const float f = h - float(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
}

constexpr int kToneSize = 4096;

} // namespace

double CameraProfileTransform::illuminantTemperature(int lightSource)
{
    switch (lightSource) {
    case 1: return 5500;  // daylight
    case 2: return 4150;  // fluorescent
    case 3: return 2850;  // tungsten
    case 4: return 5500;  // flash
    case 9: return 5500;  // fine weather
    case 10: return 6500; // cloudy
    case 11: return 7500; // shade
    case 12: return 6430; // daylight fluorescent
    case 13: return 5000; // day white fluorescent
    case 14: return 4150; // cool white fluorescent
    case 15: return 3450; // white fluorescent
    case 16: return 2940; // warm white fluorescent
    case 17: return 2856; // standard light A
    case 18: return 4874; // standard light B
    case 19: return 6774; // standard light C
    case 20: return 5503; // D55
    case 21: return 6504; // D65
    case 22: return 7504; // D75
    case 23: return 5003; // D50
    case 24: return 3200; // studio tungsten
    default: return 0;
    }
}

CameraProfileTransform::Table CameraProfileTransform::tableOf(const DcpProfile::HueSatTable& table, uint32_t encoding)
{
    Table t;
    const uint64_t entries = uint64_t(table.dims[0]) * table.dims[1] * table.dims[2];
    // The parser checks sizes; a table built elsewhere is checked again rather than trusted.
    if (table.dims[0] < 1 || table.dims[1] < 1 || table.dims[2] < 1 || table.data.size() != entries * 3)
        return t;
    bool neutral = true;
    for (size_t i = 0; i < table.data.size(); i += 3)
        neutral = neutral && table.data[i] == 0 && table.data[i + 1] == 1 && table.data[i + 2] == 1;
    if (neutral)
        return t;
    t.dims = table.dims;
    t.data = table.data;
    t.srgbValues = encoding == 1;
    return t;
}

void CameraProfileTransform::applyTable(const Table& t, float& h, float& s, float& v)
{
    const uint32_t hueDivisions = t.dims[0], satDivisions = t.dims[1], valDivisions = t.dims[2];
    if (!std::isfinite(v))
        return; // a value already beyond floats has nothing to look up
    // Hue wraps around; saturation and value run from 0 to 1 over their divisions.
    h -= 6.0f * std::floor(h / 6.0f);
    if (!(h >= 0.0f && h < 6.0f)) // hues shifted beyond float precision by a hostile table
        h = 0;
    const float hueScaled = h * float(hueDivisions) / 6.0f;
    const int h0 = std::min(int(hueDivisions) - 1, int(hueScaled));
    const int h1 = (h0 + 1) % int(hueDivisions);
    const float hf = hueScaled - float(h0);
    if (!(s >= 0.0f && s <= 1.0f))
        s = s > 1.0f ? 1.0f : 0.0f; // NaN included: never an index from a non-finite value
    const float satScaled = s * float(satDivisions - 1);
    const int s0 = std::min(int(satDivisions) - 1, int(satScaled));
    const int s1 = std::min(int(satDivisions) - 1, s0 + 1);
    const float sf = satScaled - float(s0);
    const float encoded = t.srgbValues ? srgbEncode(v) : std::min(v, 1.0f);
    const float valScaled = std::isfinite(encoded) ? std::clamp(encoded, 0.0f, 1.0f) * float(valDivisions - 1) : 0.0f;
    const int v0 = std::min(int(valDivisions) - 1, int(valScaled));
    const int v1 = std::min(int(valDivisions) - 1, v0 + 1);
    const float vf = valScaled - float(v0);
    auto at = [&](int vi, int hi, int si, int k) {
        return t.data[((size_t(vi) * hueDivisions + size_t(hi)) * satDivisions + size_t(si)) * 3 + size_t(k)];
    };
    float out[3];
    for (int k = 0; k < 3; ++k) {
        auto plane = [&](int vi) {
            const float a = at(vi, h0, s0, k) + (at(vi, h0, s1, k) - at(vi, h0, s0, k)) * sf;
            const float c = at(vi, h1, s0, k) + (at(vi, h1, s1, k) - at(vi, h1, s0, k)) * sf;
            return a + (c - a) * hf;
        };
        const float p0 = plane(v0);
        out[k] = valDivisions > 1 ? p0 + (plane(v1) - p0) * vf : p0;
    }
    h += out[0] * 6.0f / 360.0f;
    s = std::clamp(s * out[1], 0.0f, 1.0f);
    if (t.srgbValues && v <= 1)
        v = srgbDecode(encoded * out[2]);
    else
        v *= out[2];
}

float CameraProfileTransform::tone(float v) const
{
    if (!std::isfinite(v))
        return v;
    // Above white the curve continues with the slope it ends with, so highlights stay apart.
    if (v >= 1) {
        const float slope = (m_toneTable[kToneSize] - m_toneTable[kToneSize - 1]) * kToneSize;
        return m_toneTable[kToneSize] + (v - 1) * slope;
    }
    if (v <= 0)
        return v * (m_toneTable[1] - m_toneTable[0]) * kToneSize;
    const float x = v * kToneSize;
    const int i = int(x);
    const float f = x - float(i);
    return m_toneTable[size_t(i)] + (m_toneTable[size_t(i) + 1] - m_toneTable[size_t(i)]) * f;
}

std::shared_ptr<const CameraProfileTransform> CameraProfileTransform::create(const DcpProfile& profile, double sceneKelvin)
{
    const double w = weightOfFirst(profile, sceneKelvin);
    const std::vector<double> colorMatrix = mixed(profile.colorMatrix1, profile.colorMatrix2, w);
    if (colorMatrix.size() != 9)
        return nullptr;
    const M3 cm = toM3(colorMatrix);
    M3 cmInverse, proPhotoFromXYZ;
    if (!invert(cm, cmInverse) || !invert(kProPhotoToXYZ, proPhotoFromXYZ))
        return nullptr;
    auto t = std::shared_ptr<CameraProfileTransform>(new CameraProfileTransform);
    // Without tables: working -> ProPhoto through the standard Bradford adaptation, which the
    // way back undoes exactly.
    const M3 standard = mul(proPhotoFromXYZ, mul(kD65ToD50, kWorkingToXYZ));
    if (!invert(standard, t->m_fromProPhoto))
        return nullptr;
    t->m_toProPhoto = standard;
    const std::vector<double> forward = mixed(profile.forwardMatrix1, profile.forwardMatrix2, w);
    if (forward.size() == 9) {
        // Camera neutral of the development's white (D65), so that white stays white.
        const std::array<double, 3> neutral = mul(cm, kD65White);
        if (!(neutral[0] > 0 && neutral[1] > 0 && neutral[2] > 0))
            return nullptr;
        const M3 balance = diag({ 1 / neutral[0], 1 / neutral[1], 1 / neutral[2] });
        // A forward matrix maps the camera's neutral to D50; scale it so it does exactly.
        M3 fm = toM3(forward);
        const std::array<double, 3> white = mul(fm, std::array<double, 3> { 1, 1, 1 });
        if (!(white[1] > 1e-6))
            return nullptr;
        for (double& v : fm)
            v /= white[1]; // the neutral's luminance stays that of the development's white
        t->m_toProPhoto = mul(proPhotoFromXYZ, mul(fm, mul(balance, mul(cm, kWorkingToXYZ))));
        if (!std::all_of(t->m_toProPhoto.begin(), t->m_toProPhoto.end(), [](double v) { return std::isfinite(v); }))
            return nullptr;
    }
    const M3 whole = mul(t->m_fromProPhoto, t->m_toProPhoto);
    for (size_t i = 0; i < 9; ++i)
        t->m_matrix[i] = float(whole[i]);
    // The two maps share their dimensions in a valid file and mix like the matrices.
    DcpProfile::HueSatTable map = profile.hueSatMap1.isEmpty() ? profile.hueSatMap2 : profile.hueSatMap1;
    if (!profile.hueSatMap1.isEmpty() && !profile.hueSatMap2.isEmpty() && profile.hueSatMap1.dims == profile.hueSatMap2.dims
        && profile.hueSatMap1.data.size() == profile.hueSatMap2.data.size())
        for (size_t i = 0; i < map.data.size(); ++i)
            map.data[i] = float(w * profile.hueSatMap1.data[i] + (1 - w) * profile.hueSatMap2.data[i]);
    t->m_hueSat = tableOf(map, profile.hueSatMapEncoding);
    t->m_look = tableOf(profile.lookTable, profile.lookTableEncoding);
    const std::vector<float>& curve = profile.toneCurve;
    if (curve.size() >= 4 && curve.size() % 2 == 0) {
        t->m_toneTable.resize(kToneSize + 1);
        size_t k = 0;
        bool straight = true;
        for (int i = 0; i <= kToneSize; ++i) {
            const float x = float(i) / kToneSize;
            // The segment holding x; before the first or past the last point the curve is flat.
            while (k + 5 < curve.size() && curve[k + 2] < x)
                k += 2;
            const float x0 = curve[k], y0 = curve[k + 1], x1 = curve[k + 2], y1 = curve[k + 3];
            const float y = x1 > x0 ? y0 + (y1 - y0) * std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f) : y1;
            t->m_toneTable[size_t(i)] = std::isfinite(y) ? y : x;
            straight = straight && std::fabs(t->m_toneTable[size_t(i)] - x) < 1e-6f;
        }
        if (straight)
            t->m_toneTable.clear();
    }
    t->m_hasTables = !t->m_hueSat.isEmpty() || !t->m_look.isEmpty();
    t->m_tables = t->m_hasTables || !t->m_toneTable.empty();
    bool identityMatrix = true;
    for (int i = 0; i < 9; ++i)
        identityMatrix = identityMatrix && std::fabs(t->m_matrix[i] - (i % 4 == 0 ? 1.0f : 0.0f)) < 1e-6f;
    t->m_identity = identityMatrix && !t->m_tables;
    return t;
}

void CameraProfileTransform::apply(float* __restrict r, float* __restrict g, float* __restrict b, int n) const
{
    if (m_identity)
        return;
    if (!m_tables) {
        const float* m = m_matrix;
        for (int i = 0; i < n; ++i) {
            const float R = r[i], G = g[i], B = b[i];
            r[i] = m[0] * R + m[1] * G + m[2] * B;
            g[i] = m[3] * R + m[4] * G + m[5] * B;
            b[i] = m[6] * R + m[7] * G + m[8] * B;
        }
        return;
    }
    const M3& a = m_toProPhoto;
    const M3& c = m_fromProPhoto;
    for (int i = 0; i < n; ++i) {
        float R = float(a[0] * r[i] + a[1] * g[i] + a[2] * b[i]);
        float G = float(a[3] * r[i] + a[4] * g[i] + a[5] * b[i]);
        float B = float(a[6] * r[i] + a[7] * g[i] + a[8] * b[i]);
        // Both tables work on hue, saturation and value: one conversion there and back.
        // Non-finite pixels have no hue to look up; they pass as they are.
        if (m_hasTables && std::isfinite(R) && std::isfinite(G) && std::isfinite(B)) {
            float h, sat, v;
            rgbToHsv(R, G, B, h, sat, v);
            if (v > 0) {
                if (!m_hueSat.isEmpty())
                    applyTable(m_hueSat, h, sat, v);
                if (!m_look.isEmpty())
                    applyTable(m_look, h, sat, v);
                hsvToRgb(h, sat, v, R, G, B);
            }
        }
        if (!m_toneTable.empty()) {
            // The largest and smallest channel through the curve, the middle one in proportion.
            const float hi = std::max({ R, G, B }), lo = std::min({ R, G, B });
            const float hi2 = tone(hi), lo2 = tone(lo);
            const float k = hi > lo ? (hi2 - lo2) / (hi - lo) : 0.0f;
            R = lo2 + (R - lo) * k;
            G = lo2 + (G - lo) * k;
            B = lo2 + (B - lo) * k;
        }
        r[i] = float(c[0] * R + c[1] * G + c[2] * B);
        g[i] = float(c[3] * R + c[4] * G + c[5] * B);
        b[i] = float(c[6] * R + c[7] * G + c[8] * B);
    }
}

} // namespace ravx
