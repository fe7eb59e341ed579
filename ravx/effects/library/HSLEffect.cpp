// HSL: hue, saturation and luminance per colour band. Eight bands around the hue
// circle; a pixel takes the values of its two neighbouring band centres, blended by
// its hue, so that neighbouring colours move together and no hue edge appears.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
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

// Per hue step (one degree) the rotation (cosine, sine), chroma gain and luminance gain,
// side by side so that one load reads a step.
struct Prepared {
    static constexpr int kSteps = 360;
    alignas(16) std::array<std::array<float, 4>, kSteps + 2> steps {};
};

// In chunks of a fixed length: the arithmetic before and after the table reads runs as
// loops the compiler vectorises.
inline __attribute__((always_inline)) void hslKernelRows(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    constexpr int kChunk = 256;
    constexpr float kInvSqrt3 = 0.577350269f;
    constexpr float kStepsPerRadian = float(Prepared::kSteps) / 6.28318531f;
    alignas(64) float er[kChunk], eg[kChunk], eb[kChunk], f[kChunk];
    alignas(64) float cs[kChunk], sn[kChunk], gain[kChunk], lum[kChunk];
    alignas(64) int k[kChunk];
    for (int start = 0; start < row.n; start += kChunk) {
        const int n = std::min(kChunk, row.n - start);
        float* __restrict r = row.r + start;
        float* __restrict g = row.g + start;
        float* __restrict b = row.b + start;
        std::copy(r, r + n, er);
        std::copy(g, g + n, eg);
        std::copy(b, b + n, eb);
        std::fill(er + n, er + kChunk, 0.0f);
        std::fill(eg + n, eg + kChunk, 0.0f);
        std::fill(eb + n, eb + kChunk, 0.0f);
        for (int i = 0; i < kChunk; ++i) {
            er[i] = encode(er[i]);
            eg[i] = encode(eg[i]);
            eb[i] = encode(eb[i]);
            // Hue on the hexagon: red at 0, yellow at 60°, as the panels show it.
            const float ha = er[i] - 0.5f * (eg[i] + eb[i]), hb = 0.866025404f * (eg[i] - eb[i]);
            float pos = atan2Approx(hb, ha) * kStepsPerRadian;
            pos = pos < 0 ? pos + float(Prepared::kSteps) : pos;
            pos = minf(maxf(pos, 0.0f), float(Prepared::kSteps) - 1e-3f);
            k[i] = int(pos);
            f[i] = pos - float(k[i]);
        }
        for (int i = 0; i < kChunk; ++i) {
            const Float4 a = load4(d.steps[size_t(k[i])].data()), b4 = load4(d.steps[size_t(k[i]) + 1].data());
            const Float4 v = a + (b4 - a) * f[i];
            cs[i] = v[0];
            sn[i] = v[1];
            gain[i] = v[2];
            lum[i] = v[3];
        }
        for (int i = 0; i < kChunk; ++i) {
            const float m = (er[i] + eg[i] + eb[i]) * (1.0f / 3);
            const float dr = er[i] - m, dg = eg[i] - m, db = eb[i] - m;
            // Greys have no hue: every change fades in with the pixel's saturation.
            const float mx = maxf(er[i], maxf(eg[i], eb[i])), mn = minf(er[i], minf(eg[i], eb[i]));
            const float sat = clamp01((mx - mn) / maxf(mx, 1e-6f) * 2.0f);
            const float cw = 1 + (cs[i] - 1) * sat, sw = sn[i] * sat, gw = 1 + (gain[i] - 1) * sat;
            // Rotation about the grey axis, then the chroma gain.
            const float xr = (db - dg) * kInvSqrt3, xg = (dr - db) * kInvSqrt3, xb = (dg - dr) * kInvSqrt3;
            const float nr = maxf(0.0f, m + gw * (dr * cw + xr * sw));
            const float ng = maxf(0.0f, m + gw * (dg * cw + xg * sw));
            const float nb = maxf(0.0f, m + gw * (db * cw + xb * sw));
            const float l = 1 + (lum[i] - 1) * sat;
            const float q = l * l;
            er[i] = nr * nr * q;
            eg[i] = ng * ng * q;
            eb[i] = nb * nb * q;
        }
        std::copy(er, er + n, r);
        std::copy(eg, eg + n, g);
        std::copy(eb, eb + n, b);
    }
}

std::string parameterName(const Band& band, const char* what) { return std::string(band.name) + what; }

RAVX_POINT_KERNEL_WITH_AVX2(hslKernel, hslKernelRows)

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
        for (int step = 0; step <= Prepared::kSteps + 1; ++step) {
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
            t->steps[size_t(step)] = { std::cos(shift), std::sin(shift), sat[lo] + (sat[hi] - sat[lo]) * w,
                                       lum[lo] + (lum[hi] - lum[lo]) * w };
        }
        return t;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = hslKernel;
    return d;
}

} // namespace ravx
