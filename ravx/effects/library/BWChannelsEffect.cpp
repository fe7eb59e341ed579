// Black-and-white channel mixer: a grey from luminance, brightened or darkened by how
// much of each of six hues the pixel holds (red, yellow, green, cyan, blue, magenta).
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

const char* const kChannels[6] = { "Red", "Yellow", "Green", "Cyan", "Blue", "Magenta" };

struct Prepared {
    float cosine[6], sine[6], gain[6];
};

void bwChannelsKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        const float R = r[i], G = g[i], B = b[i];
        const float y = kLumR * R + kLumG * G + kLumB * B;
        // Opponent axes: hue is the direction of (ca, cb), saturation its length against the brightest channel.
        const float ca = R - 0.5f * (G + B);
        const float cb = 0.8660254f * (G - B);
        const float len = __builtin_sqrtf(ca * ca + cb * cb);
        const float inv = 1.0f / maxf(len, 1e-8f);
        const float sat = clamp01(len / maxf(maxf(R, maxf(G, B)), 1e-8f));
        float sum = 1e-6f, weighted = 0;
        for (int k = 0; k < 6; ++k) {
            // 1 at the hue's centre, falling to 0 at its neighbours 60° away.
            const float c = (ca * d.cosine[k] + cb * d.sine[k]) * inv;
            const float w = maxf(0.0f, (c - 0.5f) * 2.0f);
            sum += w;
            weighted += w * d.gain[k];
        }
        const float grey = maxf(0.0f, y * (1 + sat * weighted / sum));
        r[i] = grey;
        g[i] = grey;
        b[i] = grey;
    }
}

} // namespace

EffectDescriptor declareBWChannelsEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXBWChannelsEffect";
    d.kind = EffectKind::Point;
    for (const char* name : kChannels)
        d.parameters.push_back({ name, -100, 100, 0 });
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        for (int k = 0; k < 6; ++k) {
            const float angle = float(k) * 3.14159265f / 3.0f;
            d->cosine[k] = std::cos(angle);
            d->sine[k] = std::sin(angle);
            d->gain[k] = parameterValue(p, kChannels[k]) / 100.0f * 1.5f;
        }
        return d;
    };
    // Converting to grey changes every coloured pixel, whatever the mix.
    d.isIdentity = [](const std::vector<EffectParameter>&) { return false; };
    d.pointKernel = bwChannelsKernel;
    return d;
}

} // namespace ravx
