// Fog: a veil of bright, scattering air. The image is softened (fog scatters detail),
// its contrast drawn towards the fog's own light level, and the darks lifted most, as
// distant dark objects disappear first in fog.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

struct Prepared {
    kernels::BlurPlan blur;
    float amount;
    float fog[3]; // linear colour of the fog
};

PreparedEffect prepareFog(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float longSide = float(std::max(c.canvasSize.width, c.canvasSize.height));
    d->blur = kernels::gaussianPlan(std::clamp(longSide * 0.004f * c.scale, 0.5f, 128.0f));
    d->amount = parameterValue(p, "Amount") / 100.0f;
    const float level = kernels::decode(0.35f + 0.6f * parameterValue(p, "Brightness", 75) / 100.0f);
    // Warmth tints the fog from cool blue-grey to a warm morning haze, at the same luminance.
    const float warmth = parameterValue(p, "Warmth") / 100.0f;
    const auto tint = kernels::unitLuminanceTint(warmth >= 0 ? 35.0f : 215.0f, std::abs(warmth) * 0.3f);
    for (int i = 0; i < 3; ++i)
        d->fog[i] = level * tint[size_t(i)];
    return d;
}

int fogMargin(const void* prepared) { return static_cast<const Prepared*>(prepared)->blur.margin; }

void fogKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    PlanarImage& soft = context.scratch[0];
    soft.reset(o, 3);
    for (int c = 0; c < 3; ++c)
        blur(d.blur, in, c, soft, c, context.scratch + 1);
    PlanarImage& lum = context.scratch[4];
    lum.reset(o, 1);
    luminance(in, lum, 0, o);
    const float a = d.amount;
    for (int c = 0; c < 3; ++c) {
        const float f = d.fog[c];
        for (int y = o.y; y < o.bottom(); ++y) {
            const float* __restrict s = in.at(c, o.x, y);
            const float* __restrict sb = soft.row(c, y);
            const float* __restrict l = lum.row(0, y);
            float* __restrict dst = out.row(c, y);
            for (int x = 0; x < o.width; ++x) {
                const float scattered = s[x] + (sb[x] - s[x]) * (0.6f * a);
                // Denser over the darks: the veil hides what sends little light.
                const float density = a * (0.55f + 0.35f * (1 - clamp01(encode(l[x]))));
                dst[x] = scattered + (f - scattered) * density;
            }
        }
    }
}

} // namespace

EffectDescriptor declareFogEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXFogEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Brightness", 0, 100, 75 }, { "Warmth", -100, 100, 0 } };
    d.prepare = prepareFog;
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.margin = fogMargin;
    d.tileKernel = fogKernel;
    return d;
}

} // namespace ravx
