// Develop: white balance, exposure, tone (contrast, highlights, shadows, whites,
// blacks), vibrance and saturation, in one point-wise pass. The RAW form adds the
// camera profile ("Texture", an empty path meaning the built-in "Zevrane Default").
#include "ravx/render/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/color/CameraProfileCache.h"
#include "ravx/color/WhiteBalance.h"
#include "ravx/core/Image.h"
#include "ravx/effects/EffectParametersContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

constexpr int kLutSize = 1024;
constexpr float kLutMax = 2.0f; // encoded domain: linear values up to 4

struct Prepared {
    float gain[3];
    std::shared_ptr<const CameraProfileTransform> profile; // none for the built-in one
    float saturation, vibrance;
    bool tone;
    std::array<float, kLutSize + 2> ratio; // tone curve as output/input over encoded luminance
};

std::vector<ParameterSpec> developParameters()
{
    return {
        { "Exposure", -5, 5, 0 },      { "Contrast", -100, 100, 0 }, { "Highlights", -100, 100, 0 },
        { "Shadows", -100, 100, 0 },   { "Whites", -100, 100, 0 },   { "Blacks", -100, 100, 0 },
        { "Temperature", -100, 100, 0 }, { "Tint", -100, 100, 0 },   { "Vibrance", -100, 100, 0 },
        { "Saturation", -100, 100, 0 },
    };
}

float smooth(float t) { return t * t * (3 - 2 * t); }

// The tone curve on encoded values (0 black, 1 white), built from the five sliders.
float toneCurve(float e, float contrast, float highlights, float shadows, float whites, float blacks)
{
    const float mid = std::sqrt(0.18f);
    // Blacks and whites move the ends of the range.
    const float lo = -blacks * 0.1f, hi = 1.0f - whites * 0.15f;
    float v = (e - lo) / std::max(0.05f, hi - lo);
    // Contrast: an S-curve about mid grey that keeps its slope bounded.
    if (contrast != 0) {
        const float k = contrast * 0.8f;
        const float d = v - mid;
        v = mid + d * (1 + k) / (1 + k * std::fabs(d) / (v >= mid ? (1.5f - mid) : mid));
    }
    // Shadows lift (or deepen) the lower half, highlights the upper, with smooth weights.
    const float s = std::clamp(1.0f - v / 0.6f, 0.0f, 1.0f);
    v += shadows * 0.25f * smooth(s) * std::max(0.0f, v) ;
    const float h = std::clamp((v - 0.4f) / 0.8f, 0.0f, 1.0f);
    v += highlights * 0.25f * smooth(h);
    return v;
}

PreparedEffect prepareDevelop(const std::vector<EffectParameter>& p, const PrepareContext& c, bool raw)
{
    auto d = std::make_shared<Prepared>();
    const float ev = parameterValue(p, "Exposure");
    const float temperature = parameterValue(p, "Temperature") / 100.0f;
    const float tint = parameterValue(p, "Tint") / 100.0f;
    const float expo = std::exp2(ev);
    // Warmer raises red and lowers blue; positive tint goes towards magenta.
    d->gain[0] = expo * std::exp2(0.5f * temperature + 0.15f * tint);
    d->gain[1] = expo * std::exp2(-0.3f * tint);
    d->gain[2] = expo * std::exp2(-0.5f * temperature + 0.15f * tint);
    d->saturation = 1 + parameterValue(p, "Saturation") / 100.0f;
    d->vibrance = parameterValue(p, "Vibrance") / 100.0f;
    if (raw) {
        // Profiles calibrated for two lights are mixed for the light the RAW was shot in.
        const EffectParameter* profile = findParameter(p, "Texture");
        const double kelvin = c.parameters && c.parameters->image()
            ? whitebalance::referenceBalance(c.parameters->image()->metadata()).temperature
            : whitebalance::kDefaultTemperature;
        if (profile)
            d->profile = CameraProfileCache::instance().transform(profile->optionalText(), kelvin);
    }
    const float contrast = parameterValue(p, "Contrast") / 100.0f, highlights = parameterValue(p, "Highlights") / 100.0f;
    const float shadows = parameterValue(p, "Shadows") / 100.0f, whites = parameterValue(p, "Whites") / 100.0f;
    const float blacks = parameterValue(p, "Blacks") / 100.0f;
    d->tone = contrast != 0 || highlights != 0 || shadows != 0 || whites != 0 || blacks != 0;
    for (int i = 0; i < kLutSize + 2; ++i) {
        const float e = float(i) * kLutMax / kLutSize;
        const float out = toneCurve(e, contrast, highlights, shadows, whites, blacks);
        const float y = kernels::decode(e);
        const float yOut = out > 0 ? kernels::decode(out) : 0.0f;
        d->ratio[size_t(i)] = y > 1e-6f ? yOut / y : (i == 0 ? (kLutMax / kLutSize > 0 ? 1.0f : 1.0f) : 1.0f);
    }
    // The ratio at black follows its neighbour so near-black pixels do not jump.
    d->ratio[0] = d->ratio[1];
    return d;
}

void developKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const int n = row.n;
    if (d.profile)
        d.profile->apply(r, g, b, n);
    const float g0 = d.gain[0], g1 = d.gain[1], g2 = d.gain[2];
    for (int i = 0; i < n; ++i) {
        r[i] *= g0;
        g[i] *= g1;
        b[i] *= g2;
    }
    if (d.tone) {
        const float scale = kLutSize / kLutMax;
        const float* lut = d.ratio.data();
        for (int i = 0; i < n; ++i) {
            const float y = kernels::kLumR * r[i] + kernels::kLumG * g[i] + kernels::kLumB * b[i];
            float pos = kernels::encode(y) * scale;
            pos = pos > float(kLutSize) ? float(kLutSize) : pos;
            const int k = int(pos);
            const float f = pos - float(k);
            const float ratio = lut[k] + (lut[k + 1] - lut[k]) * f;
            r[i] *= ratio;
            g[i] *= ratio;
            b[i] *= ratio;
        }
    }
    if (d.saturation != 1.0f || d.vibrance != 0.0f) {
        const float sat = d.saturation, vib = d.vibrance;
        for (int i = 0; i < n; ++i) {
            const float y = kernels::kLumR * r[i] + kernels::kLumG * g[i] + kernels::kLumB * b[i];
            const float mx = kernels::maxf(r[i], kernels::maxf(g[i], b[i]));
            const float mn = kernels::minf(r[i], kernels::minf(g[i], b[i]));
            // Vibrance acts most on the least saturated colours.
            const float chroma = mx > 1e-6f ? kernels::clamp01((mx - mn) / mx) : 0.0f;
            const float k = kernels::maxf(0.0f, sat * (1 + vib * (1 - chroma)));
            r[i] = y + (r[i] - y) * k;
            g[i] = y + (g[i] - y) * k;
            b[i] = y + (b[i] - y) * k;
        }
    }
}

bool developIsIdentity(const std::vector<EffectParameter>& p, bool raw)
{
    for (const auto& q : p) {
        if (q.name() == "Texture") {
            if (raw && CameraProfileCache::instance().transform(q.optionalText(), whitebalance::kDefaultTemperature))
                return false;
            continue;
        }
        if (q.value() != 0)
            return false;
    }
    return true;
}

EffectDescriptor declareDevelop(bool raw)
{
    EffectDescriptor d;
    d.identifier = raw ? "RAVXRawDevelopCommonEffectID" : "RAVXDevelopCommonEffectID";
    d.version = 1;
    d.kind = EffectKind::Point;
    d.parameters = developParameters();
    if (raw)
        d.parameters.push_back({ "Texture", 0, 1, 0, true, OptionalDataKind::ProfilePath });
    d.prepare = [raw](const std::vector<EffectParameter>& p, const PrepareContext& c) { return prepareDevelop(p, c, raw); };
    d.isIdentity = [raw](const std::vector<EffectParameter>& p) { return developIsIdentity(p, raw); };
    d.pointKernel = developKernel;
    return d;
}

} // namespace

EffectDescriptor declareDevelopCommonEffect() { return declareDevelop(false); }
EffectDescriptor declareRawDevelopCommonEffect() { return declareDevelop(true); }

} // namespace ravx
