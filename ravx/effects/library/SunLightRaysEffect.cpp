// Sun rays: warm light streaming from a sun at (X, Y), percent of the image with (0, 0) at the
// top left, as the on-canvas sun writes them (it may sit off the image, −50 … 150). Rays are an angular pattern
// of whole-number frequencies (so it closes around the sun), tabulated over the angle,
// fading with distance; the light is screened onto the image so highlights do not blow out.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"
#include "ravx/effects/library/PositionSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float amount, x, y, length;
    float colour[3];
    // The ray pattern over the angle around the sun, one full turn, cubed as it is used.
    static constexpr int kSteps = 8192;
    std::array<float, kSteps + 1> rays;
};

inline __attribute__((always_inline)) void sunKernelBody(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const RowPositions p = rowPositions(row, context, false);
    const _Size<float> size = positionSpaceSize(context, false);
    const float sx = d.x * size.width, sy = d.y * size.height;
    const float inv = 1.0f / (d.length * std::sqrt(size.width * size.width + size.height * size.height));
    const float cr = d.colour[0], cg = d.colour[1], cb = d.colour[2];
    // In chunks of a fixed length: the arithmetic runs as loops the compiler vectorises,
    // the pattern reads between them.
    constexpr int kChunk = 256;
    alignas(64) float r2[kChunk], f[kChunk], light[kChunk];
    alignas(64) int k[kChunk];
    for (int start = 0; start < row.n; start += kChunk) {
        const int n = std::min(kChunk, row.n - start);
        const float x0 = p.x0 + p.dx * float(start), y0 = p.y0 + p.dy * float(start);
        for (int i = 0; i < kChunk; ++i) {
            const float dx = (x0 + p.dx * float(i) - sx) * inv, dy = (y0 + p.dy * float(i) - sy) * inv;
            r2[i] = dx * dx + dy * dy;
            float pos = (atan2Approx(dy, dx) + 3.14159265f) * (float(Prepared::kSteps) / 6.28318531f);
            pos = minf(maxf(pos, 0.0f), float(Prepared::kSteps) - 1e-3f);
            k[i] = int(pos);
            f[i] = pos - float(k[i]);
        }
        for (int i = 0; i < kChunk; ++i)
            light[i] = d.rays[size_t(k[i])] + (d.rays[size_t(k[i]) + 1] - d.rays[size_t(k[i])]) * f[i];
        for (int i = 0; i < kChunk; ++i) {
            const float q = r2[i];
            // A soft core at the sun, rays beyond it, both fading with distance.
            light[i] = d.amount * (0.6f / (1 + 40 * q) + (0.25f + 0.75f * light[i]) / (1 + 4 * q) * minf(1.0f, 8 * q + 0.2f));
        }
        float* __restrict r = row.r + start;
        float* __restrict g = row.g + start;
        float* __restrict b = row.b + start;
        for (int i = 0; i < n; ++i) {
            r[i] += light[i] * cr * (1 - clamp01(r[i]));
            g[i] += light[i] * cg * (1 - clamp01(g[i]));
            b[i] += light[i] * cb * (1 - clamp01(b[i]));
        }
    }
}

RAVX_POINT_KERNEL_WITH_AVX2(sunKernel, sunKernelBody)

} // namespace

EffectDescriptor declareSunLightRaysEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXSunLightRaysEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 },  { "X", -50, 150, 50 },   { "Y", -50, 150, 25 },
                     { "Length", 1, 100, 50 }, { "Rays", 0, 100, 50 },     { "Warmth", 0, 100, 50 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        d->amount = parameterValue(p, "Amount") / 100.0f;
        d->x = parameterValue(p, "X", 50) / 100.0f;
        d->y = parameterValue(p, "Y", 25) / 100.0f;
        d->length = parameterValue(p, "Length", 50) / 100.0f;
        const float rays = parameterValue(p, "Rays", 50) / 100.0f;
        const float base = std::round(6 + rays * 30);
        const float frequency[3] = { base, std::round(base * 1.7f + 3), std::round(base * 3.1f + 1) };
        const float phase[3] = { 0.3f, 1.9f, 4.1f };
        for (int i = 0; i <= Prepared::kSteps; ++i) {
            const float angle = float(i) * (6.28318531f / float(Prepared::kSteps)) - 3.14159265f;
            float v = 0.5f * std::sin(frequency[0] * angle + phase[0]) + 0.3f * std::sin(frequency[1] * angle + phase[1])
                + 0.2f * std::sin(frequency[2] * angle + phase[2]);
            v = 0.5f + 0.5f * v;
            d->rays[size_t(i)] = v * v * v;
        }
        const auto tint = kernels::unitLuminanceTint(42, parameterValue(p, "Warmth", 50) / 100.0f * 0.7f);
        for (int c = 0; c < 3; ++c)
            d->colour[c] = tint[size_t(c)];
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.pointKernel = sunKernel;
    return d;
}

} // namespace ravx
