/*
 * Records the caller's clone, stamp and brush actions in a brush stack and replays them as
 * operations on a serial queue, where one engine controller does the painting. Live brush points
 * wait in a second stack and are painted in batches, and the end of one batch starts the next from
 * the main thread. The region, output size and callbacks are copied when an operation is made, so
 * queued work does not read those members while the caller changes them. Images come back through
 * callbacks on the main thread. Undo rebuilds the controller and runs a saved brush stack through
 * the same methods.
 */
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// A missing or non-numeric value becomes NaN instead of 0, so it can't pass for a real coordinate.
// For clone and stamp points, enginePointForCanvasPoint later turns NaN into pixel 0.
float floatValue(const QVariantMap& entry, const QString& key)
{
    bool ok = false;
    const float value = entry.value(key).toFloat(&ok);
    return ok ? value : std::nanf("");
}

QPointF absolutePointOf(const QVariantMap& entry)
{
    return { floatValue(entry, QXCloneAndStampProcessor::kAbsolutePointXKey),
             floatValue(entry, QXCloneAndStampProcessor::kAbsolutePointYKey) };
}

// Two stacks hold the same actions when their entries agree but for the moment each point
// arrived: that moment only groups live points into batches and never changes the painting
// (and a state file keeps it to the second).
bool sameActions(const QVariantList& a, const QVariantList& b)
{
    // Entries are compared pairwise in order, so the same actions in another order count as
    // different.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QVariantMap x = a[i].toMap(), y = b[i].toMap();
        // toMap returned copies, so dropping the date leaves the compared stacks as they were.
        x.remove(QXCloneAndStampProcessor::kDateKey);
        y.remove(QXCloneAndStampProcessor::kDateKey);
        if (x != y)
            return false;
    }
    return true;
}

// The new layer over the painted image.
std::shared_ptr<QXIPLayer> imageLayerWithImageData(const ravx::RGBImageDataPtr& data)
{
    // No pixels means no layer: the completion of createResultingLayerWithCompletion then receives
    // null.
    if (!data || data->isEmpty())
        return nullptr;
    return QXIPLayerFactory::layerWithImageData(data);
}

} // namespace

// The constructor is private, so make_shared can't reach it. Construction has two steps, and the
// object is already owned by a shared pointer when it is configured; makeOperation depends on that
// ownership for its weak reference.
std::shared_ptr<QXCloneAndStampProcessor> QXCloneAndStampProcessor::create(
    std::shared_ptr<const ravx::RGBImageData> imageData, std::shared_ptr<const ravx::MaskImage> processMask)
{
    std::shared_ptr<QXCloneAndStampProcessor> processor(new QXCloneAndStampProcessor);
    processor->initWithImageData(std::move(imageData), std::move(processMask));
    return processor;
}

QXCloneAndStampProcessor::QXCloneAndStampProcessor()
    : m_queue(std::make_unique<QXOperationQueue>(QString()))
{
}

QXCloneAndStampProcessor::~QXCloneAndStampProcessor()
{
    // The queue goes first, while the controller and images its operations use still exist. Work
    // made by makeOperation holds a strong reference while it runs, so this destructor can't start
    // in the middle of such work.
    m_queue->cancelAllOperations();
    m_queue.reset(); // waits for a running operation
}

void QXCloneAndStampProcessor::initWithImageData(std::shared_ptr<const ravx::RGBImageData> imageData,
                                                 std::shared_ptr<const ravx::MaskImage> processMask)
{
    // A copy of its own, clamped: painting blends within 0…1, and the caller keeps its image.
    ravx::RGBImageDataPtr copy = imageData ? imageData->copy(ravx::RectZero) : std::make_shared<ravx::RGBImageData>();
    // Clamping has to come before the move into m_originalImageData, which points to const data.
    // From then on the controllers and the compute unit are built over this one image, so a replay
    // starts from the same pixels. A null input has become an empty image by now, so the pointer
    // is not null.
    copy->clamp();
    m_originalImageData = std::move(copy);
    m_processMask = std::move(processMask);
    configureCloneAndStamp();
}

// Puts the painting back to its start: old work is cancelled, a new controller is made on the
// queue, and the points are set to zero. m_historyBrushStack is not touched; setHistoryBrushStack
// assigns it after its replay.
void QXCloneAndStampProcessor::configureCloneAndStamp()
{
    // Must precede addOperation below, or the new controller's own operation would be cancelled
    // with the old ones.
    m_queue->cancelAllOperations();
    // Points not painted yet belong to the painting being replaced; the brush stack has them.
    m_strokeStack.clear();
    // A cancelled batch may never post its follow-up. Forgetting it here lets the next point start
    // a batch at once instead of waiting for that one.
    m_strokeOperation.reset();
    // Capturing the bare this is enough because the method waits for the operation below. Making
    // the controller on the serial queue also means that an operation still running finishes with
    // the old one first.
    m_queue->addOperation([this] {
        auto controller = std::make_shared<ravx::CloneAndStampController>(m_originalImageData);
        controller->setProcessMask(m_processMask);
        m_controller = std::move(controller);
    });
    // After this wait the queue is idle, so the controller can be read from the calling thread in
    // the lines below.
    m_queue->waitUntilAllOperationsAreFinished();
    const ravx::_Size<int> canvas = m_controller->getCanvasSize();
    m_canvasSize = QSizeF(canvas.width, canvas.height);
    // The setters ignore a point equal to the current one. Without this reset, a replayed point
    // that matches the last one set would be skipped and the new controller would not receive it.
    m_clonePoint = m_stampPoint = QPointF();
    m_eraseMode = m_controller->getBrushMode() == ravx::BrushModeErase;
    m_originalImageComputeUnit = std::make_shared<ravx::ReadOnlyRGBImageDataComputeUnit>(m_originalImageData);
    ravx::ImageTransformSettings settings;
    settings.canvasSize = canvas;
    m_originalImageComputeUnit->setTransform(settings);
}

void QXCloneAndStampProcessor::setHistoryManager(std::shared_ptr<QXHistoryManagerProtocol> historyManager)
{
    m_historyManager = std::move(historyManager);
}

// Wraps work so that waiting in the queue does not keep the processor alive, while running does.
// If the processor is gone when the operation's turn comes, the work is skipped.
std::shared_ptr<QXOperation> QXCloneAndStampProcessor::makeOperation(std::function<void(QXCloneAndStampProcessor&)> work,
                                                                     int priority)
{
    std::weak_ptr<QXCloneAndStampProcessor> weak = weak_from_this();
    return std::make_shared<QXOperation>(
        [weak, work = std::move(work)](QXOperation&) {
            auto self = weak.lock();
            if (!self)
                return;
            work(*self);
            // Moves the strong reference into a main-thread closure. If it were the last one and
            // were dropped here, the destructor would run on the queue and wait for the very
            // operation it is running in.
            qxdispatch::asyncMain([keep = std::move(self)]() mutable { keep.reset(); });
        },
        priority);
}

// Callers register before they append to the brush stack, so a manager that saves within this call
// gets the stack as it was before the action.
void QXCloneAndStampProcessor::registerHistory(const QString& actionName)
{
    if (m_historyManager && !m_replaying)
        m_historyManager->registerHistoryWithActionName(actionName);
}

void QXCloneAndStampProcessor::post(const QString& name) { QXNotificationCenter::defaultCenter().post(name, this); }

void QXCloneAndStampProcessor::setClonePoint(const QPointF& point)
{
    // Kept as the brush stack keeps it, so a replay lands on the same pixel.
    const QPointF p(float(point.x()), float(point.y()));
    // The rounded values are compared, so setting 10.1 twice adds one entry: both calls give the
    // same float, about 10.1000004. The test goes by component because QPointF's own == is
    // approximate and could swallow a tiny move.
    if (p.x() == m_clonePoint.x() && p.y() == m_clonePoint.y())
        return;
    registerHistory(kClonePointUpdatedActionName);
    m_historyBrushStack.append(QVariantMap { { kIDKey, kSetClonePointID },
                                             { kAbsolutePointXKey, float(p.x()) },
                                             { kAbsolutePointYKey, float(p.y()) } });
    m_clonePoint = p;
    // The canvas size is asked of the controller inside the operation, since the controller is
    // used on the queue. The point travels by value and is turned into an engine pixel there.
    m_queue->addOperation(makeOperation([p](QXCloneAndStampProcessor& self) {
        const ravx::_Size<int> canvas = self.m_controller->getCanvasSize();
        self.m_controller->setClonePoint(enginePointForCanvasPoint(p, QSizeF(canvas.width, canvas.height)));
    }));
    post(kQXCloneAndStampClonePointUpdated);
}

// Works like setClonePoint, with its own step name and entry kind. It belongs between strokes: it
// does not flush points waiting in m_strokeStack, whereas endStroke has queued them by then, ahead
// of the new stamp point.
void QXCloneAndStampProcessor::setStampPoint(const QPointF& point)
{
    const QPointF p(float(point.x()), float(point.y()));
    if (p.x() == m_stampPoint.x() && p.y() == m_stampPoint.y())
        return;
    registerHistory(kStampPointStrokeActionName);
    m_historyBrushStack.append(QVariantMap { { kIDKey, kSetStampPointID },
                                             { kAbsolutePointXKey, float(p.x()) },
                                             { kAbsolutePointYKey, float(p.y()) } });
    m_stampPoint = p;
    m_queue->addOperation(makeOperation([p](QXCloneAndStampProcessor& self) {
        const ravx::_Size<int> canvas = self.m_controller->getCanvasSize();
        self.m_controller->setStampPoint(enginePointForCanvasPoint(p, QSizeF(canvas.width, canvas.height)));
    }));
    post(kQXCloneAndStampStampPointUpdated);
}

// Registers the one history step of a stroke. Neither the brush points nor endStroke register any,
// so undo takes back a stroke as a whole.
void QXCloneAndStampProcessor::beginStroke()
{
    registerHistory(kBrushStrokeActionName);
    m_historyBrushStack.append(QVariantMap { { kIDKey, kBeginStrokeID } });
    m_queue->addOperation(makeOperation([](QXCloneAndStampProcessor& self) { self.m_controller->beginStroke(); }));
    post(kQXCloneAndStampBeginDraw);
}

void QXCloneAndStampProcessor::endStroke()
{
    // Waiting points must be queued before the controller's endStroke, or they would be painted
    // after the stroke has closed.
    processStrokeStack();
    m_historyBrushStack.append(QVariantMap { { kIDKey, kEndStrokeID } });
    m_queue->addOperation(makeOperation([](QXCloneAndStampProcessor& self) { self.m_controller->endStroke(); }));
}

// Builds the entry that serves both painting and history. Opacity and softness stay in percent
// here and are divided by 100 when painted, so 50 is stored as 50 and reaches the brush as 0.5.
QVariantMap QXCloneAndStampProcessor::strokePointInfoForRelativePoint(const QPointF& relativePoint,
                                                                      double relativeBrushRadius, double opacity,
                                                                      double softness) const
{
    return { { kIDKey, kBrushAtPointID },
             { kRelativePointXKey, float(relativePoint.x()) },
             { kRelativePointYKey, float(relativePoint.y()) },
             { kRelativeBrushRadiusKey, float(relativeBrushRadius) },
             { kOpacityKey, float(opacity) },
             { kSoftnessKey, float(softness) },
             { kDateKey, QDateTime::currentDateTimeUtc() } };
}

void QXCloneAndStampProcessor::updateAtRelativePoint(const QPointF& relativePoint, double relativeBrushRadius,
                                                     double opacity, double softness)
{
    // Built once and put in both stacks: m_strokeStack gives it up when it is painted,
    // m_historyBrushStack keeps it for undo.
    const QVariantMap entry = strokePointInfoForRelativePoint(relativePoint, relativeBrushRadius, opacity, softness);
    m_strokeStack.append(entry);
    m_historyBrushStack.append(entry);
    processStrokeStackIfNeeded();
}

QVariantList QXCloneAndStampProcessor::takeStrokeBatch(QVariantList& pending)
{
    QVariantList batch;
    if (pending.isEmpty())
        return batch;
    const QDateTime start = pending.first().toMap().value(kDateKey).toDateTime();
    batch.append(pending.takeFirst());
    while (!pending.isEmpty()) {
        const QDateTime date = pending.first().toMap().value(kDateKey).toDateTime();
        // Time is measured from the batch's first point, not from the previous one. With points at
        // 0, 40, 100 and 130 ms, the first three form a batch and the one at 130 starts the next.
        // A point without a valid date joins the current batch.
        if (start.isValid() && date.isValid() && start.msecsTo(date) > kStrokeBatchMilliseconds)
            break;
        batch.append(pending.takeFirst());
    }
    return batch;
}

// Called for each new point and again when a batch ends. The first point is painted right away;
// those arriving meanwhile pile up in m_strokeStack, so a slow paint leads to larger batches and
// not to a longer queue.
void QXCloneAndStampProcessor::processStrokeStackIfNeeded()
{
    // One coalesced batch in flight at a time; its end forms the next one.
    if (m_strokeOperation && !m_strokeOperation->isFinished())
        return;
    const QVariantList batch = takeStrokeBatch(m_strokeStack);
    if (batch.isEmpty())
        return;
    // The last argument makes the operation come back here when done, which keeps the chain going
    // until no points are left.
    m_strokeOperation = strokeOperationForProcessStrokePoints(batch, true, true);
    m_queue->addOperation(m_strokeOperation);
}

void QXCloneAndStampProcessor::processStrokeStack()
{
    if (m_strokeStack.isEmpty())
        return;
    QVariantList batch;
    // Takes the whole stack, without the time limit and without waiting for a batch in flight.
    // When that batch ends, its follow-up finds the stack empty and stops, so no point is painted
    // twice.
    batch.swap(m_strokeStack);
    processStrokePoints(batch, true);
}

void QXCloneAndStampProcessor::processStrokePoints(const QVariantList& points, bool updatePreview)
{
    m_queue->addOperation(strokeOperationForProcessStrokePoints(points, updatePreview, false));
}

// Makes the operation that paints a list of brush entries, used by live batches, flushes and
// replays. With updatePreview it then sends what changed to the callbacks; with continueBatches it
// asks the main thread for the next batch.
std::shared_ptr<QXOperation> QXCloneAndStampProcessor::strokeOperationForProcessStrokePoints(const QVariantList& points,
                                                                                             bool updatePreview,
                                                                                             bool continueBatches)
{
    const QRectF roi = m_roi;
    const QSizeF size = m_size;
    const ResultCallback result = m_resultCallback;
    const PreviewCallback preview = m_previewCallback;
    // Carries the operation's address into its own closure. The closure has to exist before the
    // operation does, so the address is filled in afterwards, before the operation is queued. A
    // shared pointer to the operation would make it own itself and never be freed.
    auto batchDone = std::make_shared<const QXOperation*>(nullptr);
    auto operation = makeOperation([=](QXCloneAndStampProcessor& self) {
        ravx::CloneAndStampController& controller = *self.m_controller;
        bool changed = false;
        for (const QVariant& point : points) {
            const QVariantMap entry = point.toMap();
            const QPointF relative(floatValue(entry, kRelativePointXKey), floatValue(entry, kRelativePointYKey));
            const ravx::BrushSetting setting { floatValue(entry, kRelativeBrushRadiusKey),
                                               floatValue(entry, kOpacityKey) / 100.0f,
                                               floatValue(entry, kSoftnessKey) / 100.0f };
            // With |= paint runs for each point even once changed is true; a short-circuiting ||
            // would skip the remaining points.
            changed |= controller.paint(enginePointForRelativePoint(relative), setting);
        }
        if (changed && updatePreview && (result || preview)) {
            std::shared_ptr<QXIPImage> resultImage, previewImage;
            QRectF resultRect, previewRect;
            if (result) {
                // Converted to the caller's coordinates once and used twice: obtainUpdateForRoi
                // flips it back for the engine, and the callback gets it as it is.
                resultRect = updateRectFromRavxRect(controller.getWorkingImageUpdateRect(), size);
                resultImage = self.obtainUpdateForRoi(roi, size, resultRect);
            }
            if (preview) {
                const ravx::_Size<int> previewSize = controller.getPreviewSize();
                previewRect = updateRectFromRavxRect(controller.getPreviewUpdateRect(),
                                                     QSizeF(previewSize.width, previewSize.height));
                const auto previewData = controller.getPreview();
                // The copy gives the main thread pixels of its own, which later painting on the
                // queue does not write to.
                previewImage = previewData ? QXIPImage::imageWithImageData(previewData->copy(ravx::RectZero)) : nullptr;
            }
            qxdispatch::asyncMain([=] {
                if (result)
                    result(resultImage, roi, size, resultRect);
                if (preview)
                    preview(previewImage, previewRect);
            });
        }
        // This runs even when nothing changed, because points that arrived during the batch still
        // need an operation.
        if (continueBatches) {
            // The next batch is formed on the main thread once this one is done.
            std::weak_ptr<QXCloneAndStampProcessor> weak = self.weak_from_this();
            const QXOperation* done = *batchDone;
            qxdispatch::asyncMain([weak, done] {
                if (auto processor = weak.lock()) {
                    // The closure was posted from inside the operation, which may not count as
                    // finished yet; dropping it here keeps processStrokeStackIfNeeded from
                    // returning early. The address check spares a newer batch, started after
                    // configureCloneAndStamp had forgotten this one.
                    if (processor->m_strokeOperation.get() == done)
                        processor->m_strokeOperation.reset();
                    processor->processStrokeStackIfNeeded();
                }
            });
        }
    });
    *batchDone = operation.get();
    return operation;
}

std::shared_ptr<QXIPImage> QXCloneAndStampProcessor::obtainUpdateForRoi(const QRectF& roi, const QSizeF& size,
                                                                        const QRectF& updateRect)
{
    const ravx::_Rect<float> region = ravxRoiFromRoi(roi, m_controller->getCanvasSize().height);
    // A zero update rectangle becomes RectZero, which asks for the whole output; updateResult uses
    // it that way.
    const ravx::_Rect<int> rect = ravxRectFromUpdateRect(updateRect, size);
    const auto data = m_controller->getLastResult(region, { int(size.width()), int(size.height()) }, rect);
    return data ? QXIPImage::imageWithImageData(data) : nullptr;
}

std::shared_ptr<QXIPImage> QXCloneAndStampProcessor::obtainOriginalForRoi(const QRectF& roi, const QSizeF& size)
{
    const ravx::_Size<int> canvas = m_controller->getCanvasSize();
    // Starts from the unit's current settings, so the canvas size given in configureCloneAndStamp
    // is kept while region and output size change.
    ravx::ImageTransformSettings settings = m_originalImageComputeUnit->imageTransformSettings();
    settings.roi = ravxRoiFromRoi(roi, canvas.height);
    settings.outputSize = { int(size.width()), int(size.height()) };
    // No region or size yet: the whole canvas, at its own size, as the painted result has it.
    if (settings.roi.isEmpty())
        settings.roi = { 0, 0, float(canvas.width), float(canvas.height) };
    // Comes after the region's fallback because it is derived from the region. On a 4000 by 3000
    // canvas with neither set, the region becomes the canvas and the output 4000 by 3000.
    if (settings.outputSize.isEmpty())
        settings.outputSize = { int(settings.roi.width), int(settings.roi.height) };
    // Still empty for an empty canvas, or for a region less than one pixel wide or high, whose
    // size truncates to 0.
    if (settings.outputSize.isEmpty())
        return nullptr;
    m_originalImageComputeUnit->setTransform(settings);
    const auto data = m_originalImageComputeUnit->workingImage();
    return data ? QXIPImage::imageWithImageData(data) : nullptr;
}

// Shared by previewAtRelativePoint and cancelPreview, which both change the working image without
// recording anything. Without a callback it returns before asking for the update rectangle.
std::shared_ptr<QXIPImage> QXCloneAndStampProcessor::previewResultAfterDab(const ResultCallback& resultCallback,
                                                                           const QRectF& roi, const QSizeF& size)
{
    if (!resultCallback)
        return nullptr;
    const QRectF rect = updateRectFromRavxRect(m_controller->getWorkingImageUpdateRect(), size);
    auto image = obtainUpdateForRoi(roi, size, rect);
    qxdispatch::asyncMain([=] { resultCallback(image, roi, size, rect); });
    return image;
}

void QXCloneAndStampProcessor::previewAtRelativePoint(const QPointF& relativePoint, double relativeBrushRadius,
                                                      double opacity, double softness)
{
    // Real points are queued first, so the previewed dab lies over the painting as it will be.
    processStrokeStack();
    // A newer pointer position makes an older preview pointless; cancelling it keeps quick moves
    // from filling the queue.
    if (m_previewOperation)
        m_previewOperation->cancel();
    const QRectF roi = m_roi;
    const QSizeF size = m_size;
    const ResultCallback result = m_resultCallback;
    const ravx::_Point<float> point = enginePointForRelativePoint(relativePoint);
    const ravx::BrushSetting setting { float(relativeBrushRadius), float(opacity / 100.0), float(softness / 100.0) };
    m_previewOperation = makeOperation([=](QXCloneAndStampProcessor& self) {
        self.m_controller->preview(point, setting);
        self.previewResultAfterDab(result, roi, size);
    });
    m_queue->addOperation(m_previewOperation);
}

// Does not cancel a waiting preview operation. Being queued behind it, this one removes whatever
// that preview has drawn.
void QXCloneAndStampProcessor::cancelPreview()
{
    const QRectF roi = m_roi;
    const QSizeF size = m_size;
    const ResultCallback result = m_resultCallback;
    m_queue->addOperation(makeOperation([=](QXCloneAndStampProcessor& self) {
        self.m_controller->cancelPreview();
        self.previewResultAfterDab(result, roi, size);
    }));
}

// Renders the result, the original and the preview in full from one state of the controller. The
// zero rectangles tell the callbacks that the whole image is new. A repeated call cancels the
// earlier one, whose images would be out of date.
void QXCloneAndStampProcessor::updateResult()
{
    const QRectF roi = m_roi;
    const QSizeF size = m_size;
    const ResultCallback result = m_resultCallback;
    const OriginalCallback original = m_originalCallback;
    const PreviewCallback preview = m_previewCallback;
    if (m_resultOperation)
        m_resultOperation->cancel();
    m_resultOperation = makeOperation([=](QXCloneAndStampProcessor& self) {
        const auto resultImage = self.obtainUpdateForRoi(roi, size, QRectF());
        const auto originalImage = self.obtainOriginalForRoi(roi, size);
        const auto previewData = self.m_controller->getPreview();
        const auto previewImage = previewData ? QXIPImage::imageWithImageData(previewData) : nullptr;
        // Everything pending is in these images.
        self.m_controller->getWorkingImageUpdateRect();
        self.m_controller->getPreviewUpdateRect();
        qxdispatch::asyncMain([=] {
            if (result)
                result(resultImage, roi, size, QRectF());
            if (original)
                original(originalImage, roi, size);
            if (preview)
                preview(previewImage, QRectF());
        });
    });
    m_queue->addOperation(m_resultOperation);
}

void QXCloneAndStampProcessor::createResultingLayerWithCompletion(LayerCompletion completion)
{
    if (!completion) // nothing would take the layer
        return;
    if (m_getFullLowResOperation)
        m_getFullLowResOperation->cancel();
    m_getFullLowResOperation = makeOperation(
        [completion](QXCloneAndStampProcessor& self) {
            // The pixels are produced on the queue, but the layer is built inside the main-thread
            // closure, just before the completion receives it.
            const ravx::RGBImageDataPtr data = self.m_controller->getFullResult(false);
            qxdispatch::asyncMain([completion, data] { completion(imageLayerWithImageData(data)); });
        },
        kFullResultPriority);
    m_queue->addOperation(m_getFullLowResOperation);
}

// Rebuilds the painting by sending the stored entries through the public setters and stroke
// methods, so replay and live use share one path. Their own notifications still go out during the
// replay, followed by the history one.
void QXCloneAndStampProcessor::setHistoryBrushStack(const QVariantList& stack)
{
    if (sameActions(stack, m_historyBrushStack))
        return;
    configureCloneAndStamp();
    // A replay is no user action: it records no steps of its own.
    m_replaying = true;
    QVariantList pending;
    // Queues the points collected so far as a single operation, whatever their dates, and without
    // image updates; updateResult at the end delivers the images. For begin, three points, end,
    // the three are painted together before endStroke is queued. It has to run ahead of each other
    // action to keep the stack's order.
    const auto paintPending = [&] {
        if (!pending.isEmpty())
            processStrokePoints(pending, false);
        pending.clear();
    };
    for (const QVariant& item : stack) {
        const QVariantMap entry = item.toMap();
        const QString id = entry.value(kIDKey).toString();
        if (id == kBrushAtPointID) {
            pending.append(entry);
            continue;
        }
        if (id == kSetClonePointID) {
            paintPending();
            setClonePoint(absolutePointOf(entry));
        } else if (id == kSetStampPointID) {
            paintPending();
            setStampPoint(absolutePointOf(entry));
        } else if (id == kBeginStrokeID) {
            paintPending();
            beginStroke();
        } else if (id == kEndStrokeID) {
            paintPending();
            endStroke();
        }
    }
    paintPending();
    // Reset before the notification below, so that an action an observer takes in response is
    // recorded as a normal step.
    m_replaying = false;
    // Overwrites the entries that the replayed calls appended to the old stack; brush points were
    // not appended at all. The given stack becomes the history exactly, dates included.
    m_historyBrushStack = stack;
    post(kQXCloneAndStampHistoryUpdated);
    // The replay is fully painted when this returns. The images follow later, as updateResult
    // merely queues its work.
    m_queue->waitUntilAllOperationsAreFinished();
    updateResult();
}

// The completion is called in every case. It gets the saved state after a successful write, and
// nothing when the write failed or another manager is asking.
void QXCloneAndStampProcessor::historyManagerSaveStateForHistoryWithUUID(QXHistoryManagerProtocol& manager,
                                                                         const QString& uuid,
                                                                         const QXHistoryStateCompletion& completion)
{
    std::optional<QVariantMap> saved;
    if (&manager == m_historyManager.get()) {
        const QVariantMap state { { kHistoryBrushStackKey, m_historyBrushStack } };
        QXError error;
        if (QXHistoryStateFile::write(manager.historyPath(), uuid, state, &error))
            saved = state;
        else
            QXLOG(QStringLiteral("Can't save the clone history state %1: %2").arg(uuid, error.localizedDescription()));
    }
    if (completion)
        completion(saved);
}

// Restores before calling the completion, so the painting already matches the state by then. With
// no uuid, another manager or no readable state, the painting stays and the completion gets
// nothing.
void QXCloneAndStampProcessor::historyManagerRestoreStateForUUID(QXHistoryManagerProtocol& manager,
                                                                 const std::optional<QString>& uuid,
                                                                 const QXHistoryStateCompletion& completion)
{
    std::optional<QVariantMap> state;
    if (&manager == m_historyManager.get() && uuid)
        state = QXHistoryStateFile::read(manager.historyPath(), *uuid);
    if (state) {
        const QVariant stack = state->value(kHistoryBrushStackKey);
        // A missing key counts as an empty stack and clears the painting, whereas a value of
        // another type is refused below.
        if (!stack.isValid())
            setHistoryBrushStack({}); // a state with nothing painted
        else if (stack.typeId() == QMetaType::QVariantList)
            setHistoryBrushStack(stack.toList());
        else
            state.reset(); // not a brush stack: the painting stays as it is
    }
    if (completion)
        completion(state);
}

void QXCloneAndStampProcessor::historyManagerRemoveStateForUUID(QXHistoryManagerProtocol& manager, const QString& uuid)
{
    // The manager asks only for states no step of it needs any more.
    if (&manager == m_historyManager.get())
        QXHistoryStateFile::remove(manager.historyPath(), uuid);
}

std::optional<QStringList> QXCloneAndStampProcessor::historyManagerAllTexturesFromStateUUID(QXHistoryManagerProtocol&,
                                                                                            const QString&)
{
    return QStringList(); // a brush stack names no files
}

// On a canvas 100 by 80, the point (12.7, 0.3) lies in column 12 of the bottom row and gives {12,
// 79}. A point at y = 80, on the top edge, is clamped to row 79 from the bottom and gives engine
// row 0.
ravx::_Point<int> QXCloneAndStampProcessor::enginePointForCanvasPoint(const QPointF& point, const QSizeF& canvasSize)
{
    const double w = std::floor(canvasSize.width()), h = std::floor(canvasSize.height());
    // Written as a negation so that a NaN size also ends here, before it could reach clamp with a
    // broken range.
    if (!(w >= 1 && h >= 1))
        return { 0, 0 };
    // The pixel the point lies in, counted from the bottom, then flipped: the same row for
    // the clone and the stamp point, and always a pixel of the canvas.
    const auto pixel = [](double v, double extent) {
        // Clamping comes before the cast to int, since converting a double outside int's range is
        // undefined.
        return std::isfinite(v) ? std::clamp(std::floor(v), 0.0, extent - 1) : 0.0;
    };
    const int x = int(pixel(point.x(), w));
    const int rowFromBottom = int(pixel(point.y(), h));
    return { x, int(h) - 1 - rowFromBottom };
}

// Flips y within the unit square, so 0.25 from the bottom becomes 0.75 from the top. Values
// outside 0…1 are not clamped, which lets a brush centre lie beyond the edge.
ravx::_Point<float> QXCloneAndStampProcessor::enginePointForRelativePoint(const QPointF& relativePoint)
{
    return { float(relativePoint.x()), float(1.0 - relativePoint.y()) };
}

// The engine's y is the distance from the top to the rectangle's upper edge. With height 80, a
// region at y 5 and 40 high gives 80 - 5 - 40 = 35. An unset region keeps zero width and height,
// although its y becomes the height.
ravx::_Rect<float> QXCloneAndStampProcessor::ravxRoiFromRoi(const QRectF& roi, double height)
{
    return { float(roi.x()), float(height - roi.y() - roi.height()), float(roi.width()), float(roi.height()) };
}

// The same flip undoes itself: 80 - 35 - 40 gives back 5.
QRectF QXCloneAndStampProcessor::roiFromRavxRoi(const ravx::_Rect<float>& roi, double height)
{
    return { double(roi.x), height - double(roi.y) - double(roi.height), double(roi.width), double(roi.height) };
}

QRectF QXCloneAndStampProcessor::updateRectFromRavxRect(const ravx::_Rect<int>& rect, const QSizeF& outputSize)
{
    const int w = int(outputSize.width()), h = int(outputSize.height());
    // Must be tested before the flip, in whole output pixels: for an output of 100 by 80, {0, 0,
    // 100, 80} becomes the zero rectangle, while {10, 5, 30, 40} becomes y 35 with the rest
    // unchanged.
    if (rect == ravx::_Rect<int> { 0, 0, w, h })
        return {};
    return { double(rect.x), double(h - rect.y - rect.height), double(rect.width), double(rect.height) };
}

ravx::_Rect<int> QXCloneAndStampProcessor::ravxRectFromUpdateRect(const QRectF& rect, const QSizeF& outputSize)
{
    if (rect.x() == 0 && rect.y() == 0 && rect.width() == 0 && rect.height() == 0)
        return ravx::RectZero;
    // Bounds the value so the cast can't overflow, and drops the fraction. With an output height
    // of 100.5, updateRectFromRavxRect counts 100, so engine y 10 and height 20 give 70; back
    // here, 100.5 - 70 - 20 is 10.5, which truncates to 10 again.
    const auto trunc = [](double v) { return std::isfinite(v) ? int(std::clamp(v, -1e9, 1e9)) : 0; };
    return { trunc(rect.x()), trunc(outputSize.height() - rect.y() - rect.height()), trunc(rect.width()),
             trunc(rect.height()) };
}
