// Lens correction: the lens profile's corrections (distortion and vignetting with
// "AutoLensCorrectionOn", transverse chromatic aberration with "ChromaticAberrationOn")
// when the lens database knows the lens of the document's image, then the manual values:
// radial distortion (positive straightens barrel distortion), lateral chromatic aberration
// (red and blue scaled about the centre) and vignetting (positive brightens the corners,
// the midpoint moves the falloff outwards). Without a profile the manual values alone
// apply. The optical centre is the canvas centre. "DefringeOn" takes purple and green
// fringes off strong edges. The transform group (keystone, rotation, aspect, scale,
// offset; PictureTransform) then places the corrected picture on the canvas. All of it is
// one inverse map per output pixel and one cubic resampling, so the picture is never
// resampled twice; what falls off the picture is black.
#include "ravx/core/Image.h"
#include "ravx/core/ImageMetadata.h"
#include "ravx/effects/EffectParametersContext.h"
#include "ravx/render/KernelSupport.h"
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/Defringe.h"
#include "ravx/effects/library/PictureTransform.h"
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
    PictureTransform transform; // the transform group, applied after the lens corrections
    int defringeRadius;         // 0: no defringe; render pixels
    render::DomainMapping mapping; // of the render prepared for
    AffineTransform canvasToCrop;
    int supersample = 1; // n × n samples per output pixel where the map shrinks the picture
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

render::DomainMapping fallbackMapping(const PrepareContext& c)
{
    render::DomainMapping m;
    m.scale = c.scale > 0 ? c.scale : 1.0f;
    m.canvasSize = c.canvasSize;
    m.cropSize = c.canvasSize;
    m.domain = { 0, 0, int(std::ceil(float(c.canvasSize.width) * m.scale)),
                 int(std::ceil(float(c.canvasSize.height) * m.scale)) };
    return m;
}

int supersampleFor(const Prepared& d);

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
    d->transform = PictureTransform::fromParameters(p, c.canvasSize);
    d->mapping = c.mapping ? *c.mapping : fallbackMapping(c);
    d->defringeRadius = parameterValue(p, "DefringeOn") > 0 ? Defringe::radiusFor(d->mapping.scale) : 0;
    d->canvasToCrop = d->mapping.hasCrop ? d->mapping.cropToCanvas.inverted() : AffineTransform {};
    d->supersample = supersampleFor(*d);
    return d;
}

// Where shown canvas point `p` finds its red, green and blue (canvas pixels), the radius²
// of its picture point for the vignette, and false when no picture point lands there.
// Geometry is worked out on the uncropped canvas, where the lens's centre and the
// profile's grid live. The transform group comes last in the picture's making, so it is
// undone first: the lens corrections then see the picture as the lens made it.
inline bool sourcesOf(const Prepared& d, _Point<float> p, _Point<float> (&sources)[3], float& gain)
{
    if (!d.transform.isIdentity() && !d.transform.toPicture(p, p))
        return false;
    const _Point<float> centre { 0.5f * float(d.mapping.canvasSize.width), 0.5f * float(d.mapping.canvasSize.height) };
    const float inv = 1.0f / std::max(1.0f, d.halfDiagonal);
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    const float r2 = (dx * dx + dy * dy) * inv * inv;
    const float f = 1.0f + d.k * r2;
    // After the manual distortion, where the lens put this point.
    const _Point<float> q { centre.x + dx * f, centre.y + dy * f };
    LensCorrectionGrid::Node n { q.x, q.y, q.x, q.y, q.x, q.y, 1.0f };
    if (d.profile)
        n = d.profile->at(q.x, q.y);
    const _Point<float> at[3] = { { n.rx, n.ry }, { n.gx, n.gy }, { n.bx, n.by } };
    const float scales[3] = { d.scaleRed, 1.0f, d.scaleBlue };
    for (int c = 0; c < 3; ++c)
        sources[c] = { centre.x + (at[c].x - centre.x) * scales[c], centre.y + (at[c].y - centre.y) * scales[c] };
    gain = d.vignette == 0.0f ? n.gain : n.gain * (1.0f + d.vignette * std::pow(r2, 0.5f * d.vignetteExponent));
    return std::isfinite(sources[0].x + sources[0].y + sources[1].x + sources[1].y + sources[2].x + sources[2].y);
}

// Render-pixel position (pixel centres at integers) of canvas point `p`.
inline _Point<float> renderPosition(const Prepared& d, const _Point<float>& p)
{
    const _Point<float> s = d.mapping.domainOfCropPoint(d.mapping.hasCrop ? d.canvasToCrop.apply(p) : p);
    return { s.x - 0.5f, s.y - 0.5f };
}

// How much of a render pixel about canvas point `p` lies on the picture: off it the warp
// shows black, with an edge one render pixel soft.
inline float pictureCoverage(const Prepared& d, const _Point<float>& p)
{
    const float w = float(d.mapping.canvasSize.width), h = float(d.mapping.canvasSize.height);
    const float s = d.mapping.scale;
    const float cx = kernels::clamp01(std::min(p.x, w - p.x) * s + 0.5f);
    const float cy = kernels::clamp01(std::min(p.y, h - p.y) * s + 0.5f);
    return cx * cy;
}

// Catmull-Rom taps around a position, clamped to the image (its edge repeats).
struct CubicTaps {
    int x[4], y[4];
    float wx[4], wy[4];
};

inline void cubicWeights(float t, float (&w)[4])
{
    w[0] = ((-0.5f * t + 1.0f) * t - 0.5f) * t;
    w[1] = (1.5f * t - 2.5f) * t * t + 1.0f;
    w[2] = ((-1.5f * t + 2.0f) * t + 0.5f) * t;
    w[3] = (0.5f * t - 0.5f) * t * t;
}

inline void cubicTaps(const _Rect<int>& r, _Point<float> s, CubicTaps& t)
{
    s.x = std::clamp(s.x, float(r.x), float(r.right() - 1));
    s.y = std::clamp(s.y, float(r.y), float(r.bottom() - 1));
    const int x0 = int(std::floor(s.x)), y0 = int(std::floor(s.y));
    cubicWeights(s.x - float(x0), t.wx);
    cubicWeights(s.y - float(y0), t.wy);
    for (int k = 0; k < 4; ++k) {
        t.x[k] = std::clamp(x0 - 1 + k, r.x, r.right() - 1) - r.x;
        t.y[k] = std::clamp(y0 - 1 + k, r.y, r.bottom() - 1);
    }
}

// Cubic value, held within the four nearest pixels so that edges do not ring.
inline float cubicSample(const PlanarImage& img, int c, const CubicTaps& t)
{
    float v = 0, lo = 1e30f, hi = -1e30f;
    for (int j = 0; j < 4; ++j) {
        const float* row = img.row(c, t.y[j]);
        const float h = t.wx[0] * row[t.x[0]] + t.wx[1] * row[t.x[1]] + t.wx[2] * row[t.x[2]] + t.wx[3] * row[t.x[3]];
        v += t.wy[j] * h;
        if (j == 1 || j == 2) {
            lo = kernels::minf(lo, kernels::minf(row[t.x[1]], row[t.x[2]]));
            hi = kernels::maxf(hi, kernels::maxf(row[t.x[1]], row[t.x[2]]));
        }
    }
    return kernels::minf(kernels::maxf(v, lo), hi);
}

// The filtered value of output position (u, v) (render pixels), false off the picture.
inline bool shade(const Prepared& d, const PlanarImage& source, const _Rect<int>& r, float u, float v, float (&out)[3])
{
    _Point<float> sources[3];
    float gain = 1;
    if (r.isEmpty() || !sourcesOf(d, d.mapping.canvasPoint(u, v), sources, gain))
        return false;
    const float cover = pictureCoverage(d, sources[1]);
    CubicTaps taps;
    cubicTaps(r, renderPosition(d, sources[1]), taps);
    out[1] = cubicSample(source, 1, taps);
    for (const int c : { 0, 2 }) {
        if (sources[c].x != sources[1].x || sources[c].y != sources[1].y) {
            CubicTaps own;
            cubicTaps(r, renderPosition(d, sources[c]), own);
            out[c] = cubicSample(source, c, own);
        } else {
            out[c] = cubicSample(source, c, taps);
        }
    }
    gain *= cover;
    for (float& value : out)
        value *= gain;
    return true;
}

void lensKernel(const void* prepared, const PlanarImage& in, PlanarImage& out, const KernelContext& context)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    const _Rect<int> o = out.rect();
    // Fringes are taken out where the lens made them, before the one resampling.
    const PlanarImage* source = &in;
    if (d.defringeRadius > 0 && context.scratch && !in.isEmpty()) {
        Defringe::apply(in, context.scratch[2], d.defringeRadius, context.scratch);
        source = &context.scratch[2];
    }
    const _Rect<int> r = source->rect();
    const int n = d.supersample;
    const float step = 1.0f / float(n), first = 0.5f * step - 0.5f, share = step * step;
    for (int y = o.y; y < o.bottom(); ++y) {
        float* orr = out.row(0, y);
        float* og = out.row(1, y);
        float* ob = out.row(2, y);
        for (int x = 0; x < o.width; ++x) {
            float v[3] = { 0, 0, 0 };
            if (n == 1) {
                shade(d, *source, r, float(o.x + x), float(y), v);
            } else {
                // A box of n × n cubic samples over the output pixel: a strong shrink reads
                // every source pixel it covers instead of a few, so fine detail averages out.
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) {
                        float sample[3];
                        if (shade(d, *source, r, float(o.x + x) + first + float(i) * step,
                                  float(y) + first + float(j) * step, sample))
                            for (int c = 0; c < 3; ++c)
                                v[c] += sample[c] * share;
                    }
            }
            orr[x] = v[0];
            og[x] = v[1];
            ob[x] = v[2];
        }
    }
}

// How many source pixels an output pixel spans at most (render pixels per render pixel),
// from the map's local stretch on a coarse grid over the part of the canvas it shows.
float largestShrink(const Prepared& d)
{
    const float w = float(d.mapping.canvasSize.width), h = float(d.mapping.canvasSize.height);
    constexpr int kGrid = 12;
    float worst = 1;
    for (int j = 0; j <= kGrid; ++j)
        for (int i = 0; i <= kGrid; ++i) {
            const _Point<float> p { w * float(i) / kGrid, h * float(j) / kGrid };
            _Point<float> at[3], right[3], down[3];
            float gain;
            if (!sourcesOf(d, p, at, gain) || !sourcesOf(d, { p.x + 1, p.y }, right, gain)
                || !sourcesOf(d, { p.x, p.y + 1 }, down, gain))
                continue;
            // Only where the picture is shown: past its edges the result is black anyway.
            if (at[1].x < 0 || at[1].y < 0 || at[1].x > w || at[1].y > h)
                continue;
            const float sx = std::hypot(right[1].x - at[1].x, right[1].y - at[1].y);
            const float sy = std::hypot(down[1].x - at[1].x, down[1].y - at[1].y);
            worst = std::max({ worst, sx, sy });
        }
    return worst;
}

// Up to 4 × 4 samples where the map shrinks the picture by more than a quarter; one otherwise
// (the lens corrections alone never shrink that much).
int supersampleFor(const Prepared& d)
{
    if (d.transform.isIdentity() && std::fabs(d.k) < 0.1f)
        return 1;
    return std::clamp(int(std::ceil(largestShrink(d) - 0.25f)), 1, 4);
}

// The render pixels the output pixels of `rect` read, from their sources on a grid at most
// `step` apart (the maps are smooth, so a few pixels of slack cover what lies between).
_Rect<int> lensInputRect(const void* prepared, const _Rect<int>& rect, int step)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    if (rect.isEmpty())
        return {};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    const int nx = std::max(1, (rect.width - 1 + step - 1) / step), ny = std::max(1, (rect.height - 1 + step - 1) / step);
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float u = float(rect.x) + float(rect.width - 1) * float(i) / float(nx);
            const float v = float(rect.y) + float(rect.height - 1) * float(j) / float(ny);
            _Point<float> sources[3];
            float gain;
            if (!sourcesOf(d, d.mapping.canvasPoint(u, v), sources, gain))
                continue;
            for (const auto& s : sources) {
                const _Point<float> p = renderPosition(d, s);
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
        }
    if (x0 > x1)
        return { rect.x, rect.y, 1, 1 }; // nothing of the picture lands here
    // Two taps of the cubic each side, slack between grid points, the defringe's reach; kept
    // near the domain, beyond which pixels repeat its edge anyway.
    // Each side is kept so that the rectangle still meets the domain: its edge pixels are
    // what every position beyond it reads.
    const float pad = 4.0f + float(d.defringeRadius);
    const _Rect<int>& dom = d.mapping.domain;
    const int l = int(std::floor(std::clamp(x0 - pad, float(dom.x) - pad, float(dom.right() - 1))));
    const int t = int(std::floor(std::clamp(y0 - pad, float(dom.y) - pad, float(dom.bottom() - 1))));
    const int rr = int(std::ceil(std::clamp(x1 + pad, float(dom.x + 1), float(dom.right()) + pad))) + 1;
    const int b = int(std::ceil(std::clamp(y1 + pad, float(dom.y + 1), float(dom.bottom()) + pad))) + 1;
    return { l, t, std::max(1, rr - l), std::max(1, b - t) };
}

_Rect<int> lensReads(const void* prepared, const _Rect<int>& rect) { return lensInputRect(prepared, rect, 16); }

// The output pixels whose sources lie in `changed`: cells of the domain whose reads meet it.
_Rect<int> lensReach(const void* prepared, const _Rect<int>& changed)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    if (changed.isEmpty())
        return {};
    constexpr int cell = 16;
    const _Rect<int>& dom = d.mapping.domain;
    _Rect<int> reach {};
    for (int y = dom.y; y < dom.bottom(); y += cell)
        for (int x = dom.x; x < dom.right(); x += cell) {
            const _Rect<int> c = render::intersect({ x, y, cell, cell }, dom);
            if (!render::intersect(lensInputRect(prepared, c, cell), changed).isEmpty())
                reach = render::unite(reach, c);
        }
    return reach;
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
        { "DefringeOn", 0, 1, 0 },
        { "Vertical", -100, 100, 0 },
        { "Horizontal", -100, 100, 0 },
        { "Rotate", -180, 180, 0 },
        { "Aspect", -100, 100, 0 },
        { "Scale", 50, 200, 100 },
        { "OffsetX", -100, 100, 0 },
        { "OffsetY", -100, 100, 0 },
    };
    d.prepare = prepareLens;
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        // The midpoint only shapes a vignette; on its own it changes nothing.
        return std::all_of(p.begin(), p.end(), [](const EffectParameter& q) {
            return q.name() == "Vignette Midpoint" || q.value() == q.defaultValue();
        });
    };
    d.inputRect = lensReads;
    d.reachedRect = lensReach;
    d.tileKernel = lensKernel;
    return d;
}

} // namespace ravx
