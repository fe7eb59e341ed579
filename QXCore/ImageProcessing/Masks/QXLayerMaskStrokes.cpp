/*
 * Turns queued brush points into paint on the layer's mask and into preview images for the
 * registered callbacks. The main thread cuts the waiting points into batches and captures the
 * region, size and callbacks; paintBatch then paints on the processing queue, renders what changed
 * and posts the images back to the main thread, where the next batch is started. Partial updates
 * depend on the working mask already showing the region being previewed, so it has to be moved
 * there before the strokes. Rectangles change origin on the way: the engine counts rows from the
 * top, the callbacks from the bottom.
 */
#include "QXCore/ImageProcessing/ComputeUnits/ImageDataComputeUnit.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXOperation.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "ravx/render/Sampler.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Brush points arrive far faster than the engine paints and renders: they wait in the stroke
// queue and go to the processing queue in batches of at most 0.1 s of input, one batch of the
// live stroke at a time; each batch paints, works out what changed and renders only that.

namespace {

// A rectangle between top-left and bottom-left origins of an image `height` pixels high.
QRectF flipped(const ravx::_Rect<int>& r, int height)
{
    // In an image 100 high, a rectangle at y 10 with height 20 lands at 100 - 10 - 20 = 70.
    // Applying the same formula again gives back 10, so it serves both directions.
    return QRectF(r.x, height - r.y - r.height, r.width, r.height);
}

ravx::_Rect<int> wholeOf(const ravx::_Size<int>& size)
{
    return { 0, 0, size.width, size.height };
}

// Converting a double that int cannot hold is undefined, so NaN, infinities and magnitudes from
// 2^30 up become 0. Other values lose their fraction toward zero: 299.7 gives 299.
int truncatedSide(double value)
{
    return std::isfinite(value) && std::fabs(value) < double(1 << 30) ? int(value) : 0;
}

} // namespace

// Seconds on a monotonic clock with an arbitrary start: only differences between two readings mean
// anything, and changes to the system time do not disturb them.
double QXLayerMask::now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Removes the oldest run of points from `queue` and returns it; an empty result means the queue
// was empty.
QVariantList QXLayerMask::takeStrokeBatch(QVariantList& queue)
{
    QVariantList batch;
    if (queue.isEmpty())
        return batch;
    const double first = queue.first().toMap().value(kDateKey).toDouble();
    qsizetype count = 0;
    // Age is measured from the first point, not from the previous one. With an interval of 0.1,
    // dates 5.00, 5.06 and 5.12 give a batch of two, and 5.12 opens the next batch.
    while (count < queue.size()
        && queue.at(count).toMap().value(kDateKey).toDouble() - first <= kStrokeBatchInterval)
        ++count;
    // A date that is not finite fails the comparison even against itself. Taking one entry
    // regardless keeps the queue shrinking and keeps an empty batch meaning an empty queue.
    count = std::max<qsizetype>(count, 1);
    batch = queue.mid(0, count);
    queue.remove(0, count);
    return batch;
}

// Starts the next batch unless one is still running. With a queue, the loop ends once the new
// operation is stored, and that operation calls back here through the main thread; without one, it
// drains the whole stack before returning.
void QXLayerMask::processStrokeStackIfNeeded()
{
    // A batch cancelled with the rest of the queue counts as finished, so the chain goes on.
    while (!m_strokeOperation || m_strokeOperation->isFinished()) {
        m_strokeOperation.reset();
        const QVariantList batch = takeStrokeBatch(m_strokeStack);
        if (batch.isEmpty())
            return;
        // Built per batch, so a region, size or callback changed during the stroke takes effect
        // from the next batch on.
        std::function<void()> work = strokeWorkFor(batch, true);
        QXOperationQueue* q = queue();
        if (!q) {
            work(); // no queue: painted here, then the next batch
            continue;
        }
        // Weak, so that a waiting batch does not keep the mask alive. The operation's raw address
        // is captured below only to be compared, never dereferenced.
        const std::weak_ptr<QXLayerMask> weak = weak_from_this();
        auto operation = std::make_shared<QXOperation>([work = std::move(work), weak](QXOperation& self) {
            work();
            qxdispatch::asyncMain([weak, finished = &self] {
                const auto mask = weak.lock();
                if (!mask)
                    return;
                // Done here, though the queue may not have marked it finished yet.
                if (mask->m_strokeOperation.get() == finished)
                    mask->m_strokeOperation.reset();
                mask->processStrokeStackIfNeeded();
            });
        });
        m_strokeOperation = operation;
        q->addOperation(operation);
    }
}

// Sends everything still waiting as one piece of work, without regard to the batch interval. The
// stack is emptied first, so a running batch that reports back finds nothing left to send twice.
void QXLayerMask::processStrokeStack()
{
    if (m_strokeStack.isEmpty())
        return;
    const QVariantList points = std::exchange(m_strokeStack, {});
    processStrokePoints(points, true);
}

// Does not set m_strokeOperation, so the batch chain neither waits for this work nor is continued
// by it. Log replay comes through here with `updatePreview` false: it paints without rendering
// after each run of points.
void QXLayerMask::processStrokePoints(const QVariantList& points, bool updatePreview)
{
    std::function<void()> work = strokeWorkFor(points, updatePreview);
    if (!work)
        return;
    if (QXOperationQueue* q = queue())
        q->addOperation(std::move(work));
    else
        work();
}

// The same work wrapped as an operation that the caller has to queue itself; null when there are
// no points.
std::shared_ptr<QXOperation> QXLayerMask::strokeOperationForProcessingStrokePoints(
    const QVariantList& points, bool updatePreview)
{
    std::function<void()> work = strokeWorkFor(points, updatePreview);
    if (!work)
        return nullptr;
    return std::make_shared<QXOperation>([work = std::move(work)](QXOperation&) { work(); });
}

// Returns an empty function for no points, which callers must test before calling. Otherwise the
// work carries copies of the region, size and callbacks, so the processing queue does not read
// those members while the main thread may be changing them.
std::function<void()> QXLayerMask::strokeWorkFor(const QVariantList& points, bool updatePreview)
{
    if (points.isEmpty())
        return {};
    const std::weak_ptr<QXLayerMask> weak = weak_from_this();
    return whileAlive(weak,
        [points, updatePreview, roi = m_roi, size = m_size, image = m_updatePreviewCallback,
            maskPreview = m_updateMaskPreviewCallback,
            lowRes = m_updateLowResMaskPreviewCallback](const auto& self) {
            self->paintBatch(points, updatePreview, roi, size, image, maskPreview, lowRes);
        });
}

// Runs on the processing queue, or on the caller's thread when there is no queue. All points are
// painted before anything is rendered, so a batch costs at most one preview however many dabs it
// holds.
void QXLayerMask::paintBatch(const QVariantList& points, bool updatePreview, const QRectF& roi,
    const QSizeF& size, const PreviewCallback& imageCallback, const PreviewCallback& maskCallback,
    const PreviewCallback& lowResCallback)
{
    const auto p = parent();
    const auto controller = brushController();
    const auto layer = p ? p->cppLayer() : nullptr;
    if (!controller || !layer || !layer->hasMask())
        return;

    bool changed = false;
    for (const QVariant& value : points) {
        const QVariantMap entry = value.toMap();
        // Points count from the bottom, the engine from the top: a y of 0.25 becomes 0.75. Opacity
        // and softness turn from percentages into fractions, 80 into 0.8.
        const ravx::_Point<float> point { entry.value(kRelativePointXKey).toFloat(),
            1.0f - entry.value(kRelativePointYKey).toFloat() };
        const ravx::BrushSetting setting { entry.value(kRelativeBrushRadiusKey).toFloat(),
            entry.value(kOpacityKey).toFloat() / 100.0f, entry.value(kSoftnessKey).toFloat() / 100.0f };
        // The paint call must stand left of `||`: the other way round, the first dab that changed
        // something would keep all later ones from being painted.
        changed = controller->paint(point, setting) || changed;
    }
    // From here on only the preview is at stake; the paint stays on the mask whichever return is
    // taken. A low-resolution callback alone does not bring about a preview.
    const auto processor = p->processor();
    if (!changed || (!imageCallback && !maskCallback) || roi.isEmpty() || !(size.width() > 0)
        || !(size.height() > 0) || !updatePreview || !processor)
        return;

    const ravx::_Rect<int> working = layer->getWorkingMaskUpdateRect();
    const ravx::_Rect<float> engineRoi = ravxRoiFromRoi(roi);
    const ravx::_Size<int> fit = ravxSizeFromSize(size);
    // Maps the change in the working mask to the part of the rendered picture it affects. A zero
    // rectangle means nothing to redraw, so no callback is called.
    const ravx::_Rect<int> result
        = processor->getResultImageUpdateRectForUpdateRectInLayer(layer, working, engineRoi, fit);
    if (result == ravx::RectZero)
        return;

    // Partial redraws only while the working mask shows this very region at this size. The
    // engine renders the region at its fitted size, which may round the asked size by a pixel:
    // the picture's changed part is told in that picture's rows.
    QRectF imageRect, maskRect;
    const ravx::ImageTransformSettings settings = layer->transformSettings();
    // Both rectangles start empty, which the two render methods and the callbacks take as the
    // whole image. They are filled only when a smaller part is known to be enough.
    const ravx::_Size<int> out = ravx::render::fittedOutputSize(engineRoi, fit);
    if (ravx::computeunits::sameRoi(settings.roi, engineRoi) && settings.outputSize == out) {
        if (result != wholeOf(out))
            imageRect = flipped(result, out.height);
        // Needs the exact asked size, because obtainMaskPreviewForRoi flips back with that height.
        // At height 300, rows 40 to 60 become y 240 here and 300 - 240 - 20 = 40 there.
        if (out == fit && working != wholeOf(fit))
            maskRect = flipped(working, fit.height);
    }

    const auto image = imageCallback ? processImageForRoi(roi, size, imageRect) : nullptr;
    const auto maskImage = maskCallback ? obtainMaskPreviewForRoi(roi, size, maskRect) : nullptr;
    QRectF lowResRect;
    const auto lowResImage = lowResCallback ? obtainLowResMaskPreviewUpdate(&lowResRect) : nullptr;

    const std::weak_ptr<QXLayerMask> weak = weak_from_this();
    // Capturing by value copies what the reference parameters refer to, which may be gone by the
    // time this runs. The callbacks are called even if the mask no longer exists; only the change
    // notice needs it.
    qxdispatch::asyncMain([=] {
        if (maskCallback)
            maskCallback(maskImage, roi, size, maskRect);
        if (imageCallback)
            imageCallback(image, roi, size, imageRect);
        if (lowResCallback && lowResImage)
            lowResCallback(lowResImage, QRectF(), QSizeF(), lowResRect);
        if (const auto self = weak.lock())
            self->updateMaskWithInfo({ { kQXLayerMaskChangeType, kQXLayerMaskStroke } });
    });
}

// Points the layer's working mask at a preview region. `roi` is in pixels of the cropped picture,
// or of the canvas without a crop. If that reference is empty, the former region stays and only
// the size and crop are replaced.
void QXLayerMask::moveWorkingMaskToRoi(const QRectF& roi, const QSizeF& size)
{
    const auto p = parent();
    const auto layer = p ? p->cppLayer() : nullptr;
    const auto processor = p ? p->processor() : nullptr;
    if (!layer || !processor)
        return;
    ravx::ImageTransformSettings settings = layer->transformSettings();
    const ravx::_Size<int> canvas = processor->canvasSize();
    const ravx::CropDescription& crop = processor->getCropDescription();
    const ravx::_Size<int> reference = crop != ravx::CropDescriptionNone ? crop.rect.size() : canvas;
    settings.outputSize = ravxSizeFromSize(size);
    if (!reference.isEmpty()) {
        const double w = reference.width, h = reference.height;
        const ravx::_Rect<float> region
            = ravx::rectRoiFromCGRect({ roi.x() / w, roi.y() / h, roi.width() / w, roi.height() / h }, reference);
        // Keeps the region on the canvas: x -20 with width 120 becomes x 0 with width 100. A
        // region wholly outside gets zero width or height, not a negative one.
        const float left = std::max(0.0f, region.x), top = std::max(0.0f, region.y);
        const float right = std::min(float(canvas.width), region.right());
        const float bottom = std::min(float(canvas.height), region.bottom());
        settings.roi = { left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top) };
        // At the size the engine renders the region (the asked size rounded to its shape), so
        // the stroke's renders find the working mask as they leave it.
        if (const ravx::_Size<int> out = ravx::render::fittedOutputSize(region, settings.outputSize); !out.isEmpty())
            settings.outputSize = out;
    }
    settings.crop = crop;
    layer->setTransformSettings(settings);
}

// Call before the first dab of a stroke, with the region and size the preview will use.
void QXLayerMask::prepareWorkingMaskForStroke(const QRectF& roi, const QSizeF& size)
{
    const auto p = parent();
    const auto layer = p ? p->cppLayer() : nullptr;
    // The engine makes a working mask only when asked for one; without it a dab reports no
    // change of the preview, and the stroke would show only through the canvas's refreshes.
    if (!layer || !layer->hasMask() || roi.isEmpty() || !(size.width() > 0) || !(size.height() > 0))
        return;
    moveWorkingMaskToRoi(roi, size);
    // The returned rectangle is dropped; the call is made for its effect on the layer.
    if (layer->workingMask())
        layer->getWorkingMaskUpdateRect();
}

// Region in engine coordinates, not clamped to the canvas. Without a processor or with an empty
// reference it is an empty region, which also avoids dividing by zero.
ravx::_Rect<float> QXLayerMask::ravxRoiFromRoi(const QRectF& roi) const
{
    const auto p = parent();
    const auto processor = p ? p->processor() : nullptr;
    if (!processor)
        return {};
    const ravx::CropDescription& crop = processor->getCropDescription();
    const ravx::_Size<int> reference
        = crop != ravx::CropDescriptionNone ? crop.rect.size() : processor->canvasSize();
    if (reference.isEmpty())
        return {};
    // The same road as the processor's requests, so equal regions compare equal.
    const double w = reference.width, h = reference.height;
    return ravx::rectRoiFromCGRect(
        { roi.x() / w, roi.y() / h, roi.width() / w, roi.height() / h }, reference);
}

ravx::_Size<int> QXLayerMask::ravxSizeFromSize(const QSizeF& size)
{
    return { truncatedSide(size.width()), truncatedSide(size.height()) };
}

// Renders the region and returns the picture, or null when there is no processor, nothing to
// update or the render fails. An empty `updateRect` asks for the whole picture.
std::shared_ptr<QXIPImage> QXLayerMask::processImageForRoi(
    const QRectF& roi, const QSizeF& size, const QRectF& updateRect)
{
    const auto p = parent();
    const auto processor = p ? p->processor() : nullptr;
    if (!processor)
        return nullptr;
    ravx::ImageProcessorSettings settings;
    settings.roi = ravxRoiFromRoi(roi);
    settings.fitSize = ravxSizeFromSize(size);
    // `updateRect` counts from the bottom of the picture as rendered (at its fitted size).
    const ravx::_Size<int> out = ravx::render::fittedOutputSize(settings.roi, settings.fitSize);
    // The rows must be those paintBatch flipped with. If 300 was asked and 299 rendered, rows 40
    // to 60 arrive as y 239, and 299 - 239 - 20 gives 40 again; using 300 would be one row off.
    const int rows = out.isEmpty() ? settings.fitSize.height : out.height;
    if (updateRect.isEmpty())
        settings.updateRect = wholeOf(settings.fitSize);
    else
        settings.updateRect = { truncatedSide(updateRect.x()),
            truncatedSide(double(rows) - updateRect.y() - updateRect.height()),
            truncatedSide(updateRect.width()), truncatedSide(updateRect.height()) };
    if (settings.updateRect == ravx::RectZero)
        return nullptr;
    settings.applyCrop = true;
    settings.useCache = true;
    if (!processor->startProcessing(settings))
        return nullptr;
    // The result is read right after the render, since another render on the same processor would
    // replace it.
    return QXIPImage::imageWithImageData(processor->getLastResult());
}

// The region is ignored: pixels come from the working mask as it stands, so it must already show
// the wanted region. Without a mask the answer is an image made from no data at the asked size,
// not null.
std::shared_ptr<QXIPImage> QXLayerMask::obtainMaskPreviewForRoi(
    const QRectF&, const QSizeF& size, const QRectF& updateRect)
{
    const auto p = parent();
    const auto layer = p ? p->cppLayer() : nullptr;
    const auto working = layer && layer->hasMask() ? layer->workingMask() : nullptr;
    if (!working || working->isEmpty())
        return QXIPImage::imageWithMaskData(nullptr, size);
    const QRectF whole(0, 0, working->width(), working->height());
    const QRectF part = updateRect.isEmpty() ? whole : updateRect.intersected(whole);
    const ravx::_Rect<int> topLeft { truncatedSide(part.x()),
        truncatedSide(size.height() - part.y() - part.height()), truncatedSide(part.width()),
        truncatedSide(part.height()) };
    return QXIPImage::imageWithMaskData(working->copy(topLeft), size);
}

// Has three outcomes: without a preview, an image made from no data at the fixed preview size;
// with a preview but no change inside it, null; otherwise a copy of the changed part. An empty
// `updateRect` beside an image means it covers everything.
std::shared_ptr<QXIPImage> QXLayerMask::obtainLowResMaskPreviewUpdate(QRectF* updateRect)
{
    QRectF out;
    std::shared_ptr<QXIPImage> answer;
    const auto p = parent();
    const auto layer = p ? p->cppLayer() : nullptr;
    const auto preview = layer && layer->hasMask() ? layer->maskPreview() : nullptr;
    if (!preview) {
        answer = QXIPImage::imageWithMaskData(nullptr, QSizeF(kLowResPreviewSide, kLowResPreviewSide));
    } else {
        const ravx::_Rect<int> u = layer->getMaskPreviewUpdateRect();
        const int w = preview->width(), h = preview->height();
        // The reported change may reach past the preview's edges, so it is cut to them before
        // copying.
        const int left = std::max(0, u.x), top = std::max(0, u.y);
        const int right = std::min(w, u.right()), bottom = std::min(h, u.bottom());
        if (right - left > 0 && bottom - top > 0) {
            const ravx::_Rect<int> part { left, top, right - left, bottom - top };
            if (part != wholeOf(preview->size()))
                out = flipped(part, h);
            answer = QXIPImage::imageWithMaskData(preview->copy(part), QSizeF(part.width, part.height));
        }
    }
    if (updateRect)
        *updateRect = out;
    return answer;
}

// Renders the whole region anew, independent of any stroke. It does nothing without an image or
// mask callback, or while no region or size is set.
void QXLayerMask::processPreviewIfNeeded()
{
    if ((!m_updatePreviewCallback && !m_updateMaskPreviewCallback) || m_roi.isEmpty() || !(m_size.width() > 0)
        || !(m_size.height() > 0))
        return;
    // A newer request supersedes the earlier one, so outdated previews need not be rendered.
    if (m_obtainPreviewOperation)
        m_obtainPreviewOperation->cancel();
    // Copied on the calling thread, so the queued work and the callbacks agree on one region and
    // size even if the members change meanwhile.
    const QRectF roi = m_roi;
    const QSizeF size = m_size;
    const PreviewCallback imageCallback = m_updatePreviewCallback, maskCallback = m_updateMaskPreviewCallback;
    m_obtainPreviewOperation = enqueue([=](QXLayerMask& mask) {
        const auto image = imageCallback ? mask.processImageForRoi(roi, size, QRectF()) : nullptr;
        const auto maskImage = maskCallback ? mask.obtainMaskPreviewForRoi(roi, size, QRectF()) : nullptr;
        qxdispatch::asyncMain([=] {
            if (imageCallback)
                imageCallback(image, roi, size, QRectF());
            if (maskCallback)
                maskCallback(maskImage, roi, size, QRectF());
        });
    });
}
