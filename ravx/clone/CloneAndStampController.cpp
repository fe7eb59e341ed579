/*
 * Paints clone, erase and preview dabs into a working copy of the image and renders scaled views
 * of it. Each dab goes through stampDab, which either records the covered pixels in the stroke
 * snapshot or, for a preview, saves them aside. Every write to the working image is then reported
 * through changed(), which grows separate dirty areas for the result, the preview and the two
 * update queries, and each reader empties its own. A previewed dab really sits in the working
 * pixels, so it has to be taken out before anything else is painted or restored.
 */
#include "ravx/clone/CloneAndStampController.h"

#include "ravx/core/ThreadPool.h"
#include "ravx/processor/BrushDab.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace ravx {

namespace {

constexpr float kPreviewSide = 500.0f;
// Dabs smaller than this many pixels are painted on the calling thread alone.
constexpr int kParallelArea = 128 * 128;

PixelRGB<float> blend(const PixelRGB<float>& under, const PixelRGB<float>& over, float a)
{
    if (a >= 1.0f) // a full dab is an exact copy
        return over;
    return { under.r + (over.r - under.r) * a, under.g + (over.g - under.g) * a, under.b + (over.b - under.b) * a };
}

// Runs body over bands of canvas rows, possibly several at once, so a body may write only to its
// own rows. An area of 128 × 128 or more is split; the bands count from 0 and are shifted by
// rect.y.
template <typename Body> void forRows(const _Rect<int>& rect, const Body& body)
{
    if (rect.width * rect.height < kParallelArea) {
        body(rect.y, rect.bottom());
        return;
    }
    parallelForRows(rect.height, [&](int y0, int y1) { body(rect.y + y0, rect.y + y1); }, 8);
}

} // namespace

// A null image gives an empty canvas and an empty original instead of null pointers, so the other
// methods need no check. The base class reads the size before the pointer is moved from, and
// m_working copies m_original, which is declared ahead of it.
CloneAndStampController::CloneAndStampController(std::shared_ptr<const RGBImageData> image)
    : BaseBrushController(image ? image->size() : SizeZero)
    , m_original(image ? std::move(image) : std::make_shared<const RGBImageData>())
    , m_working(m_original->copy(RectZero))
{
}

// The mask is consulted only while a dab is stamped, so changing it leaves pixels already painted,
// or previewed, as they are. An empty mask counts as none.
void CloneAndStampController::setProcessMask(std::shared_ptr<const MaskImage> mask)
{
    if (mask && (mask->isEmpty() || m_canvasSize.isEmpty()))
        mask.reset();
    if (mask && mask->size() != m_canvasSize)
        mask = mask->resize(m_canvasSize, RectZero, true);
    m_processMask = std::move(mask);
}

void CloneAndStampController::beginStroke()
{
    m_snapshot.clear();
    m_strokeRect = {};
    m_inStroke = true;
}

// Dropping the snapshot makes the stroke final, as the pixels it replaced are no longer kept.
void CloneAndStampController::endStroke()
{
    m_snapshot.clear();
    m_strokeRect = {};
    m_inStroke = false;
}

bool CloneAndStampController::cancelStroke()
{
    // The preview goes first: its saved pixels may already contain dabs of this stroke, and
    // putting them back after the restore would bring those dabs back.
    removePreviewDab();
    const bool restored = m_snapshot.restore(*m_working);
    // The rectangle has to be read before endStroke() clears the snapshot.
    if (restored)
        changed(m_snapshot.rect());
    endStroke();
    return restored;
}

bool CloneAndStampController::paint(const _Point<float>& relativePoint, const BrushSetting& setting)
{
    // With the preview still in place, the snapshot would take its pixels for the image as the
    // stroke found it.
    removePreviewDab();
    const bool strokeOfItsOwn = !m_inStroke;
    if (strokeOfItsOwn)
        beginStroke();
    const bool painted = stampDab(relativePoint, setting, true);
    if (strokeOfItsOwn)
        endStroke();
    return painted;
}

void CloneAndStampController::preview(const _Point<float>& relativePoint, const BrushSetting& setting)
{
    removePreviewDab();
    stampDab(relativePoint, setting, false);
}

void CloneAndStampController::cancelPreview() { removePreviewDab(); }

// Computes each pixel from its state before the dab or stroke, so rows can be painted in any order
// and on several threads. Returns true only if some pixel got a new value; a dab that misses the
// canvas changes nothing.
bool CloneAndStampController::stampDab(const _Point<float>& relativePoint, const BrushSetting& setting, bool stroke)
{
    const BrushDab dab = BrushDab::make(relativePoint, setting, m_canvasSize);
    if (dab.isEmpty())
        return false;
    const _Rect<int> b = dab.bounds;
    const int W = m_canvasSize.width, H = m_canvasSize.height;
    const bool erase = m_brushMode == BrushModeErase;
    // With the clone point at (300, 200) and the stamp point at (100, 150) the offset is (200,
    // 50), so pixel (110, 160) is painted from (310, 210).
    const int dx = m_clonePoint.x - m_stampPoint.x, dy = m_clonePoint.y - m_stampPoint.y;
    const MaskImage* mask = m_processMask.get();
    RGBImageData& working = *m_working;

    // A previewed dab reads its source as it was before the dab and keeps what it covers.
    std::vector<PixelRGB<float>> saved;
    if (stroke) {
        // This has to happen before the loop: the workers look up their snapshot blocks without a
        // null check and rely on the whole of b being covered.
        m_snapshot.touch(working, b);
    } else {
        saved.resize(size_t(b.width) * size_t(b.height));
        for (int y = b.y; y < b.bottom(); ++y)
            std::copy(working.row(y) + b.x, working.row(y) + b.right(), saved.data() + size_t(y - b.y) * b.width);
    }
    // Pixels inside b may be overwritten by another thread at this moment, so they come from the
    // snapshot or the saved copy, not from the working image.
    const auto sourceAt = [&](int x, int y) -> const PixelRGB<float>& {
        if (stroke)
            return m_snapshot.original(working, x, y);
        if (x >= b.x && x < b.right() && y >= b.y && y < b.bottom())
            return saved[size_t(y - b.y) * b.width + size_t(x - b.x)];
        return working.at(x, y);
    };

    std::atomic<bool> anyChange { false };
    forRows(b, [&](int y0, int y1) {
        bool rowsChanged = false;
        for (int y = y0; y < y1; ++y) {
            for (int x = b.x; x < b.right(); ++x) {
                float a = dab.alpha(x, y);
                if (a <= 0)
                    continue;
                if (mask)
                    a *= std::clamp(mask->at(x, y), 0.0f, 1.0f);
                PixelRGB<float> source;
                if (erase) {
                    source = m_original->at(x, y);
                } else {
                    const int sx = x + dx, sy = y + dy;
                    // A source beyond the canvas edge leaves the pixel alone; the edge is not
                    // repeated.
                    if (sx < 0 || sy < 0 || sx >= W || sy >= H)
                        continue;
                    if (mask)
                        a *= std::clamp(mask->at(sx, sy), 0.0f, 1.0f);
                    source = sourceAt(sx, sy);
                }
                if (a <= 0)
                    continue;
                PixelRGB<float> under;
                if (stroke) {
                    auto* block = m_snapshot.find(x, y);
                    float& coverage = block->coverageAt(x, y);
                    // Blending starts from the pixel as the stroke found it, so overlapping dabs
                    // don't add up. For a value of 0.2 and a source of 1.0, a dab of 0.5 gives
                    // 0.6, a later one of 0.3 is skipped, and one of 0.75 gives 0.8; blending onto
                    // 0.6 would have given 0.9.
                    if (a <= coverage)
                        continue;
                    coverage = a;
                    under = block->originalAt(x, y);
                } else {
                    under = working.at(x, y);
                }
                const PixelRGB<float> v = blend(under, source, a);
                PixelRGB<float>& out = working.at(x, y);
                rowsChanged |= !(out == v);
                out = v;
            }
        }
        if (rowsChanged)
            anyChange.store(true, std::memory_order_relaxed);
    });

    const bool painted = anyChange.load();
    if (!stroke) {
        m_previewDabRect = b;
        m_previewDabSaved = std::move(saved);
    }
    // A preview is reported even when no pixel differs, while a stroke dab without effect causes
    // no redraw.
    if (painted || !stroke) {
        if (stroke)
            m_strokeRect = m_strokeRect.united(b);
        changed(b);
    }
    return painted;
}

// Puts the saved pixels back unconditionally, so nothing else may have written to this rectangle
// since the preview was stamped. Without a preview it does nothing.
void CloneAndStampController::removePreviewDab()
{
    const _Rect<int> r = m_previewDabRect;
    if (r.isEmpty())
        return;
    for (int y = r.y; y < r.bottom(); ++y) {
        const PixelRGB<float>* from = m_previewDabSaved.data() + size_t(y - r.y) * r.width;
        std::copy(from, from + r.width, m_working->row(y) + r.x);
    }
    m_previewDabRect = {};
    m_previewDabSaved.clear();
    changed(r);
}

// The first three areas are in canvas pixels. The last is converted to preview pixels at once,
// which works because the preview's scale depends only on the canvas size.
void CloneAndStampController::changed(const _Rect<int>& rect)
{
    m_workingChanged = m_workingChanged.united(rect);
    m_resultStale = m_resultStale.united(rect);
    m_previewStale = m_previewStale.united(rect);
    const View previewView { { 0, 0, float(m_canvasSize.width), float(m_canvasSize.height) }, getPreviewSize() };
    m_previewUpdate = m_previewUpdate.united(outputRectForCanvasRect(rect, previewView));
}

_Size<int> CloneAndStampController::getPreviewSize() const
{
    if (m_canvasSize.isEmpty())
        return SizeZero;
    // The smaller factor makes both sides fit: 1000 × 400 gives 0.5 and so 500 × 200. Small
    // canvases are enlarged, 100 × 50 to 500 × 250.
    const float s = std::min(kPreviewSide / float(m_canvasSize.width), kPreviewSide / float(m_canvasSize.height));
    return { int(std::round(float(m_canvasSize.width) * s)), int(std::round(float(m_canvasSize.height) * s)) };
}

CloneAndStampController::View CloneAndStampController::normalisedView(const _Rect<float>& region,
                                                                      const _Size<int>& size) const
{
    View v { region, size };
    const bool finite = std::isfinite(region.x) && std::isfinite(region.y) && std::isfinite(region.width)
        && std::isfinite(region.height);
    if (!finite || region.isEmpty())
        v.region = { 0, 0, float(m_canvasSize.width), float(m_canvasSize.height) };
    // The cap keeps the conversion to int in range for huge regions.
    if (v.size.isEmpty())
        v.size = { int(std::min(v.region.width, 1e8f)), int(std::min(v.region.height, 1e8f)) };
    return v;
}

_Rect<int> CloneAndStampController::outputRectForCanvasRect(const _Rect<int>& rect, const View& view)
{
    if (rect.isEmpty() || view.size.isEmpty() || view.region.isEmpty())
        return {};
    // One pixel more on every side: resampling reaches that far.
    const _Rect<float> grown { float(rect.x - 1), float(rect.y - 1), float(rect.width + 2), float(rect.height + 2) };
    const _Rect<float> common = grown.intersected(view.region);
    if (common.isEmpty())
        return {};
    // Start edges round down and end edges up, so partly touched output pixels are included. At a
    // scale of 0.5 over the whole canvas, {101, 50, 10, 10} grows to {100, 49, 12, 12} and becomes
    // {50, 24, 6, 7}.
    const double sx = double(view.size.width) / view.region.width, sy = double(view.size.height) / view.region.height;
    const int x0 = std::max(0, int(std::floor((common.x - view.region.x) * sx)));
    const int y0 = std::max(0, int(std::floor((common.y - view.region.y) * sy)));
    const int x1 = std::min(view.size.width, int(std::ceil((common.right() - view.region.x) * sx)));
    const int y1 = std::min(view.size.height, int(std::ceil((common.bottom() - view.region.y) * sy)));
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

_Rect<int> CloneAndStampController::getWorkingImageUpdateRect()
{
    const View view = m_view.size.isEmpty() ? normalisedView({}, SizeZero) : m_view;
    const _Rect<int> r = outputRectForCanvasRect(m_workingChanged, view);
    m_workingChanged = {};
    return r;
}

_Rect<int> CloneAndStampController::getPreviewUpdateRect()
{
    const _Rect<int> r = m_previewUpdate;
    m_previewUpdate = {};
    return r;
}

std::shared_ptr<const RGBImageData> CloneAndStampController::getPreview()
{
    const View view { { 0, 0, float(m_canvasSize.width), float(m_canvasSize.height) }, getPreviewSize() };
    if (view.size.isEmpty())
        return nullptr;
    _Rect<int> redraw = RectZero;
    if (!m_preview) {
        m_preview = std::make_shared<RGBImageData>(view.size, m_original->colorProfile());
    } else {
        redraw = outputRectForCanvasRect(m_previewStale, view);
        // An empty area has to return here, because passing RectZero on would redraw the whole
        // preview.
        if (redraw.isEmpty()) {
            m_previewStale = {};
            return m_preview;
        }
        if (m_preview.use_count() > 1) // handed out: never written again
            m_preview = m_preview->copy(RectZero);
    }
    m_working->copyAffineTransformedTo(*m_preview, view.region, AffineTransform {}, redraw);
    m_previewStale = {};
    return m_preview;
}

std::shared_ptr<const RGBImageData> CloneAndStampController::getLastResult(const _Rect<float>& region,
                                                                           const _Size<int>& size,
                                                                           const _Rect<int>& rect)
{
    const View view = normalisedView(region, size);
    if (view.size.isEmpty())
        return nullptr;
    const _Rect<int> whole { 0, 0, view.size.width, view.size.height };
    // The result handed out before the last one, once its taker let go, is written again instead
    // of a fresh copy of the whole view at every step of a stroke.
    const bool spareFree = m_spareResult && m_spareResult.use_count() == 1 && m_spareResult->size() == view.size;
    _Rect<int> redraw = RectZero;
    // Only an unchanged view can be refreshed in part; any other region or size, or a rect of
    // RectZero, redraws everything.
    if (m_lastResult && view == m_view && rect != RectZero) {
        redraw = rect.intersected(whole).united(outputRectForCanvasRect(m_resultStale, view));
        if (redraw.isEmpty()) {
            m_resultStale = {};
            return m_lastResult;
        }
        // A use count above 1 means a caller still holds the image. Say A is out and R1 changes: A
        // becomes the spare, and its copy B gets R1. Once A is released and R2 changes, only R1 is
        // copied from B to A, the two swap, and A gets R2.
        if (m_lastResult.use_count() > 1) { // handed out: never written again
            if (spareFree) {
                copyRows(*m_lastResult, *m_spareResult, m_spareStale);
                std::swap(m_lastResult, m_spareResult);
            } else {
                m_spareResult = std::exchange(m_lastResult, m_lastResult->copy(RectZero));
            }
            m_spareStale = {};
        }
    } else if (!m_lastResult || m_lastResult.use_count() > 1 || m_lastResult->size() != view.size) {
        // Everything is redrawn below, so the old content of the spare doesn't matter, only its
        // size.
        if (spareFree)
            std::swap(m_lastResult, m_spareResult);
        else
            m_spareResult = std::exchange(m_lastResult, std::make_shared<RGBImageData>(view.size, m_original->colorProfile()));
    }
    m_working->copyAffineTransformedTo(*m_lastResult, view.region, AffineTransform {}, redraw);
    // The spare lacks what was just drawn.
    m_spareStale = redraw == RectZero ? whole : m_spareStale.united(redraw);
    m_resultStale = {};
    m_view = view;
    return m_lastResult;
}

void CloneAndStampController::copyRows(const RGBImageData& from, RGBImageData& to, const _Rect<int>& rect)
{
    const _Rect<int> r = rect.intersected({ 0, 0, to.width(), to.height() });
    if (r.isEmpty())
        return;
    forRows(r, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::copy(from.row(y) + r.x, from.row(y) + r.right(), to.row(y) + r.x);
    });
}

// The preview is removed from the copy only, so it stays visible in the working image and the
// views drawn from it.
RGBImageDataPtr CloneAndStampController::getFullResult(bool withPreview) const
{
    RGBImageDataPtr result = m_working->copy(RectZero);
    const _Rect<int> r = m_previewDabRect;
    if (!withPreview && !r.isEmpty())
        for (int y = r.y; y < r.bottom(); ++y) {
            const PixelRGB<float>* from = m_previewDabSaved.data() + size_t(y - r.y) * r.width;
            std::copy(from, from + r.width, result->row(y) + r.x);
        }
    return result;
}

} // namespace ravx
