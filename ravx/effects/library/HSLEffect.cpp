// HSL: hue, saturation and luminance per colour band. Eight bands around the hue
// circle; a pixel takes the values of its two neighbouring band centres, blended by
// its hue, so that neighbouring colours move together and no hue edge appears.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace ravx {

namespace {

struct Band {
    const char* name;
    float centre; // degrees: 0 red, 60 yellow, 120 green, 180 aqua, 240 blue, 300 magenta
};
constexpr std::array<Band, 8> kBands { { { "Red", 0 }, { "Orange", 30 }, { "Yellow", 60 }, { "Green", 120 },
                                         { "Aqua", 180 }, { "Blue", 240 }, { "Purple", 270 }, { "Magenta", 300 } } };

constexpr float kMaxHueShift = 30;   // degrees at ±100
constexpr float kMaxLuminance = 0.5f; // encoded luminance gain at ±100

// Per hue step (one degree) the rotation, chroma gain and luminance gain.
struct Prepared {
    static constexpr int kSteps = 360;
    std::array<float, kSteps + 1> cosine {}, sine {}, chroma {}, luminance {};
};

float atanApprox(float y, float x)
{
    // atan2 to about 0.01°, in branch-free form so that the loop vectorises.
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float mx = kernels::maxf(ax, ay), mn = kernels::minf(ax, ay);
    const float a = mn / kernels::maxf(mx, 1e-20f);
    const float s = a * a;
    float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
    r = ay > ax ? 1.57079637f - r : r;
    r = x < 0 ? 3.14159274f - r : r;
    return y < 0 ? -r : r;
}

void hslKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    constexpr float kInvSqrt3 = 0.577350269f;
    constexpr float kStepsPerRadian = float(Prepared::kSteps) / 6.28318531f;
    for (int i = 0; i < row.n; ++i) {
        const float er = encode(r[i]), eg = encode(g[i]), eb = encode(b[i]);
        const float m = (er + eg + eb) * (1.0f / 3);
        const float dr = er - m, dg = eg - m, db = eb - m;
        // Hue on the hexagon: red at 0, yellow at 60°, as the panels show it.
        const float ha = er - 0.5f * (eg + eb), hb = 0.866025404f * (eg - eb);
        float pos = atanApprox(hb, ha) * kStepsPerRadian;
        pos = pos < 0 ? pos + float(Prepared::kSteps) : pos;
        pos = minf(pos, float(Prepared::kSteps) - 1e-3f);
        const int k = int(pos);
        const float f = pos - float(k);
        const float c = d.cosine[size_t(k)] + (d.cosine[size_t(k) + 1] - d.cosine[size_t(k)]) * f;
        const float s = d.sine[size_t(k)] + (d.sine[size_t(k) + 1] - d.sine[size_t(k)]) * f;
        const float gain = d.chroma[size_t(k)] + (d.chroma[size_t(k) + 1] - d.chroma[size_t(k)]) * f;
        const float lum = d.luminance[size_t(k)] + (d.luminance[size_t(k) + 1] - d.luminance[size_t(k)]) * f;
        // Greys have no hue: every change fades in with the pixel's saturation.
        const float mx = maxf(er, maxf(eg, eb)), mn = minf(er, minf(eg, eb));
        const float sat = clamp01((mx - mn) / maxf(mx, 1e-6f) * 2.0f);
        const float cw = 1 + (c - 1) * sat, sw = s * sat, gw = 1 + (gain - 1) * sat;
        // Rotation about the grey axis, then the chroma gain.
        const float xr = (db - dg) * kInvSqrt3, xg = (dr - db) * kInvSqrt3, xb = (dg - dr) * kInvSqrt3;
        const float nr = maxf(0.0f, m + gw * (dr * cw + xr * sw));
        const float ng = maxf(0.0f, m + gw * (dg * cw + xg * sw));
        const float nb = maxf(0.0f, m + gw * (db * cw + xb * sw));
        const float l = 1 + (lum - 1) * sat;
        const float q = l * l;
        r[i] = nr * nr * q;
        g[i] = ng * ng * q;
        b[i] = nb * nb * q;
    }
}

std::string parameterName(const Band& band, const char* what) { return std::string(band.name) + what; }

} // namespace

EffectDescriptor declareHSLEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXHSLEffect";
    d.kind = EffectKind::Point;
    for (const char* what : { "Hue", "Saturation", "Luminance" })
        for (const auto& band : kBands)
            d.parameters.push_back({ parameterName(band, what), -100, 100, 0 });
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        std::array<float, kBands.size()> hue {}, sat {}, lum {};
        for (size_t i = 0; i < kBands.size(); ++i) {
            hue[i] = parameterValue(p, parameterName(kBands[i], "Hue")) / 100.0f * kMaxHueShift;
            sat[i] = 1 + parameterValue(p, parameterName(kBands[i], "Saturation")) / 100.0f;
            lum[i] = 1 + parameterValue(p, parameterName(kBands[i], "Luminance")) / 100.0f * kMaxLuminance;
        }
        auto t = std::make_shared<Prepared>();
        for (int step = 0; step <= Prepared::kSteps; ++step) {
            const float h = float(step % Prepared::kSteps);
            // The two band centres around h, going round the circle.
            size_t lo = kBands.size() - 1;
            for (size_t i = 0; i < kBands.size(); ++i)
                if (kBands[i].centre <= h)
                    lo = i;
            const size_t hi = (lo + 1) % kBands.size();
            const float a = kBands[lo].centre, span = std::fmod(kBands[hi].centre - a + 360.0f, 360.0f);
            const float w = kernels::smoothstep(0.0f, 1.0f, std::fmod(h - a + 360.0f, 360.0f) / span);
            const float shift = (hue[lo] + (hue[hi] - hue[lo]) * w) * 3.14159265f / 180.0f;
            t->cosine[size_t(step)] = std::cos(shift);
            t->sine[size_t(step)] = std::sin(shift);
            t->chroma[size_t(step)] = sat[lo] + (sat[hi] - sat[lo]) * w;
            t->luminance[size_t(step)] = lum[lo] + (lum[hi] - lum[lo]) * w;
        }
        return t;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = hslKernel;
    return d;
}

} // namespace ravx
