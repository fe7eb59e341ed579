// Colour balance: shifts the colour of shadows, mid-tones and highlights apart, each
// along the three opponent axes (cyan–red, magenta–green, yellow–blue). The tonal
// ranges are Bernstein weights of the perceptual luminance, which sum to one, so a
// shift given to all three ranges moves every tone alike. With PreserveLuminosity on
// (the default) each pixel keeps its luminance.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <memory>
#include <string>

namespace ravx {

namespace {

constexpr float kMaxShift = 0.12f; // encoded units at ±100

struct Prepared {
    float shadows[3], midtones[3], highlights[3];
    bool preserve;
};

inline __attribute__((always_inline)) void balanceKernelRows(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float sr = d.shadows[0], sg = d.shadows[1], sb = d.shadows[2];
    const float mr = d.midtones[0], mg = d.midtones[1], mb = d.midtones[2];
    const float hr = d.highlights[0], hg = d.highlights[1], hb = d.highlights[2];
    const float keep = d.preserve ? 1.0f : 0.0f;
    for (int i = 0; i < row.n; ++i) {
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        const float l = clamp01(encode(y));
        const float ws = (1 - l) * (1 - l), wh = l * l, wm = 2 * l * (1 - l);
        const float nr = maxf(0.0f, encode(r[i]) + ws * sr + wm * mr + wh * hr);
        const float ng = maxf(0.0f, encode(g[i]) + ws * sg + wm * mg + wh * hg);
        const float nb = maxf(0.0f, encode(b[i]) + ws * sb + wm * mb + wh * hb);
        float R = nr * nr, G = ng * ng, B = nb * nb;
        const float y1 = kLumR * R + kLumG * G + kLumB * B;
        const float q = 1 + keep * (y / maxf(y1, 1e-8f) - 1);
        r[i] = R * q;
        g[i] = G * q;
        b[i] = B * q;
    }
}

// Opponent-axis sliders to channel offsets: cyan–red moves red against green and
// blue, and so on; each axis is balanced so that it alone shifts no luminance first-order.
void axesToChannels(float cyanRed, float magentaGreen, float yellowBlue, float out[3])
{
    out[0] = kMaxShift * (cyanRed - 0.5f * magentaGreen - 0.5f * yellowBlue);
    out[1] = kMaxShift * (magentaGreen - 0.5f * cyanRed - 0.5f * yellowBlue);
    out[2] = kMaxShift * (yellowBlue - 0.5f * cyanRed - 0.5f * magentaGreen);
}

RAVX_POINT_KERNEL_WITH_AVX2(balanceKernel, balanceKernelRows)

} // namespace

EffectDescriptor declareColorBalanceEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXColorBalanceEffect";
    d.kind = EffectKind::Point;
    for (const char* range : { "Shadows", "Midtones", "Highlights" })
        for (const char* axis : { "CyanRed", "MagentaGreen", "YellowBlue" })
            d.parameters.push_back({ std::string(range) + axis, -100, 100, 0 });
    d.parameters.push_back({ "PreserveLuminosity", 0, 1, 1 });
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        auto axes = [&](const std::string& range, float out[3]) {
            axesToChannels(parameterValue(p, range + "CyanRed") / 100.0f, parameterValue(p, range + "MagentaGreen") / 100.0f,
                           parameterValue(p, range + "YellowBlue") / 100.0f, out);
        };
        axes("Shadows", d->shadows);
        axes("Midtones", d->midtones);
        axes("Highlights", d->highlights);
        d->preserve = parameterValue(p, "PreserveLuminosity", 1) >= 0.5f;
        return d;
    };
    // The luminosity switch alone changes nothing.
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        for (const auto& q : p)
            if (q.name() != "PreserveLuminosity" && q.value() != 0)
                return false;
        return true;
    };
    d.pointKernel = balanceKernel;
    return d;
}

} // namespace ravx
