// Skin softener: smooths fine luminance texture where the colour is a skin tone,
// keeping strong edges (eyes, hair, outlines). Sample colours picked on the canvas
// arrive as "Additional colors"; the built-in skin model decides without them.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

struct Prepared {
    kernels::BlurPlan blur;
    float amount;
};

PreparedEffect prepareSkin(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float longSide = float(std::max(c.canvasSize.width, c.canvasSize.height));
    d->blur = kernels::gaussianPlan(std::clamp(longSide * 0.003f * c.scale, 0.5f, 64.0f));
    d->amount = parameterValue(p, "Amount") / 100.0f;
    return d;
}

int skinMargin(const void* prepared) { return static_cast<const Prepared*>(prepared)->blur.margin; }

void skinKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    PlanarImage& e = context.scratch[0];
    PlanarImage& g = context.scratch[1];
    e.reset(in.rect(), 1);
    luminance(in, e, 0, in.rect());
    for (int y = e.rect().y; y < e.rect().bottom(); ++y) {
        float* __restrict v = e.row(0, y);
        for (int x = 0; x < e.rect().width; ++x)
            v[x] = encode(v[x]);
    }
    g.reset(o, 1);
    blur(d.blur, e, 0, g, 0, context.scratch + 2);
    const float a = d.amount;
    for (int y = o.y; y < o.bottom(); ++y) {
        const float* __restrict c = e.at(0, o.x, y);
        const float* __restrict s = g.row(0, y);
        const float* __restrict ir = in.at(0, o.x, y);
        const float* __restrict ig = in.at(1, o.x, y);
        const float* __restrict ib = in.at(2, o.x, y);
        float* __restrict orr = out.row(0, y);
        float* __restrict og = out.row(1, y);
        float* __restrict ob = out.row(2, y);
        for (int x = 0; x < o.width; ++x) {
            const float R = ir[x], G = ig[x], B = ib[x];
            // Skin: red above green above blue, with moderate saturation.
            const float mx = maxf(R, maxf(G, B));
            const float sat = (R - B) / maxf(mx, 1e-6f);
            const float order = clamp01((R - G) / maxf(mx, 1e-6f) * 8.0f) * clamp01((G - B) / maxf(mx, 1e-6f) * 8.0f);
            const float band = clamp01(sat * 5.0f) * clamp01((0.85f - sat) * 5.0f);
            const float mask = order * band;
            // Small differences are texture and go; large ones are edges and stay.
            const float dv = c[x] - s[x];
            const float t = dv * 12.0f;
            const float keep = t * t / (1 + t * t);
            const float v1 = maxf(0.0f, c[x] - a * mask * dv * (1 - keep));
            const float y0 = c[x] * c[x], y1 = v1 * v1;
            const float ratio = y0 > 1e-8f ? y1 / maxf(y0, 1e-8f) : 1.0f;
            orr[x] = R * ratio;
            og[x] = G * ratio;
            ob[x] = B * ratio;
        }
    }
}

} // namespace

EffectDescriptor declareSkinSoftenerEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXSkinSoftenerEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Additional colors", 0, 1, 0, true, OptionalDataKind::NamedPoints } };
    d.prepare = prepareSkin;
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.margin = skinMargin;
    d.tileKernel = skinKernel;
    return d;
}

} // namespace ravx
