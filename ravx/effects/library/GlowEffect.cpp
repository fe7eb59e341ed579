// Glow: the bright parts of the image, blurred wide and added back, so that light
// spills softly over its surroundings. Threshold chooses how bright a tone must be
// to glow; the glow keeps the colour of the light it comes from.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

// Adds a blurred copy of an image's bright tones back onto it. Preparation turns the sliders into
// a blur plan, a gain and a threshold, held in one shared block that the margin callback and the
// tile kernel later read through an untyped pointer, so both must cast to this same type. The
// kernel weights the input by luminance into one scratch image, blurs that into a second and adds
// the result to the source.
struct Prepared {
    kernels::BlurPlan blur;
    float amount;
    float threshold; // encoded luminance where the glow is half on
};

constexpr float kKnee = 0.15f; // half width of the soft threshold, encoded

PreparedEffect prepareGlow(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float longSide = float(std::max(c.canvasSize.width, c.canvasSize.height));
    const float reach = 0.002f + 0.03f * parameterValue(p, "Radius", 50) / 100.0f;
    // The radius follows the canvas's long side: 4000 pixels at Radius 50 and scale 1 give 4000 *
    // 0.017 = 68.
    d->blur = kernels::gaussianPlan(std::clamp(longSide * reach * c.scale, 0.5f, 256.0f));
    d->amount = parameterValue(p, "Amount") / 100.0f;
    d->threshold = parameterValue(p, "Threshold", 60) / 100.0f;
    return d;
}

int glowMargin(const void* prepared) { return static_cast<const Prepared*>(prepared)->blur.margin; }

void glowKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    PlanarImage& bright = context.scratch[0];
    PlanarImage& glow = context.scratch[1];
    // Covers the whole input rectangle, not just the output, because the blur reads beyond the
    // output's edges.
    bright.reset(in.rect(), 3);
    const float lo = d.threshold - kKnee, hi = d.threshold + kKnee;
    for (int y = in.rect().y; y < in.rect().bottom(); ++y) {
        const float* __restrict ir = in.row(0, y);
        const float* __restrict ig = in.row(1, y);
        const float* __restrict ib = in.row(2, y);
        float* __restrict br = bright.row(0, y);
        float* __restrict bg = bright.row(1, y);
        float* __restrict bb = bright.row(2, y);
        for (int x = 0; x < in.rect().width; ++x) {
            const float e = encode(kLumR * ir[x] + kLumG * ig[x] + kLumB * ib[x]);
            // Threshold 60 fades the weight in from 0.45 to 0.75. One weight for all three
            // channels keeps their ratios.
            const float w = smoothstep(lo, hi, e);
            // Negative channels are cut to zero so the blur cannot spread them as darkening.
            br[x] = maxf(0.0f, ir[x]) * w;
            bg[x] = maxf(0.0f, ig[x]) * w;
            bb[x] = maxf(0.0f, ib[x]) * w;
        }
    }
    glow.reset(o, 3);
    // Scratch 0 and 1 are in use here, so the blur's own working images start at 2.
    for (int c = 0; c < 3; ++c)
        blur(d.blur, bright, c, glow, c, context.scratch + 2);
    const float a = d.amount;
    for (int c = 0; c < 3; ++c)
        for (int y = o.y; y < o.bottom(); ++y) {
            const float* __restrict s = in.at(c, o.x, y);
            const float* __restrict gl = glow.row(c, y);
            float* __restrict dst = out.row(c, y);
            // The sum has no upper limit, so results may exceed 1.
            for (int x = 0; x < o.width; ++x)
                dst[x] = s[x] + a * gl[x];
        }
}

} // namespace

EffectDescriptor declareGlowEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXGlowEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Radius", 0, 100, 50 }, { "Threshold", 0, 100, 60 } };
    d.prepare = prepareGlow;
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.margin = glowMargin;
    d.tileKernel = glowKernel;
    return d;
}

} // namespace ravx
