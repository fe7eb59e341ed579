// Lens correction with manual values: radial distortion (positive straightens barrel
// distortion), lateral chromatic aberration (red and blue scaled about the centre) and
// vignetting (positive brightens the corners). The optical centre is the canvas centre.
#include "ravx/effects/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

using render::PlanarImage;

struct Prepared {
    float k;          // distortion: source radius = r · (1 + k r²), r relative to the half diagonal
    float scaleRed, scaleBlue;
    float vignette;
    float halfDiagonal; // canvas pixels
    int margin;
};

PreparedEffect prepareLens(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    d->k = -parameterValue(p, "Distortion") / 100.0f * 0.15f;
    d->scaleRed = 1.0f + parameterValue(p, "ChromaticAberrationRed") / 100.0f * 0.003f;
    d->scaleBlue = 1.0f + parameterValue(p, "ChromaticAberrationBlue") / 100.0f * 0.003f;
    d->vignette = parameterValue(p, "Vignetting") / 100.0f;
    const float w = float(c.canvasSize.width), h = float(c.canvasSize.height);
    d->halfDiagonal = 0.5f * std::sqrt(w * w + h * h);
    const float reach = d->halfDiagonal
        * (std::fabs(d->k) + std::max(std::fabs(d->scaleRed - 1), std::fabs(d->scaleBlue - 1)) * (1 + std::fabs(d->k)));
    d->margin = int(std::ceil(reach * c.scale)) + 2;
    return d;
}

int lensMargin(const void* prepared) { return static_cast<const Prepared*>(prepared)->margin; }

inline float sampleBilinear(const PlanarImage& img, int c, float x, float y)
{
    const _Rect<int> r = img.rect();
    x = std::clamp(x, float(r.x), float(r.right() - 1));
    y = std::clamp(y, float(r.y), float(r.bottom() - 1));
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const int x1 = std::min(x0 + 1, r.right() - 1), y1 = std::min(y0 + 1, r.bottom() - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const float a = *img.at(c, x0, y0), b = *img.at(c, x1, y0), cc = *img.at(c, x0, y1), dd = *img.at(c, x1, y1);
    return (a + (b - a) * fx) + ((cc + (dd - cc) * fx) - (a + (b - a) * fx)) * fy;
}

void lensKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    const render::DomainMapping& m = *context.mapping;
    // Work in crop space: the optical centre is the canvas centre brought into it.
    const AffineTransform toCrop = m.hasCrop ? m.cropToCanvas.inverted() : AffineTransform {};
    const _Point<float> centre = toCrop.apply({ 0.5f * float(m.canvasSize.width), 0.5f * float(m.canvasSize.height) });
    const float inv = 1.0f / std::max(1.0f, d.halfDiagonal);
    const _Rect<int> o = out.rect();
    for (int y = o.y; y < o.bottom(); ++y) {
        float* orr = out.row(0, y);
        float* og = out.row(1, y);
        float* ob = out.row(2, y);
        for (int x = 0; x < o.width; ++x) {
            const _Point<float> p = m.cropPoint(float(o.x + x), float(y));
            const float dx = p.x - centre.x, dy = p.y - centre.y;
            const float r2 = (dx * dx + dy * dy) * inv * inv;
            const float f = 1.0f + d.k * r2;
            const float scales[3] = { f * d.scaleRed, f, f * d.scaleBlue };
            float v[3];
            for (int c = 0; c < 3; ++c) {
                const _Point<float> s = m.domainOfCropPoint({ centre.x + dx * scales[c], centre.y + dy * scales[c] });
                v[c] = sampleBilinear(in, c, s.x - 0.5f, s.y - 0.5f);
            }
            const float gain = 1.0f + d.vignette * r2;
            orr[x] = v[0] * gain;
            og[x] = v[1] * gain;
            ob[x] = v[2] * gain;
        }
    }
}

} // namespace

EffectDescriptor declareLensCorrectionEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXLensCorrectionEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = {
        { "Distortion", -100, 100, 0 },
        { "ChromaticAberrationRed", -100, 100, 0 },
        { "ChromaticAberrationBlue", -100, 100, 0 },
        { "Vignetting", -100, 100, 0 },
    };
    d.prepare = prepareLens;
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return std::all_of(p.begin(), p.end(), [](const EffectParameter& q) { return q.value() == 0; });
    };
    d.margin = lensMargin;
    d.tileKernel = lensKernel;
    return d;
}

} // namespace ravx
