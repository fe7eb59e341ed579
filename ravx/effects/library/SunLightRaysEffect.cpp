// Sun rays: warm light streaming from a sun at (X, Y), fractions of the image with (0, 0)
// at the lower left (it may sit off the image, −0.5 … 1.5). Rays are an angular pattern
// of whole-number frequencies (so it closes around the sun), fading with distance; the
// light is screened onto the image so highlights do not blow out.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"
#include "ravx/effects/library/PositionSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float amount, x, y, length;
    float frequency[3], phase[3];
    float colour[3];
};

void sunKernel(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const RowPositions p = rowPositions(row, context, false);
    const _Size<float> size = positionSpaceSize(context, false);
    const float sx = d.x * size.width, sy = (1 - d.y) * size.height;
    const float inv = 1.0f / (d.length * std::sqrt(size.width * size.width + size.height * size.height));
    for (int i = 0; i < row.n; ++i) {
        const float dx = (p.x0 + p.dx * float(i) - sx) * inv, dy = (p.y0 + p.dy * float(i) - sy) * inv;
        const float r2 = dx * dx + dy * dy;
        const float angle = std::atan2(dy, dx);
        float rays = 0.5f * std::sin(d.frequency[0] * angle + d.phase[0]) + 0.3f * std::sin(d.frequency[1] * angle + d.phase[1])
            + 0.2f * std::sin(d.frequency[2] * angle + d.phase[2]);
        rays = 0.5f + 0.5f * rays;
        rays = rays * rays * rays;
        // A soft core at the sun, rays beyond it, both fading with distance.
        const float light = d.amount * (0.6f / (1 + 40 * r2) + (0.25f + 0.75f * rays) / (1 + 4 * r2) * minf(1.0f, 8 * r2 + 0.2f));
        float* planes[3] = { row.r, row.g, row.b };
        for (int c = 0; c < 3; ++c) {
            const float v = planes[c][i];
            planes[c][i] = v + light * d.colour[c] * (1 - clamp01(v));
        }
    }
}

} // namespace

EffectDescriptor declareSunLightRaysEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXSunLightRaysEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 },  { "X", -0.5f, 1.5f, 0.5f }, { "Y", -0.5f, 1.5f, 0.75f },
                     { "Length", 1, 100, 50 }, { "Rays", 0, 100, 50 },     { "Warmth", 0, 100, 50 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        d->amount = parameterValue(p, "Amount") / 100.0f;
        d->x = parameterValue(p, "X", 0.5f);
        d->y = parameterValue(p, "Y", 0.75f);
        d->length = parameterValue(p, "Length", 50) / 100.0f;
        const float rays = parameterValue(p, "Rays", 50) / 100.0f;
        const float base = std::round(6 + rays * 30);
        d->frequency[0] = base;
        d->frequency[1] = std::round(base * 1.7f + 3);
        d->frequency[2] = std::round(base * 3.1f + 1);
        d->phase[0] = 0.3f;
        d->phase[1] = 1.9f;
        d->phase[2] = 4.1f;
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
