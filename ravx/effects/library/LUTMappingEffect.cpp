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
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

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

struct Prepared {
    std::shared_ptr<const LutFile> lut;
    float amount, zoom, contrast, saturation;
};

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
    return d;
}

void lutKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    if (!prepared)
        return; // no file, or one that could not be read: the image stays as it is
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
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
