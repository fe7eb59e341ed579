// Lens correction: the lens profile's corrections (distortion and vignetting with
// "AutoLensCorrectionOn", transverse chromatic aberration with "ChromaticAberrationOn")
// when the lens database knows the lens of the document's image, then the manual values:
// radial distortion (positive straightens barrel distortion), lateral chromatic aberration
// (red and blue scaled about the centre) and vignetting (positive brightens the corners,
// the midpoint moves the falloff outwards). Without a profile the manual values alone
// apply. The optical centre is the canvas centre.
#include "ravx/core/Image.h"
#include "ravx/core/ImageMetadata.h"
#include "ravx/effects/EffectParametersContext.h"
#include "ravx/effects/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/metadata/LensCorrectionGrid.h"
#include "ravx/metadata/LensProfile.h"
#include "ravx/metadata/QuorbeckExifData.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace ravx {

namespace {

using render::PlanarImage;

struct Prepared {
    float k;          // distortion: source radius = r · (1 + k r²), r relative to the half diagonal
    float scaleRed, scaleBlue;
    float vignette;
    float vignetteExponent; // falloff r^e; the midpoint's default gives r²
    float halfDiagonal; // canvas pixels
    std::shared_ptr<const LensCorrectionGrid> profile; // null: manual values only
    int margin;
};

// The grid of the last profile correction asked for: every preview of the same image
// asks for the same one, and making it costs a few milliseconds.
std::shared_ptr<const LensCorrectionGrid> profileGrid(const std::shared_ptr<const LensProfile>& profile,
                                                      const _Size<int>& size, float focal, float aperture,
                                                      int corrections)
{
    struct Key {
        const LensProfile* profile;
        _Size<int> size;
        float focal, aperture;
        int corrections;
        bool operator==(const Key&) const = default;
    };
    static std::mutex mutex;
    static Key lastKey {};
    static std::shared_ptr<const LensProfile> lastProfile; // keeps lastKey.profile alive
    static std::shared_ptr<const LensCorrectionGrid> lastGrid;
    const Key key { profile.get(), size, focal, aperture, corrections };
    {
        std::lock_guard lock(mutex);
        if (lastProfile && key == lastKey)
            return lastGrid;
    }
    auto grid = profile->correctionGrid(size, focal, aperture, corrections);
    std::lock_guard lock(mutex);
    lastKey = key;
    lastProfile = profile;
    lastGrid = grid;
    return grid;
}

std::shared_ptr<const LensCorrectionGrid> profileFor(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    int corrections = 0;
    if (parameterValue(p, "AutoLensCorrectionOn") > 0)
        corrections |= LensProfile::CorrectDistortion | LensProfile::CorrectVignetting;
    if (parameterValue(p, "ChromaticAberrationOn") > 0)
        corrections |= LensProfile::CorrectChromaticAberration;
    if (!corrections || !c.parameters || !c.parameters->image())
        return nullptr;
    const auto exif = c.parameters->image()->metadata().exif();
    if (!exif || !exif->lensProfile)
        return nullptr;
    return profileGrid(exif->lensProfile, c.canvasSize, exif->focalLength, exif->fNumber, corrections);
}

PreparedEffect prepareLens(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    d->k = -parameterValue(p, "Distortion") / 100.0f * 0.15f;
    d->scaleRed = 1.0f + parameterValue(p, "ChromaticAberrationRed") / 100.0f * 0.003f;
    d->scaleBlue = 1.0f + parameterValue(p, "ChromaticAberrationBlue") / 100.0f * 0.003f;
    d->vignette = parameterValue(p, "Vignette") / 100.0f;
    d->vignetteExponent = 2.0f * std::exp2((parameterValue(p, "Vignette Midpoint", 50) - 50.0f) / 25.0f);
    const float w = float(c.canvasSize.width), h = float(c.canvasSize.height);
    d->halfDiagonal = 0.5f * std::sqrt(w * w + h * h);
    d->profile = profileFor(p, c);
    const float reach = d->halfDiagonal
            * (std::fabs(d->k) + std::max(std::fabs(d->scaleRed - 1), std::fabs(d->scaleBlue - 1)) * (1 + std::fabs(d->k)))
        + (d->profile ? d->profile->maxDisplacement() : 0.0f);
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
    // Geometry is worked out on the uncropped canvas, where the lens's centre and the
    // profile's grid live, and brought back into crop space to sample.
    const AffineTransform toCrop = m.hasCrop ? m.cropToCanvas.inverted() : AffineTransform {};
    const _Point<float> centre { 0.5f * float(m.canvasSize.width), 0.5f * float(m.canvasSize.height) };
    const float inv = 1.0f / std::max(1.0f, d.halfDiagonal);
    const LensCorrectionGrid* grid = d.profile.get();
    const _Rect<int> o = out.rect();
    for (int y = o.y; y < o.bottom(); ++y) {
        float* orr = out.row(0, y);
        float* og = out.row(1, y);
        float* ob = out.row(2, y);
        for (int x = 0; x < o.width; ++x) {
            const _Point<float> p = m.canvasPoint(float(o.x + x), float(y));
            const float dx = p.x - centre.x, dy = p.y - centre.y;
            const float r2 = (dx * dx + dy * dy) * inv * inv;
            const float f = 1.0f + d.k * r2;
            // After the manual distortion, where the lens put this point.
            const _Point<float> q { centre.x + dx * f, centre.y + dy * f };
            LensCorrectionGrid::Node n { q.x, q.y, q.x, q.y, q.x, q.y, 1.0f };
            if (grid)
                n = grid->at(q.x, q.y);
            const _Point<float> sources[3] = { { n.rx, n.ry }, { n.gx, n.gy }, { n.bx, n.by } };
            const float scales[3] = { d.scaleRed, 1.0f, d.scaleBlue };
            float v[3];
            for (int c = 0; c < 3; ++c) {
                const _Point<float> canvas { centre.x + (sources[c].x - centre.x) * scales[c],
                                             centre.y + (sources[c].y - centre.y) * scales[c] };
                const _Point<float> s = m.domainOfCropPoint(m.hasCrop ? toCrop.apply(canvas) : canvas);
                v[c] = sampleBilinear(in, c, s.x - 0.5f, s.y - 0.5f);
            }
            const float gain = d.vignette == 0.0f
                ? n.gain
                : n.gain * (1.0f + d.vignette * std::pow(r2, 0.5f * d.vignetteExponent));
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
    // Stored states match parameters by position: new ones go at the end.
    d.parameters = {
        { "Distortion", -100, 100, 0 },
        { "ChromaticAberrationRed", -100, 100, 0 },
        { "ChromaticAberrationBlue", -100, 100, 0 },
        { "Vignette", -100, 100, 0 },
        { "Vignette Midpoint", 0, 100, 50 },
        { "AutoLensCorrectionOn", 0, 1, 0 },
        { "ChromaticAberrationOn", 0, 1, 0 },
    };
    d.prepare = prepareLens;
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        // The midpoint only shapes a vignette; on its own it changes nothing.
        return std::all_of(p.begin(), p.end(), [](const EffectParameter& q) {
            return q.name() == "Vignette Midpoint" || q.value() == q.defaultValue();
        });
    };
    d.margin = lensMargin;
    d.tileKernel = lensKernel;
    return d;
}

} // namespace ravx
