// Channel mixer: each output channel a weighted sum of the three input channels, in
// linear light. Monochrome turns the red row into the one grey output.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <memory>
#include <string>

namespace ravx {

namespace {

struct Prepared {
    float m[3][3];
};

void mixerKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float m00 = d.m[0][0], m01 = d.m[0][1], m02 = d.m[0][2];
    const float m10 = d.m[1][0], m11 = d.m[1][1], m12 = d.m[1][2];
    const float m20 = d.m[2][0], m21 = d.m[2][1], m22 = d.m[2][2];
    for (int i = 0; i < row.n; ++i) {
        // All three inputs are copied first because the rows are overwritten in place; otherwise
        // green would be mixed from the new red.
        const float R = r[i], G = g[i], B = b[i];
        // Weights go down to -2, so a sum can fall below 0 and is cut there. There is no upper
        // limit: a white pixel with a row at 200, 200, 200 comes out at 6.
        r[i] = kernels::maxf(0.0f, m00 * R + m01 * G + m02 * B);
        g[i] = kernels::maxf(0.0f, m10 * R + m11 * G + m12 * B);
        b[i] = kernels::maxf(0.0f, m20 * R + m21 * G + m22 * B);
    }
}

const char* const kChannels[3] = { "Red", "Green", "Blue" };

} // namespace

EffectDescriptor declareChannelMixerEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXChannelMixerEffect";
    d.kind = EffectKind::Point;
    // Builds names such as "RedFromGreen", output first. The defaults put 100 on the diagonal and
    // 0 elsewhere, so each channel passes through.
    for (int out = 0; out < 3; ++out)
        for (int in = 0; in < 3; ++in)
            d.parameters.push_back({ std::string(kChannels[out]) + "From" + kChannels[in], -200, 200, out == in ? 100.0f : 0.0f });
    d.parameters.push_back({ "Monochrome", 0, 1, 0 });
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const bool mono = parameterValue(p, "Monochrome") >= 0.5f;
        for (int out = 0; out < 3; ++out)
            for (int in = 0; in < 3; ++in) {
                // In monochrome all three outputs use the red row, which makes them equal; the
                // green and blue rows are ignored. The fallback below compares against row, not
                // out, so it too describes the red row.
                const int row = mono ? 0 : out;
                d->m[out][in] = parameterValue(p, std::string(kChannels[row]) + "From" + kChannels[in], row == in ? 100.0f : 0.0f) / 100.0f;
            }
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = mixerKernel;
    return d;
}

} // namespace ravx
