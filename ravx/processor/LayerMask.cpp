/*
 * Keeps a mask as a canvas-sized float raster and renders parts of it at the regions and sizes
 * asked for. A shape being dragged can stay live: it is held as a formula and applied to each
 * sample on top of the raster, and is drawn into the raster only when full-size pixels are needed.
 * Feather and density go into a second image, the effective mask, which replaces the raster as the
 * pyramid's source while a setting is active. Changes to pixels pass through rasterChanged and
 * changes to a live shape through shapeChanged; both advance the generation, log the area touched
 * and refresh the cached working and preview masks there.
 */
#include "ravx/processor/LayerMask.h"

#include "ravx/render/KernelSupport.h"
#include "ravx/render/ParallelFor.h"
#include "ravx/render/PlanarImage.h"
#include "ravx/render/Sampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ravx {

using render::PlanarImage;

// Fits the crop, or the canvas without one, into 500 x 500, enlarging small pictures too: 4000 x
// 3000 gives k = 0.125 and 500 x 375. The lower bound of 1 keeps a very long, thin picture from
// rounding to zero rows or columns.
_Size<int> maskPreviewSize(const ImageTransformSettings& s)
{
    const bool crop = !(s.crop == CropDescriptionNone);
    const float w = float(crop ? s.crop.rect.width : s.canvasSize.width);
    const float h = float(crop ? s.crop.rect.height : s.canvasSize.height);
    if (w <= 0 || h <= 0)
        return {};
    const float k = std::min(500.0f / w, 500.0f / h);
    return { std::max(1, int(std::lround(w * k))), std::max(1, int(std::lround(h * k))) };
}

namespace {

// Ids start at 1, which leaves 0 free to mean no mask. The counter is atomic, so masks made on
// different threads still get different ids.
uint64_t newMaskId()
{
    static std::atomic<uint64_t> last { 0 };
    return ++last;
}

} // namespace

LayerMask::LayerMask(std::shared_ptr<MaskImage> raster) : m_raster(std::move(raster)), m_id(newMaskId()) { }

// The copy shares raster and effective pixels until one side writes. It takes the generation but
// gets its own id, so that later changes to the two masks cannot be confused. The change log,
// pyramid, cached masks and shape run are left behind, so the copy answers changedSince for older
// generations with nothing.
LayerMask::LayerMask(const LayerMask& o)
    : m_raster(o.m_raster), m_setting(o.m_setting), m_effective(o.m_effective), m_live(o.m_live),
      m_generation(o.m_generation), m_id(newMaskId()), m_empty(o.m_empty)
{
}

// A missing rectangle records that the whole mask may have changed. Only the latest 32 entries are
// kept, and changedSince detects when the ones it needs have gone.
void LayerMask::changed(std::optional<_Rect<int>> rect)
{
    ++m_generation;
    m_changes.emplace_back(m_generation, rect);
    if (m_changes.size() > 32)
        m_changes.erase(m_changes.begin());
}

std::optional<_Rect<int>> LayerMask::changedSince(uint64_t generation) const
{
    if (generation == m_generation)
        return RectZero;
    // The log must reach back to the first change after `generation`. With entries 9 to 40 held, 8
    // can be answered, but 7 cannot, because change 8 is lost.
    if (generation > m_generation || m_changes.empty() || m_changes.front().first > generation + 1)
        return std::nullopt;
    _Rect<int> area {};
    for (const auto& change : m_changes) {
        if (change.first <= generation)
            continue;
        if (!change.second)
            return std::nullopt;
        area = render::unite(area, *change.second);
    }
    return area;
}

std::shared_ptr<const MaskImage> LayerMask::raster()
{
    commitLiveShape();
    return m_raster;
}

// Gives write access without touching pixels that a copy, a caller or the run's base still holds:
// a shared raster is cloned first. Nothing is recorded here, so after writing, rasterChanged must
// be told which area changed.
MaskImage& LayerMask::mutableRaster()
{
    commitLiveShape();
    // The pyramid's share of the raster does not count: it follows every change.
    const bool pyramidShares = m_pyramid && m_pyramid->source() == std::static_pointer_cast<const FloatImageData>(m_raster);
    if (m_raster.use_count() > (pyramidShares ? 2 : 1)) {
        // The run's base keeps its pyramid: the next live shape samples it again.
        if (m_raster == m_runBase)
            m_runBasePyramid = std::move(m_pyramid);
        m_raster = std::make_shared<MaskImage>(*m_raster);
        m_pyramid.reset();
    }
    return *m_raster;
}

// ---- shapes

void LayerMask::drawShape(const MaskShape& shape, bool live, bool inRun)
{
    // Over the same mask as the shape before it, neither drawn in full, the new shape changes
    // only where the two differ.
    const bool commits = (!inRun || !m_runBase) && m_live;
    // An earlier shape of this run was already drawn into a raster of its own. Going back to the
    // base can then change pixels outside both shapes' difference, so the whole mask is reported.
    const bool reverts = inRun && m_runBase && m_raster != m_runBase;
    const std::optional<MaskShape> before = m_live;
    // What the shape starts from holds every shape drawn before it.
    if (!inRun || !m_runBase)
        commitLiveShape();
    // Holding the base raises its use count, which makes the next commit draw into a new raster
    // and leaves the base intact for the following shape of the run.
    if (inRun && !m_runBase)
        m_runBase = m_raster;
    if (inRun && m_raster != m_runBase) {
        // The run's earlier shape gives way: the raster is the base again.
        m_raster = m_runBase;
        // The base's saved pyramid is taken back only if it was built from this very raster;
        // otherwise currentPyramid makes a new one when needed.
        m_pyramid = m_runBasePyramid && m_runBasePyramid->source() == std::static_pointer_cast<const FloatImageData>(m_raster)
            ? std::move(m_runBasePyramid)
            : nullptr;
        m_runBasePyramid.reset();
        if (!(m_setting == MaskSetting {}))
            rebuildEffective({ 0, 0, m_raster->width(), m_raster->height() });
    }
    m_live = shape;
    // A shape can stay live only with the default setting, because feathering blurs real pixels of
    // the raster. Otherwise it is drawn at once.
    if (live && m_setting == MaskSetting {})
        shapeChanged(commits || reverts ? std::nullopt
                                        : std::optional<_Rect<int>>(shapeChangeRect(before, shape, m_raster->size())));
    else
        commitLiveShape();
}

// Accepts the run's last shape. If it is still live it stays so, and the next shape outside this
// run draws it into the raster before starting.
void LayerMask::endShapeRun()
{
    m_runBase.reset();
    m_runBasePyramid.reset();
}

// Puts back the raster from before the run and drops a live shape, even one without a run. Answers
// whether the mask changed: a drawn shape that left every pixel equal to the base does not count.
bool LayerMask::cancelShapeRun()
{
    bool changed = m_live.has_value();
    m_live.reset();
    if (m_runBase && m_raster != m_runBase) {
        changed |= !(*m_runBase == *m_raster);
        m_raster = m_runBase;
        m_pyramid = m_runBasePyramid && m_runBasePyramid->source() == std::static_pointer_cast<const FloatImageData>(m_raster)
            ? std::move(m_runBasePyramid)
            : nullptr;
        if (!(m_setting == MaskSetting {}))
            rebuildEffective({ 0, 0, m_raster->width(), m_raster->height() });
    }
    endShapeRun();
    if (changed) {
        this->changed(std::nullopt);
        m_empty = -1;
        dropDerived();
    }
    return changed;
}

void LayerMask::commitLiveShape()
{
    if (!m_live)
        return;
    const MaskShape shape = *m_live;
    // Cleared before drawing, so that the refresh in rasterChanged samples the finished raster
    // without the shape being applied a second time.
    m_live.reset();
    const std::shared_ptr<const MaskImage> from = m_raster;
    // Every pixel is drawn from `from`: a raster someone else holds is replaced, not copied.
    const bool pyramidShares = m_pyramid && m_pyramid->source() == std::static_pointer_cast<const FloatImageData>(from);
    // The raster member and `from` are two holders, and the pyramid may be a third; more means
    // that someone else, such as the run's base, needs the old pixels. When there is none, drawing
    // happens in place, which works because each pixel reads only its own old value.
    if (m_raster.use_count() > (pyramidShares ? 3 : 2)) {
        if (m_raster == m_runBase)
            m_runBasePyramid = std::move(m_pyramid);
        m_raster = std::make_shared<MaskImage>(from->size());
        m_pyramid.reset();
    }
    MaskImage& mask = *m_raster;
    const int W = mask.width();
    std::visit(
        [&](const auto& f) {
            ravx::parallelForRows(mask.height(), [&](int ya, int yb) {
                for (int y = ya; y < yb; ++y) {
                    float* row = mask.row(y);
                    const float* source = from->row(y);
                    // Shapes are evaluated at pixel centres, so row 0 is at 0.5.
                    const float cy = float(y) + 0.5f;
                    for (int x = 0; x < W; ++x)
                        row[x] = f(float(x) + 0.5f, cy, source[x]);
                }
            });
        },
        shape);
    rasterChanged({ 0, 0, W, mask.height() });
}

void LayerMask::shapeChanged(std::optional<_Rect<int>> rect)
{
    changed(rect);
    m_empty = -1;
    // The derived masks follow as a paint's do, where the shape changed; one that needs the
    // full-size mask is made again when asked for.
    auto refresh = [&](std::shared_ptr<MaskImage>& image, const ImageTransformSettings& s, _Rect<int>& pending) {
        if (!image)
            return;
        // Level 0 means the cached mask needs full-size pixels, and sampling it would commit the
        // shape at each step of a drag. The image is dropped instead, and its pending area with
        // it, since the remade mask is reported as wholly new.
        const auto mapping = render::makeMapping(s.roi, image->size(), m_raster->size(), s.crop);
        if (render::maskLevelFor(mapping, currentPyramid().maxLevel()) == 0) {
            image.reset();
            pending = RectZero;
            return;
        }
        const _Rect<int> all { 0, 0, image->width(), image->height() };
        const _Rect<int> area = rect ? render::intersect(render::domainRectForCanvasRect(mapping, *rect), all) : all;
        fillFromMapping(*image, mapping, area);
        pending = render::unite(pending, area);
    };
    refresh(m_working, m_workingSettings, m_workingUpdate);
    refresh(m_preview, m_previewSettings, m_previewUpdate);
}

// Rebuilds whenever the effective mask has become another image, which is how replaced rasters and
// settings reach the samples. A live shape is not in the pyramid, so dragging one leaves it valid.
render::MaskPyramid& LayerMask::currentPyramid()
{
    if (!m_pyramid || m_pyramid->source() != effective())
        m_pyramid = std::make_unique<render::MaskPyramid>(effective());
    return *m_pyramid;
}

// Must run before sample, and before its bands start in parallel: it may replace the raster, and
// it requests the pyramid level up front. The level is worked out again after a commit because the
// pyramid may be a new one.
void LayerMask::prepareToSample(const render::DomainMapping& mapping)
{
    if (m_live && render::maskLevelFor(mapping, currentPyramid().maxLevel()) == 0)
        commitLiveShape();
    currentPyramid().level(render::maskLevelFor(mapping, currentPyramid().maxLevel()));
}

// `out` points at the top-left pixel of `area`, not of the whole image, and `stride` counts
// floats. The live shape is evaluated at each output pixel's canvas position, with the sampled
// raster value as its input.
void LayerMask::sample(const render::DomainMapping& mapping, float* out, ptrdiff_t stride, const _Rect<int>& area)
{
    render::sampleMask(*m_pyramid, mapping, out, stride, area);
    if (!m_live)
        return;
    std::visit(
        [&](const auto& f) {
            for (int v = area.y; v < area.bottom(); ++v) {
                float* o = out + ptrdiff_t(v - area.y) * stride;
                for (int i = 0; i < area.width; ++i) {
                    const _Point<float> p = mapping.canvasPoint(float(area.x + i), float(v));
                    o[i] = f(p.x, p.y, o[i]);
                }
            }
        },
        *m_live);
}

void LayerMask::fillFromMapping(MaskImage& image, const render::DomainMapping& mapping, std::optional<_Rect<int>> part)
{
    prepareToSample(mapping);
    const _Rect<int> area = part ? *part : _Rect<int> { 0, 0, image.width(), image.height() };
    if (area.isEmpty())
        return;
    const int h = area.height, bands = std::min(h, 32);
    render::parallelFor(bands, [&](int band) {
        // Integer division makes neighbouring bands meet exactly: 100 rows in 32 bands give 0 to
        // 3, 3 to 6 and so on, up to 96 to 100.
        const int y0 = area.y + h * band / bands, y1 = area.y + h * (band + 1) / bands;
        if (y1 > y0)
            sample(mapping, image.row(y0) + area.x, image.width(), { area.x, y0, area.width, y1 - y0 });
    });
}

// Full feather is a tenth of the shorter side: at 50 on a 4000 x 3000 mask the radius is 150
// pixels, and the blur's sigma is half that, 75.
int LayerMask::featherRadius() const
{
    const int shortSide = std::min(m_raster->width(), m_raster->height());
    return int(std::lround(m_setting.feather / 100.0f * 0.1f * float(shortSide)));
}

// Recomputes the effective mask where a raster change in `rect` can reach, which is the blur's
// margin further out on each side. Pixels beyond that keep their values, so a first build must be
// given the whole raster.
void LayerMask::rebuildEffective(const _Rect<int>& rect)
{
    const _Rect<int> bounds { 0, 0, m_raster->width(), m_raster->height() };
    const float sigma = float(featherRadius()) / 2.0f;
    const kernels::BlurPlan plan = kernels::gaussianPlan(sigma);
    const _Rect<int> target = render::intersect(render::inflate(rect, plan.margin), bounds);
    if (target.isEmpty())
        return;
    // An image held elsewhere is copied before writing; its contents are needed because only the
    // target area is rewritten.
    if (!m_effective || m_effective.use_count() > 1)
        m_effective = m_effective ? std::make_shared<FloatImageData>(*m_effective)
                                  : std::make_shared<FloatImageData>(m_raster->size());
    const float density = std::clamp(m_setting.density / 100.0f, 0.0f, 1.0f);
    const int bandHeight = 128;
    const int bands = (target.height + bandHeight - 1) / bandHeight;
    render::parallelFor(bands, [&](int band) {
        const int y0 = target.y + band * bandHeight;
        const _Rect<int> out { target.x, y0, target.width, std::min(bandHeight, target.bottom() - y0) };
        // Each band reads its own margin of source rows, so bands are independent and show no
        // seams. Outside the raster, the edge pixels are repeated.
        const _Rect<int> in = render::inflate(out, plan.margin);
        PlanarImage source(in, 1), blurred(out, 1);
        PlanarImage scratch[3];
        const _Rect<int> valid = render::intersect(in, bounds);
        for (int y = valid.y; y < valid.bottom(); ++y)
            std::copy(m_raster->row(y) + valid.x, m_raster->row(y) + valid.right(), source.at(0, valid.x, y));
        source.replicateEdges(valid);
        kernels::blur(plan, source, 0, blurred, 0, scratch);
        for (int y = out.y; y < out.bottom(); ++y) {
            const float* b = blurred.row(0, y);
            float* e = m_effective->row(y) + out.x;
            // Density lifts the mask towards 1: at 50 a blurred 0.2 becomes 1 - 0.5 * 0.8 = 0.6,
            // and at 0 the mask is 1 everywhere.
            for (int x = 0; x < out.width; ++x)
                e[x] = 1.0f - density * (1.0f - kernels::clamp01(b[x]));
        }
    });
}

// The known emptiness survives, because isEmpty judges the raster, which a setting does not alter.
void LayerMask::setSetting(const MaskSetting& setting)
{
    if (setting == m_setting)
        return;
    commitLiveShape();
    m_setting = setting;
    if (m_setting == MaskSetting {})
        m_effective.reset();
    else
        rebuildEffective({ 0, 0, m_raster->width(), m_raster->height() });
    m_pyramid.reset();
    dropDerived();
    changed(std::nullopt);
}

// Writes the feathered and thinned result into the raster for good and returns to the default
// setting, so the emptiness has to be found again.
void LayerMask::applySetting()
{
    commitLiveShape();
    if (m_effective) {
        mutableRaster() = MaskImage(*m_effective);
        m_effective.reset();
    }
    m_setting = {};
    m_pyramid.reset();
    dropDerived();
    m_empty = -1;
    changed(std::nullopt);
}

// Leaves out a live shape: callers that need it in the pixels use raster or pyramid, while sample
// adds it by itself.
std::shared_ptr<const FloatImageData> LayerMask::effective()
{
    if (m_effective)
        return m_effective;
    return m_raster;
}

render::MaskPyramid& LayerMask::pyramid()
{
    commitLiveShape();
    return currentPyramid();
}

// Empty means no raster value above 0, whatever the density does to the effective mask. A live
// shape is judged on a grid fitted into 512 x 512, which avoids drawing it at full size during a
// drag.
bool LayerMask::isEmpty()
{
    if (m_live && m_empty < 0) {
        const _Size<int> size = m_raster->size();
        const _Rect<float> whole { 0, 0, float(size.width), float(size.height) };
        const auto mapping
            = render::makeMapping(whole, render::fittedOutputSize(whole, { 512, 512 }), size, CropDescriptionNone);
        prepareToSample(mapping); // a small canvas is drawn in full
        // Preparing may have committed the shape, which resets the emptiness; the raster scan
        // below then gives the answer.
        if (m_live) {
            MaskImage grid(render::fittedOutputSize(whole, { 512, 512 }));
            fillFromMapping(grid, mapping);
            m_empty = std::none_of(grid.data(), grid.data() + grid.pixelCount(), [](float v) { return v > 0.0f; }) ? 1 : 0;
        }
    }
    if (m_empty < 0) {
        const float* v = m_raster->data();
        const size_t n = m_raster->pixelCount();
        std::atomic<bool> any { false };
        // About one chunk per 65536 pixels, at most 64: a million pixels make 15. Chunks look at
        // the shared flag every 4096 pixels and stop early once one of them finds paint.
        const int chunks = int(std::min<size_t>(64, std::max<size_t>(1, n / 65536)));
        render::parallelFor(chunks, [&](int c) {
            const size_t a = n * size_t(c) / size_t(chunks), b = n * size_t(c + 1) / size_t(chunks);
            for (size_t i = a; i < b && !any.load(std::memory_order_relaxed); i += 4096) {
                const size_t e = std::min(b, i + 4096);
                bool found = false;
                for (size_t k = i; k < e; ++k)
                    found |= v[k] > 0.0f;
                if (found)
                    any = true;
            }
        });
        m_empty = any ? 0 : 1;
    }
    return m_empty == 1;
}

// Brings everything derived from the raster up to date after pixels in `rect` were written. The
// order matters: the effective mask first, then the pyramid built on it, then the cached masks
// sampled from that.
void LayerMask::rasterChanged(const _Rect<int>& rect)
{
    const _Rect<int> bounds { 0, 0, m_raster->width(), m_raster->height() };
    const _Rect<int> r = render::intersect(rect, bounds);
    if (r.isEmpty())
        return;
    // A small change settles the emptiness by itself when it holds paint, or when the mask was
    // empty and the change left it blank: no scan of the whole raster on the next question.
    const int wasEmpty = m_empty;
    m_empty = -1;
    // Only changes of up to a sixteenth of the mask are looked at, 750,000 pixels of 4000 x 3000.
    if (!m_live && int64_t(r.width) * r.height * 16 <= int64_t(bounds.width) * bounds.height) {
        bool painted = false;
        for (int y = r.y; y < r.bottom() && !painted; ++y) {
            const float* row = m_raster->data() + size_t(y) * size_t(bounds.width) + size_t(r.x);
            for (int x = 0; x < r.width; ++x)
                painted |= row[x] > 0.0f;
        }
        // Blanking part of a mask that held paint may have removed the last of it, so that case
        // stays unknown until isEmpty scans.
        m_empty = painted ? 0 : wasEmpty == 1 ? 1 : -1;
    }
    _Rect<int> affected = r;
    if (m_effective || !(m_setting == MaskSetting {})) {
        rebuildEffective(r);
        affected = render::intersect(render::inflate(r, kernels::gaussianPlan(float(featherRadius()) / 2.0f).margin),
                                     bounds);
    }
    changed(affected == bounds ? std::nullopt : std::optional<_Rect<int>>(affected));
    if (m_pyramid) {
        // If rebuilding replaced the effective image, the pyramid still describes the old one and
        // cannot be patched.
        if (m_pyramid->source() == effective())
            m_pyramid->update(affected);
        else
            m_pyramid.reset();
    }
    auto refresh = [&](std::shared_ptr<MaskImage>& image, const ImageTransformSettings& s, _Rect<int>& pending) {
        if (!image)
            return;
        const auto mapping = render::makeMapping(s.roi, image->size(), m_raster->size(), s.crop);
        const _Rect<int> d
            = render::intersect(render::domainRectForCanvasRect(mapping, affected), { 0, 0, image->width(), image->height() });
        if (d.isEmpty())
            return;
        // Written into the image workingMask or preview already handed out, so holders see the new
        // pixels; the pending rectangle tells them where.
        render::sampleMask(currentPyramid(), mapping, image->row(d.y) + d.x, image->width(), d);
        pending = render::unite(pending, d);
    };
    refresh(m_working, m_workingSettings, m_workingUpdate);
    refresh(m_preview, m_previewSettings, m_previewUpdate);
}

std::shared_ptr<MaskImage> LayerMask::maskForTransform(const ImageTransformSettings& s)
{
    const _Size<int> size = s.outputSize;
    if (size.isEmpty())
        return nullptr;
    auto image = std::make_shared<MaskImage>(size);
    fillFromMapping(*image, render::makeMapping(s.roi, size, m_raster->size(), s.crop));
    return image;
}

namespace {
// Only these four fields decide whether a cached mask can be reused.
bool sameRegion(const ImageTransformSettings& a, const ImageTransformSettings& b)
{
    return a.canvasSize == b.canvasSize && a.roi == b.roi && a.outputSize == b.outputSize && a.crop == b.crop;
}
} // namespace

// Keeps one mask, for the last region asked for; another region replaces it and marks all of it as
// updated. Null when the output size is empty.
std::shared_ptr<const MaskImage> LayerMask::workingMask(const ImageTransformSettings& s)
{
    if (!m_working || !sameRegion(s, m_workingSettings)) {
        m_working = maskForTransform(s);
        m_workingSettings = s;
        m_workingUpdate = m_working ? _Rect<int> { 0, 0, m_working->width(), m_working->height() } : RectZero;
    }
    return m_working;
}

// Ignores the layer's own region and output size and shows the whole crop or canvas, so panning or
// zooming does not rebuild it.
std::shared_ptr<const MaskImage> LayerMask::preview(const ImageTransformSettings& layerSettings)
{
    ImageTransformSettings s = layerSettings;
    const _Size<int> size = maskPreviewSize(s);
    const bool crop = !(s.crop == CropDescriptionNone);
    s.roi = { 0, 0, float(crop ? s.crop.rect.width : s.canvasSize.width),
              float(crop ? s.crop.rect.height : s.canvasSize.height) };
    s.outputSize = size;
    if (s.canvasSize.isEmpty())
        s.canvasSize = m_raster->size();
    if (!m_preview || !sameRegion(s, m_previewSettings)) {
        m_preview = maskForTransform(s);
        m_previewSettings = s;
        m_previewUpdate = m_preview ? _Rect<int> { 0, 0, m_preview->width(), m_preview->height() } : RectZero;
    }
    return m_preview;
}

// Hands over the area gathered since the last call and clears it, so a second reader would miss
// those updates.
_Rect<int> LayerMask::takeWorkingMaskUpdateRect()
{
    const _Rect<int> r = m_workingUpdate;
    m_workingUpdate = RectZero;
    return r;
}

_Rect<int> LayerMask::takePreviewUpdateRect()
{
    const _Rect<int> r = m_previewUpdate;
    m_previewUpdate = RectZero;
    return r;
}

// The pending areas go too, as they are in pixels of the dropped images.
void LayerMask::dropDerived()
{
    m_working.reset();
    m_preview.reset();
    m_workingUpdate = RectZero;
    m_previewUpdate = RectZero;
}

} // namespace ravx
