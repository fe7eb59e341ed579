// Skin softener: smooths fine luminance texture where the colour is a skin tone,
// keeping strong edges (eyes, hair, outlines). Which colours are skin: the built-in skin
// model, or, once colours have been picked on the canvas ("Additional colors": pairs of
// "included_color" / "excluded_color" and {"X", "Y"} in canvas pixels), the included
// colours alone, less the excluded ones. Picked colours are read from the effect's input
// seen whole (the global analysis), so every region and scale agrees.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace ravx {

namespace {

using render::PlanarImage;

constexpr char kSamplesParameter[] = "Additional colors";
constexpr char kIncludedColor[] = "included_color";
constexpr char kExcludedColor[] = "excluded_color";
constexpr int kMaxSamples = 16; // of each kind; further picks add nothing the first ones do not

// A sample as the mask compares it: chromaticity of the perceptual colour and its level.
struct Sample {
    float u, v, level;
};

struct Prepared {
    kernels::BlurPlan blur;
    float amount;
    int included = 0, excluded = 0;
    std::array<Sample, kMaxSamples> includedSamples {}, excludedSamples {};
};

Sample sampleOf(float r, float g, float b)
{
    using kernels::encode;
    const float er = encode(r), eg = encode(g), eb = encode(b);
    const float sum = kernels::maxf(er + eg + eb, 1e-6f);
    return { er / sum, eg / sum, sum * (1.0f / 3) };
}

// How much a colour is like a sample: one at the sample's chromaticity, none a little
// beyond; brightness matters far less than hue, as light and shade fall across skin.
inline float likeness(const Sample& s, float u, float v, float level)
{
    const float du = u - s.u, dv = v - s.v, dl = (level - s.level) * 0.15f;
    const float d2 = du * du + dv * dv + dl * dl;
    constexpr float kNear = 0.02f * 0.02f, kFar = 0.055f * 0.055f;
    return 1 - kernels::smoothstep(kNear, kFar, d2);
}

std::shared_ptr<Prepared> makeSkin(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    const float longSide = float(std::max(c.canvasSize.width, c.canvasSize.height));
    d->blur = kernels::gaussianPlan(std::clamp(longSide * 0.003f * c.scale, 0.5f, 64.0f));
    d->amount = parameterValue(p, "Amount") / 100.0f;
    return d;
}

PreparedEffect prepareSkin(const std::vector<EffectParameter>& p, const PrepareContext& c) { return makeSkin(p, c); }

// The picked colours, read around their points in the analysis image (3 × 3 pixels).
PreparedEffect analyseSkin(const std::vector<EffectParameter>& p, const PrepareContext& c, const RGBImageData& whole)
{
    auto d = makeSkin(p, c);
    const EffectParameter* samples = findParameter(p, kSamplesParameter);
    const auto* points = samples ? std::get_if<EffectNamedPoints>(&samples->optionalData()) : nullptr;
    if (!points || whole.width() < 1 || whole.height() < 1)
        return d;
    const render::DomainMapping* m = c.mapping;
    const _Size<int> space = m ? m->cropSize : c.canvasSize;
    if (space.width < 1 || space.height < 1)
        return d;
    const AffineTransform canvasToCrop = m && m->hasCrop ? m->cropToCanvas.inverted() : AffineTransform {};
    for (const auto& [kind, values] : *points) {
        const bool included = kind == kIncludedColor;
        if (!included && kind != kExcludedColor)
            continue;
        const auto x = values.find("X"), y = values.find("Y");
        if (x == values.end() || y == values.end() || !std::isfinite(x->second) || !std::isfinite(y->second))
            continue;
        const _Point<float> q = canvasToCrop.apply({ x->second, y->second });
        if (!(q.x >= 0 && q.y >= 0 && q.x < float(space.width) && q.y < float(space.height)))
            continue; // a point off the picture names no colour
        const int px = std::clamp(int(q.x * float(whole.width()) / float(space.width)), 0, whole.width() - 1);
        const int py = std::clamp(int(q.y * float(whole.height()) / float(space.height)), 0, whole.height() - 1);
        float sum[3] = { 0, 0, 0 };
        int n = 0;
        for (int yy = std::max(0, py - 1); yy <= std::min(whole.height() - 1, py + 1); ++yy)
            for (int xx = std::max(0, px - 1); xx <= std::min(whole.width() - 1, px + 1); ++xx) {
                const auto& pixel = whole.at(xx, yy);
                sum[0] += pixel.r;
                sum[1] += pixel.g;
                sum[2] += pixel.b;
                ++n;
            }
        int& count = included ? d->included : d->excluded;
        if (count < kMaxSamples)
            (included ? d->includedSamples : d->excludedSamples)[size_t(count++)] = sampleOf(sum[0] / float(n), sum[1] / float(n), sum[2] / float(n));
    }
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
            float mask;
            if (d.included == 0) {
                // Skin: red above green above blue, with moderate saturation.
                const float mx = maxf(R, maxf(G, B));
                const float sat = (R - B) / maxf(mx, 1e-6f);
                const float order = clamp01((R - G) / maxf(mx, 1e-6f) * 8.0f) * clamp01((G - B) / maxf(mx, 1e-6f) * 8.0f);
                const float band = clamp01(sat * 5.0f) * clamp01((0.85f - sat) * 5.0f);
                mask = order * band;
            } else {
                const Sample here = sampleOf(R, G, B);
                mask = 0;
                for (int k = 0; k < d.included; ++k)
                    mask = maxf(mask, likeness(d.includedSamples[size_t(k)], here.u, here.v, here.level));
            }
            if (d.excluded > 0) {
                const Sample here = sampleOf(R, G, B);
                float out = 0;
                for (int k = 0; k < d.excluded; ++k)
                    out = maxf(out, likeness(d.excludedSamples[size_t(k)], here.u, here.v, here.level));
                mask *= 1 - out;
            }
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
    // Global for its picked colours; the work itself is a neighbourhood kernel.
    d.kind = EffectKind::Global;
    d.parameters = { { "Amount", 0, 100, 0 }, { kSamplesParameter, 0, 1, 0, true, OptionalDataKind::NamedPoints } };
    d.prepare = prepareSkin;
    d.analyse = analyseSkin;
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.margin = skinMargin;
    d.tileKernel = skinKernel;
    return d;
}

} // namespace ravx
