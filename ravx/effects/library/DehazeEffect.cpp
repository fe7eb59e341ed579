// Dehaze: takes away (or adds) the veil of scattered light. The airlight is the colour
// of the haziest part of the whole image; each pixel's haze is its darkest channel
// relative to that airlight, and the scene colour is recovered by the haze model
// I = J·t + A·(1 − t). Negative amounts lay a veil of the same colour over the image.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ravx {

namespace {

struct Prepared {
    float amount;          // −1 … 1
    float air[3];          // airlight, linear
    float invAir[3];
};

constexpr float kMinTransmission = 0.15f; // below this the recovery would amplify noise
constexpr float kHazeKept = 0.05f;        // a trace of haze keeps depth in the picture

PreparedEffect analyseDehaze(const std::vector<EffectParameter>& p, const PrepareContext&, const RGBImageData& whole)
{
    auto d = std::make_shared<Prepared>();
    d->amount = parameterValue(p, "Amount") / 100.0f;
    // Airlight: the mean colour of the 0.5 % of pixels whose darkest channel is brightest.
    std::vector<float> dark(whole.pixelCount());
    for (size_t i = 0; i < dark.size(); ++i) {
        const auto& px = whole.data()[i];
        dark[i] = std::min({ px.r, px.g, px.b });
    }
    float air[3] = { 1, 1, 1 };
    if (!dark.empty()) {
        std::vector<float> sorted = dark;
        const size_t top = std::max<size_t>(1, sorted.size() / 200);
        std::nth_element(sorted.begin(), sorted.end() - ptrdiff_t(top), sorted.end());
        const float threshold = *(sorted.end() - ptrdiff_t(top));
        double sum[3] = { 0, 0, 0 };
        size_t n = 0;
        for (size_t i = 0; i < dark.size(); ++i)
            if (dark[i] >= threshold) {
                const auto& px = whole.data()[i];
                sum[0] += px.r;
                sum[1] += px.g;
                sum[2] += px.b;
                ++n;
            }
        for (int c = 0; c < 3; ++c)
            air[c] = float(sum[c] / double(n));
    }
    for (int c = 0; c < 3; ++c) {
        d->air[c] = std::max(air[c], 0.05f);
        d->invAir[c] = 1.0f / d->air[c];
    }
    return d;
}

void dehazeKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float ar = d.air[0], ag = d.air[1], ab = d.air[2];
    const float ir = d.invAir[0], ig = d.invAir[1], ib = d.invAir[2];
    if (d.amount >= 0) {
        const float w = d.amount * (1 - kHazeKept);
        for (int i = 0; i < row.n; ++i) {
            const float haze = clamp01(minf(r[i] * ir, minf(g[i] * ig, b[i] * ib)));
            const float t = maxf(1 - w * haze, kMinTransmission);
            const float k = 1 / t;
            r[i] = maxf(0.0f, (r[i] - ar) * k + ar);
            g[i] = maxf(0.0f, (g[i] - ag) * k + ag);
            b[i] = maxf(0.0f, (b[i] - ab) * k + ab);
        }
    } else {
        // Adding haze: more where the scene is already hazy, some everywhere.
        const float w = -d.amount * 0.8f;
        for (int i = 0; i < row.n; ++i) {
            const float haze = clamp01(minf(r[i] * ir, minf(g[i] * ig, b[i] * ib)));
            const float veil = w * (0.5f + 0.5f * haze);
            r[i] += (ar - r[i]) * veil;
            g[i] += (ag - g[i]) * veil;
            b[i] += (ab - b[i]) * veil;
        }
    }
}

} // namespace

EffectDescriptor declareDehazeEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXDehazeEffect";
    d.kind = EffectKind::Global;
    d.parameters = { { "Amount", -100, 100, 0 } };
    d.analyse = analyseDehaze;
    // Without statistics (a lone kernel run) the airlight is white.
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext& c) -> PreparedEffect {
        return analyseDehaze(p, c, RGBImageData(_Size<int> { 1, 1 }, PixelRGB<float> { 1, 1, 1 }));
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = dehazeKernel;
    return d;
}

} // namespace ravx
