/*
 * Drives a layer's painted mask. Strokes, gradients and whole-mask operations are logged as
 * entries in m_historyBrushStack and carried out on the engine's BrushController by operations on
 * the parent's processing queue, which then report through the main thread to the parent and the
 * notification center. The controller is made when first needed and is used from both sides, so
 * m_controllerMutex guards its pointer. A stroke runs from begin through points to end or cancel;
 * clear, fill and invert end an open stroke first, so their log entries do not fall inside it.
 */
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Masks/QXDodgeBurnDispatchGroup.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include "ravx/core/ThreadPool.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// Log values are single-precision numbers kept as doubles, so a log read back from a
// property list compares equal to the one written.
double single(double value)
{
    return double(float(value));
}

// The engine's y runs downwards. Narrowed first, as the log keeps it, so a replayed entry
// reaches the engine with exactly the live call's values.
ravx::_Point<float> engineRelativePoint(const QPointF& point)
{
    // A relative y of 0.25 becomes 0.75; x stays as it is.
    return { float(point.x()), 1.0f - float(point.y()) };
}

// Main-thread work: inline when already there.
void toMain(std::function<void()> work)
{
    if (qxdispatch::isMainThread())
        work();
    else
        qxdispatch::asyncMain(std::move(work));
}

} // namespace

// The mask must be owned by a shared_ptr, because enqueue and onMain depend on weak_from_this.
std::shared_ptr<QXLayerMask> QXLayerMask::create(std::weak_ptr<QXLayerMaskParent> parent)
{
    return std::shared_ptr<QXLayerMask>(new QXLayerMask(std::move(parent)));
}

QXLayerMask::QXLayerMask(std::weak_ptr<QXLayerMaskParent> parent)
    : m_parent(std::move(parent))
{ }

QXLayerMask::~QXLayerMask() = default;

// ---- queue and main-thread steps

QXOperationQueue* QXLayerMask::queue() const
{
    // Null once the parent is gone; enqueue and enqueueAndWait then run their work inline.
    const auto p = parent();
    return p ? p->parentProcessingQueue() : nullptr;
}

// The queued closure holds the mask weakly, so pending work does not keep it alive. Without a
// queue the work is finished on return and the result is null, which is why stored operations are
// tested before they are cancelled.
std::shared_ptr<QXOperation> QXLayerMask::enqueue(std::function<void(QXLayerMask&)> work)
{
    QXOperationQueue* q = queue();
    if (!q) {
        work(*this);
        return nullptr;
    }
    const std::weak_ptr<QXLayerMask> weak = weak_from_this();
    return q->addOperation(whileAlive(weak, [work = std::move(work)](const auto& self) { work(*self); }));
}

void QXLayerMask::enqueueAndWait(std::function<void(QXLayerMask&)> work)
{
    QXOperationQueue* q = queue();
    if (!q) {
        work(*this);
        return;
    }
    // Capturing `this` and `work` by reference is sound only because the caller blocks here until
    // the operation is done.
    q->addOperationAndWait([this, &work] { work(*this); });
}

// Runs inline when already on the main thread, so the report can then arrive before the calling
// method has returned.
void QXLayerMask::onMain(std::function<void(QXLayerMask&)> work)
{
    const std::weak_ptr<QXLayerMask> weak = weak_from_this();
    toMain(whileAlive(weak, [work = std::move(work)](const auto& self) { work(*self); }));
}

// Does nothing without a parent or a history manager.
void QXLayerMask::registerHistory(const QString& format)
{
    const auto p = parent();
    if (!p)
        return;
    if (const auto history = p->historyManager())
        history->registerHistoryWithActionName(format.arg(p->name()));
}

// ---- brush controller

void QXLayerMask::createBrushController()
{
    if (brushController())
        return;
    // The controller is tested again inside the operation, since another one may have been set
    // before it ran. Waiting lets callers use the controller right away, but it can still be null
    // when the parent has no engine layer or processor, so they test it each time.
    enqueueAndWait([](QXLayerMask& mask) {
        if (mask.brushController())
            return;
        const auto p = mask.parent();
        const auto layer = p ? p->cppLayer() : nullptr;
        const auto processor = p ? p->processor() : nullptr;
        if (!layer || !processor)
            return;
        // Built before the lock is taken, so readers of the pointer do not wait for its
        // construction.
        auto controller = std::make_shared<ravx::BrushController>(layer, processor->canvasSize(), false);
        {
            std::lock_guard lock(mask.m_controllerMutex);
            mask.m_brushController = std::move(controller);
        }
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXLayerMaskDidCreateBrushController, &mask);
    });
}

std::shared_ptr<ravx::BrushController> QXLayerMask::brushController() const
{
    std::lock_guard lock(m_controllerMutex);
    return m_brushController;
}

void QXLayerMask::setBrushController(std::shared_ptr<ravx::BrushController> controller)
{
    if (controller == brushController())
        return;
    // The open stroke is ended while the old controller is still in place, because endStroke needs
    // it.
    endStrokeIfNeeded();
    // Swapped on the queue and not here, so that work queued earlier still finds the old
    // controller. This counts on the queue running its operations in order.
    enqueueAndWait([&controller](QXLayerMask& mask) {
        std::lock_guard lock(mask.m_controllerMutex);
        mask.m_brushController = controller;
    });
}

void QXLayerMask::finishDrawing()
{
    if (!brushController())
        return;
    endStroke();
    setBrushController(nullptr);
}

// ---- settings

void QXLayerMask::setBrushMode(quint64 mode)
{
    // Ends an open stroke even when the mode is unchanged. The mode itself is only recorded here
    // and reaches the engine at the next beginStrokeUpdatePreview.
    endStrokeIfNeeded();
    if (mode == m_brushMode)
        return;
    m_brushMode = mode;
    m_needUpdateEraseMode = true;
}

void QXLayerMask::setEraseMode(bool erase)
{
    endStrokeIfNeeded();
    setBrushMode(erase ? 1 : 0);
}

void QXLayerMask::setDensity(double density)
{
    endStrokeIfNeeded();
    m_density = density;
    updateMaskSetting();
}

void QXLayerMask::setFeather(double feather)
{
    endStrokeIfNeeded();
    m_feather = feather;
    updateMaskSetting();
}

void QXLayerMask::updateMaskSetting()
{
    // Points still waiting are processed before the new setting is queued.
    processStrokeStack();
    createBrushController();
    // A newer setting supersedes one still waiting, so a series of quick changes need not apply
    // every step.
    if (m_updateMaskSettingsOperation)
        m_updateMaskSettingsOperation->cancel();
    // Copied here, so the operation does not read the members from the queue.
    const ravx::MaskSetting setting { float(m_density), float(m_feather) };
    m_updateMaskSettingsOperation = enqueue([setting](QXLayerMask& mask) {
        if (const auto controller = mask.brushController())
            controller->setMaskSetting(setting);
        mask.onMain([](QXLayerMask& m) {
            m.reportChanged(
                { { kQXLayerMaskDidChangeNotification, true }, { kQXLayerMaskSettingsDidChange, true } },
                true);
        });
    });
}

void QXLayerMask::applyFeatherAndDensity()
{
    processStrokeStack();
    // Unlike updateMaskSetting, this makes no controller: without one it returns before queueing
    // or reporting.
    if (!brushController())
        return;
    enqueue([](QXLayerMask& mask) {
        if (const auto controller = mask.brushController())
            controller->forceDensityFeatherApplying();
        mask.onMain([](QXLayerMask& m) {
            m.updateMaskWithInfo({ { kQXLayerMaskChangeType, kQXLayerMaskApplyFeatherAndDensity } });
        });
    });
}

// ---- strokes

void QXLayerMask::beginStrokeUpdatePreview(bool update)
{
    endStrokeIfNeeded();
    // Announced once, while the flag is still false. Inverting, and clearing without deletion, set
    // the flag themselves, so no announcement follows them.
    if (!m_paintingStarted) {
        m_paintingStarted = true;
        QXNotificationCenter::defaultCenter().post(
            kQXLayerMaskDidChangeNotification, this, { { kQXLayerMaskPaintingStarted, true } });
    }
    // Registered before the stroke adds anything to the log or the engine.
    registerHistory(kBrushStrokeActionFormat);
    createBrushController();
    m_strokeInProgress = true;
    // Modes above 2 are logged below but not passed to the engine.
    if (m_needUpdateEraseMode && m_brushMode <= 2) {
        const int mode = int(m_brushMode);
        enqueue([mode](QXLayerMask& mask) {
            if (const auto controller = mask.brushController())
                controller->setBrushMode(mode);
        });
    }
    // Taken before the begin entry is appended, so that cancelStroke removes that entry too. With
    // 5 entries in the log the start is 5; a begin and three points make 9, and a cancel cuts it
    // back to 5.
    m_strokeLogStart = m_historyBrushStack.size();
    appendToLog({ { kIDKey, kBeginStrokeID }, { kBrushModeKey, qint64(m_brushMode) } });
    const bool previews = m_updatePreviewCallback || m_updateMaskPreviewCallback;
    enqueue([previews, roi = m_roi, size = m_size](QXLayerMask& mask) {
        if (const auto controller = mask.brushController())
            controller->beginStroke();
        if (previews)
            mask.prepareWorkingMaskForStroke(roi, size);
    });
    if (update && m_updatePreviewCallback) {
        // Region, size and callback are copied, so the preview matches the moment the stroke began
        // even if the members change before the operation runs. The image is made on the queue and
        // delivered on the main thread.
        const QRectF roi = m_roi;
        const QSizeF size = m_size;
        const PreviewCallback callback = m_updatePreviewCallback;
        enqueue([roi, size, callback](QXLayerMask& mask) {
            const auto image = mask.processImageForRoi(roi, size, QRectF());
            toMain([callback, image, roi, size] { callback(image, roi, size, QRectF()); });
        });
    }
}

// Numbers are narrowed as the log keeps them, and y is stored as the caller gave it; the flip
// belongs to the engine call.
QVariantMap QXLayerMask::brushPointEntry(
    const QPointF& point, double radius, double opacity, double softness) const
{
    return { { kIDKey, kBrushAtPointID }, { kRelativePointXKey, single(point.x()) },
        { kRelativePointYKey, single(point.y()) }, { kRelativeBrushRadiusKey, single(radius) },
        { kOpacityKey, single(opacity) }, { kSoftnessKey, single(softness) } };
}

void QXLayerMask::updateAtRelativePoint(
    const QPointF& point, double relativeBrushRadius, double opacity, double softness)
{
    updateAtRelativePoint(point, relativeBrushRadius, opacity, softness, now());
}

void QXLayerMask::updateAtRelativePoint(
    const QPointF& point, double relativeBrushRadius, double opacity, double softness, double date)
{
    QVariantMap entry = brushPointEntry(point, relativeBrushRadius, opacity, softness);
    appendToLog(entry);
    // Inserted after logging, so only the waiting copy carries the date and the log stays free of
    // timing.
    entry.insert(kDateKey, date);
    m_strokeStack.append(entry);
    processStrokeStackIfNeeded();
}

void QXLayerMask::saveBrushAtRelativePoint(
    const QPointF& point, double relativeBrushRadius, double opacity, double softness)
{
    // Logs the point without drawing it: nothing goes to the waiting stack or the engine.
    appendToLog(brushPointEntry(point, relativeBrushRadius, opacity, softness));
}

void QXLayerMask::endStroke()
{
    if (!m_strokeInProgress)
        return;
    // Cleared before the rest, so an endStrokeIfNeeded reached from the calls below finds no open
    // stroke and cannot recurse.
    m_strokeInProgress = false;
    m_strokeLogStart = -1;
    if (!brushController())
        return;
    // Waiting points must be processed before the engine's endStroke is queued, or they would fall
    // outside their stroke.
    processStrokeStack();
    appendToLog({ { kIDKey, kEndStrokeID } });
    enqueue([](QXLayerMask& mask) {
        if (const auto controller = mask.brushController())
            controller->endStroke();
    });
    // Reported straight away, without waiting for the operation queued above.
    updateMaskWithInfo({ { kQXLayerMaskChangeType, kQXLayerMaskEndStroke } });
}

void QXLayerMask::endStrokeIfNeeded()
{
    if (m_strokeInProgress)
        endStroke();
}

void QXLayerMask::cancelStroke()
{
    if (!m_strokeInProgress)
        return;
    m_gradientDict.reset();
    m_gradientStroke = false;
    // Must be false before setBrushController(nullptr) below; its endStrokeIfNeeded would
    // otherwise end and log the stroke being cancelled.
    m_strokeInProgress = false;
    // A cancelled stroke never happened: a later replay must not paint it, and its queued
    // points must not land in the next stroke.
    if (m_strokeLogStart >= 0 && m_strokeLogStart <= m_historyBrushStack.size())
        m_historyBrushStack.erase(m_historyBrushStack.begin() + m_strokeLogStart, m_historyBrushStack.end());
    m_strokeLogStart = -1;
    m_strokeStack.clear();
    // Reports only when the engine says it cancelled something. Whether a mask remains is read
    // here on the queue and passed on as a plain value.
    enqueue([](QXLayerMask& mask) {
        const auto controller = mask.brushController();
        if (!controller || !controller->cancelStroke())
            return;
        const auto p = mask.parent();
        const auto layer = p ? p->cppLayer() : nullptr;
        const bool hasMask = layer && layer->hasMask();
        mask.onMain([hasMask](QXLayerMask& m) { m.updateMaskDeleted(!hasMask); });
    });
    setBrushController(nullptr);
}

// ---- gradients

void QXLayerMask::generateGradientWithBlend(
    double blend, const QPointF& point, double rotation, bool applyToPreview, bool subtract)
{
    createBrushController();
    // A replay draws every logged gradient; a drag supersedes its own earlier calls.
    if (m_gradientOperation && !m_replaying)
        m_gradientOperation->cancel();
    // Opens a stroke for the gradient and takes its begin entry back out of the log, since
    // applyGradient writes one together with the final gradient. However many steps a drag has,
    // they add nothing to the log until then. Inside a stroke that is already open,
    // m_gradientStroke is left as it is.
    if (!m_strokeInProgress) {
        beginStroke();
        m_historyBrushStack.removeLast();
        m_gradientStroke = true;
    }
    // Preview steps are not remembered; each final call replaces the previous one, so the last one
    // is logged.
    if (!applyToPreview && m_gradientStroke)
        m_gradientDict = QVariantMap { { kIDKey, kDrawGradientID }, { kRelativePointXKey, single(point.x()) },
            { kRelativePointYKey, single(point.y()) }, { kGradientRotationKey, single(rotation) },
            { kGradientBlendKey, single(blend) }, { kGradientSubtractKey, subtract } };
    const ravx::_Point<float> enginePoint = engineRelativePoint(point);
    m_gradientOperation = enqueue([=](QXLayerMask& mask) {
        const auto controller = mask.brushController();
        if (!controller)
            return;
        controller->appendGradient(float(blend), enginePoint, float(rotation), applyToPreview, subtract);
        // Reported from the main thread: the change climbs the model, which lives there.
        mask.onMain([applyToPreview](QXLayerMask& m) { m.updateMaskForGradient(applyToPreview); });
    });
}

void QXLayerMask::generateRadialGradientWithPoint(const QPointF& point, double rotation, double innerRadius,
    double outerRadius, double aspectRatio, bool invert, bool applyToPreview)
{
    createBrushController();
    // Radial gradients have their own operation handle, so a new step cancels an earlier radial
    // step and not a linear one.
    if (m_radialGradientOperation && !m_replaying)
        m_radialGradientOperation->cancel();
    if (!m_strokeInProgress) {
        beginStroke();
        m_historyBrushStack.removeLast();
        m_gradientStroke = true;
    }
    // Shares m_gradientDict with the linear gradient: whichever final call came last is the one
    // applyGradient logs.
    if (!applyToPreview && m_gradientStroke)
        m_gradientDict = QVariantMap { { kIDKey, kDrawRadialGradientID },
            { kRelativePointXKey, single(point.x()) }, { kRelativePointYKey, single(point.y()) },
            { kGradientRotationKey, single(rotation) }, { kGradientInnerRadiusKey, single(innerRadius) },
            { kGradientOuterRadiusKey, single(outerRadius) },
            { kGradientAspectRatioKey, single(aspectRatio) }, { kGradientIsInvertKey, invert } };
    const ravx::_Point<float> enginePoint = engineRelativePoint(point);
    m_radialGradientOperation = enqueue([=](QXLayerMask& mask) {
        const auto controller = mask.brushController();
        if (!controller)
            return;
        controller->appendRadialGradient(enginePoint, float(rotation), float(innerRadius), float(outerRadius),
            float(aspectRatio), invert, applyToPreview);
        mask.onMain([applyToPreview](QXLayerMask& m) { m.updateMaskForGradient(applyToPreview); });
    });
}

void QXLayerMask::applyGradient()
{
    // Writes the begin entry and the gradient; endStroke below adds the end entry when there is a
    // controller, which completes the stroke in the log. A gradient drawn inside an ordinary
    // stroke is not logged here.
    if (m_gradientStroke && m_gradientDict) {
        appendToLog({ { kIDKey, kBeginStrokeID }, { kBrushModeKey, qint64(m_brushMode) } });
        appendToLog(*m_gradientDict);
    }
    m_gradientDict.reset();
    m_gradientStroke = false;
    endStroke();
}

// Turns a logged gradient back into a final, non-preview call. The point is passed unflipped,
// because the generate methods flip y themselves; an entry with another id does nothing.
void QXLayerMask::applyGradienFromDict(const QVariantMap& entry)
{
    const QString id = entry.value(kIDKey).toString();
    const QPointF point(entry.value(kRelativePointXKey).toFloat(), entry.value(kRelativePointYKey).toFloat());
    const float rotation = entry.value(kGradientRotationKey).toFloat();
    if (id == kDrawRadialGradientID)
        generateRadialGradientWithPoint(point, rotation, entry.value(kGradientInnerRadiusKey).toFloat(),
            entry.value(kGradientOuterRadiusKey).toFloat(), entry.value(kGradientAspectRatioKey).toFloat(),
            entry.value(kGradientIsInvertKey).toBool(), false);
    else if (id == kDrawGradientID)
        generateGradientWithBlend(entry.value(kGradientBlendKey).toFloat(), point, rotation, false,
            entry.value(kGradientSubtractKey).toBool());
}

// ---- whole mask

void QXLayerMask::clearMaskWithNextDelete(bool nextDelete)
{
    endStrokeIfNeeded();
    // Registered before resetState, which empties the log and drops the stored mask.
    registerHistory(nextDelete ? kMaskDeletedActionFormat : kMaskClearedActionFormat);
    resetState();
    // A controller made only for this operation is removed again at the end; one that was already
    // there stays.
    const bool hadController = brushController() != nullptr;
    if (!hadController)
        createBrushController();
    // Follows the reset, so the log now starts from this entry alone.
    appendToLog({ { kIDKey, kClearMaskID } });

    const auto group = QXDodgeBurnDispatchGroup::shared().group();
    group->enter();
    // Waits, so the engine's mask is cleared before the report below goes out.
    enqueueAndWait([](QXLayerMask& mask) {
        if (const auto controller = mask.brushController())
            controller->clear();
    });
    const std::weak_ptr<QXLayerMask> weak = weak_from_this();
    // Uses toMain with a weak pointer instead of onMain, because the closure must reach
    // group->leave() even after the mask has gone.
    toMain([weak, group, nextDelete] {
        if (const auto self = weak.lock()) {
            if (const auto p = self->parent())
                p->childDidChangeState(self.get(),
                    { { kQXLayerMaskDidChangeNotification, false }, { kQXLayerMaskDeleted, nextDelete } });
            QXNotificationCenter::defaultCenter().post(kQXLayerMaskDidChangeNotification, self.get());
        }
        group->leave(); // whatever happened to the mask, the group must empty
    });
    if (!hadController)
        setBrushController(nullptr);
    if (!nextDelete)
        m_paintingStarted = true;
}

void QXLayerMask::fillMask()
{
    endStrokeIfNeeded();
    registerHistory(kMaskFilledActionFormat);
    // A fill does not depend on what was painted before, so the old log is dropped and replay
    // starts from the fill entry.
    resetState();
    appendToLog({ { kIDKey, kFillMaskID } });
    const bool hadController = brushController() != nullptr;
    if (!hadController)
        createBrushController();
    enqueue([](QXLayerMask& mask) {
        if (const auto controller = mask.brushController())
            controller->setFill();
        mask.onMain([](QXLayerMask& m) {
            m.reportChanged({ { kQXLayerMaskDidChangeNotification, true } }, true);
        });
    });
    // Waits its turn behind the fill queued above, which therefore still finds its controller.
    if (!hadController)
        setBrushController(nullptr);
}

void QXLayerMask::invertMask()
{
    endStrokeIfNeeded();
    m_paintingStarted = true;
    registerHistory(kMaskInvertedActionFormat);
    // Appended without a reset: the inverted result depends on the earlier entries, so they have
    // to stay in the log.
    appendToLog({ { kIDKey, kInvertMaskID } });
    const bool hadController = brushController() != nullptr;
    if (!hadController)
        createBrushController();
    enqueue([](QXLayerMask& mask) {
        if (const auto controller = mask.brushController())
            controller->invert();
        mask.onMain([](QXLayerMask& m) {
            m.reportChanged({ { kQXLayerMaskDidChangeNotification, true } }, true);
            QXNotificationCenter::defaultCenter().post(kQXLayerMaskDidInvert, &m);
        });
    });
    if (!hadController)
        setBrushController(nullptr);
}

void QXLayerMask::generatePolygon(
    const QPainterPath& path, const QSizeF& imageSize, const QRectF&, const PolygonCallback& callback)
{
    // The mask truncates the size to whole pixels; a side that counts as no size gives an empty
    // buffer and no rows to fill.
    auto mask = std::make_shared<QXIPMask>(imageSize, std::nullopt);
    const qint64 w = mask->width(), h = mask->height();
    std::vector<float> values(size_t(w * h), 0.0f);
    // Pixel (c, r) is 1 when the path holds the point (c, r). Each row crosses the path's
    // edges at a few places; between crossings the fill rule decides, so the cost is per row
    // and per edge, not per pixel and per edge.
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    const bool winding = path.fillRule() == Qt::WindingFill;
    // Rows can be filled in parallel because each call writes only its own rows and keeps its own
    // crossings list.
    ravx::parallelForRows(int(h), [&](int y0, int y1) {
        std::vector<std::pair<double, int>> crossings;
        for (int r = y0; r < y1; ++r) {
            crossings.clear();
            const double y = r;
            for (const QPolygonF& polygon : polygons) {
                const qsizetype n = polygon.size();
                for (qsizetype i = 0; i < n; ++i) {
                    // The modulo joins the last point to the first, so an open subpath is treated
                    // as closed.
                    const QPointF a = polygon[i], b = polygon[(i + 1) % n];
                    // Skips edges with both ends on the same side of the row. An end exactly on
                    // the row counts as above it, so a vertex shared by two edges passing through
                    // is counted once, and horizontal edges never reach the division.
                    if ((a.y() <= y) == (b.y() <= y))
                        continue;
                    const double x = a.x() + (y - a.y()) / (b.y() - a.y()) * (b.x() - a.x());
                    crossings.emplace_back(x, b.y() > a.y() ? 1 : -1);
                }
            }
            std::sort(crossings.begin(), crossings.end());
            float* row = values.data() + size_t(r) * size_t(w);
            // Two nested outlines drawn in the same direction give winding counts 1, 2, 1, 0, so
            // the inner area is filled; under the odd-even rule the counts 1, 2, 3, 4 leave it
            // empty.
            int count = 0;
            for (size_t k = 0; k < crossings.size(); ++k) {
                count += winding ? crossings[k].second : 1;
                const bool inside = winding ? count != 0 : (count & 1) != 0;
                if (!inside || k + 1 == crossings.size())
                    continue;
                // Half-open spans, as the rows are: a column on a left edge is inside, on a right edge not.
                const double from = std::ceil(crossings[k].first),
                             to = std::ceil(crossings[k + 1].first) - 1.0;
                // Crossings at 2.0 and 5.5 fill columns 2 to 5; with the right edge at exactly 5.0
                // the span ends at 4. Clamping cuts off whatever lies outside the image, and a
                // span wholly outside ends up empty.
                const qint64 c0 = qint64(std::max(0.0, from)), c1 = qint64(std::min(double(w - 1), to));
                for (qint64 c = c0; c <= c1; ++c)
                    row[c] = 1.0f;
            }
        }
    });
    mask->setBuffer(std::move(values));
    // The polygon is only handed to the callback; this mask reports an update when the callback
    // returns true.
    if (callback && callback(mask))
        updateMask();
}

// ---- change reports

void QXLayerMask::reportChanged(const QVariantMap& info, bool postNotification)
{
    // The parent is told on the calling thread, so queued operations come here through onMain.
    if (const auto p = parent())
        p->childDidChangeState(this, info);
    if (postNotification)
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXLayerMaskDidChangeNotification, this);
}

void QXLayerMask::updateMaskDeleted(bool deleted)
{
    updateMaskWithInfo({ { kQXLayerMaskDeleted, deleted } });
}

void QXLayerMask::updateMaskForGradient(bool dragStep)
{
    QVariantMap info { { kQXLayerMaskDeleted, false } };
    // A drag step is shown at once: the processor posts it without waiting for more changes.
    if (dragStep)
        info.insert(kQXProcessingSyncNotifyKey, true);
    updateMaskWithInfo(info);
}

void QXLayerMask::updateMaskWithInfo(const QVariantMap& info)
{
    // The parent receives the copy with the change flag added, while the notification sent under
    // the parent's sender carries the original info. The one sent for the mask itself carries
    // none.
    QVariantMap report = info;
    report.insert(kQXLayerMaskDidChangeNotification, true);
    const auto p = parent();
    if (p)
        p->childDidChangeState(this, report);
    auto& center = QXNotificationCenter::defaultCenter();
    center.postOnMainThread(kQXLayerMaskDidChangeNotification, this);
    if (p)
        center.postOnMainThread(kQXLayerMaskDidChangeNotification, p->notificationSender(), info);
}

void QXLayerMask::resetState()
{
    // Comes first because ending a stroke can append to the log, which is emptied below. Only the
    // stored history is reset here; the caller changes the engine's mask itself.
    endStrokeIfNeeded();
    // A gradient previewed before the mask was replaced must not come back with a later apply.
    m_gradientDict.reset();
    m_gradientStroke = false;
    m_historyMaskName.clear();
    m_historyBrushStack.clear();
    m_historyMaskPtr.reset();
}
