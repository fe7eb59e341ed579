// The clone-and-stamp operations of the canvas: doors to the clone mode's object, which keeps
// the overlay, the processor the strokes go to and the apply.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Modes/Tools/QXCloneCanvasMode.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

// Routes the canvas's clone-and-stamp work to the QXCloneCanvasMode object held in m_modes. All
// but one of the methods start from cloneMode(), which looks the object up anew on each call, so
// no pointer to it is cached here. When the lookup fails, getters return null and the other calls
// do nothing. Settings notifications and the overlay's pointer events take the same path through
// the toClone template, which makes the null check for them. The exception is
// insertIndexAboveLayer, which needs no mode and only works out a position in the processor's
// layer list.
QXCloneCanvasMode* QXPreviewViewController::cloneMode() const
{
    // The cast gives null both for an empty entry and for a mode object of another type, so
    // callers have a single case to test.
    return dynamic_cast<QXCloneCanvasMode*>(m_modes[QXModeClone]);
}

std::shared_ptr<QXCloneAndStampProcessorProtocol> QXPreviewViewController::cloneAndStampProcessor() const
{
    const auto* mode = cloneMode();
    // Without a clone mode the result is an empty shared_ptr, so callers must test it before use.
    return mode ? mode->processor() : nullptr;
}

void QXPreviewViewController::setCloneAndStampProcessor(const std::shared_ptr<QXCloneAndStampProcessorProtocol>& processor)
{
    // With no clone mode the processor is dropped, not kept for later: it has to be set again once
    // the mode exists.
    if (auto* mode = cloneMode())
        mode->setProcessor(processor);
}

std::shared_ptr<QXCloneConfiguratorProtocol> QXPreviewViewController::cloneConfigurator() const
{
    const auto* mode = cloneMode();
    return mode ? mode->configurator() : nullptr;
}

QXCloneAndStampViewProtocol* QXPreviewViewController::cloneAndStampView()
{
    auto* mode = cloneMode();
    // A raw pointer that is null whenever the mode is missing.
    return mode ? mode->view() : nullptr;
}

void QXPreviewViewController::validateCloneAndStampViewVisibility()
{
    if (auto* mode = cloneMode())
        mode->validateViewVisibility();
}

void QXPreviewViewController::observeNotificationsFromCloneAndStampSettings()
{
    if (auto* mode = cloneMode())
        mode->observeSettings();
}

void QXPreviewViewController::stopObservingNotificationsFromCloneAndStampSettings()
{
    if (auto* mode = cloneMode())
        mode->stopObservingSettings();
}

void QXPreviewViewController::adjustCloneAndStampView()
{
    if (auto* mode = cloneMode())
        mode->adjustView();
}

namespace {

// One door per clone report: the report goes to the clone mode's handler.
template <class Handler, class... Args>
void toClone(QXCloneCanvasMode* mode, Handler handler, Args&&... args)
{
    // Calling a member function through a null pointer is undefined behaviour, so this check is
    // what lets callers pass cloneMode() in untested. Forwarding keeps an lvalue argument, such as
    // the overlay view, a reference all the way to the handler instead of copying it.
    if (mode)
        (mode->*handler)(std::forward<Args>(args)...);
}

} // namespace

void QXPreviewViewController::cloneAndStampBrushRadiusDidChange(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::brushRadiusDidChange);
}

void QXPreviewViewController::cloneAndStampSoftnessDidChange(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::softnessDidChange);
}

void QXPreviewViewController::cloneAndStampOpacityDidChange(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::opacityDidChange);
}

void QXPreviewViewController::cloneAndStampBrushControlPresetButtonPressed(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::brushPresetPressed);
}

void QXPreviewViewController::cloneAndStampDidApply(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::didApply);
}

void QXPreviewViewController::cloneAndStampEraseModeDidChange(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::eraseModeDidChange);
}

void QXPreviewViewController::cloneAndStampHandModeDidChange(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::handModeDidChange);
}

void QXPreviewViewController::clonePointUpdated(const QXNotification&)
{
    toClone(cloneMode(), &QXCloneCanvasMode::clonePointUpdated);
}

void QXPreviewViewController::stampPointUpdated(const QXNotification& notification)
{
    // Only the sender travels on, so the mode's handler sees nothing else of the notification.
    toClone(cloneMode(), &QXCloneCanvasMode::stampPointUpdated, notification.sender);
}

void QXPreviewViewController::cloneHistoryUpdated(const QXNotification& notification)
{
    toClone(cloneMode(), &QXCloneCanvasMode::historyUpdated, notification.sender);
}

void QXPreviewViewController::beginDrawInCloneAndStamp(const QXNotification& notification)
{
    toClone(cloneMode(), &QXCloneCanvasMode::beginDraw, notification.sender);
}

// Gives the index at which a new layer lands directly above the given one. With top-level layers
// A, B, C, passing B (index 1) gives 2, and so does a sublayer of B after one climb. The pointer
// is taken by value, so climbing leaves the caller's own pointer alone.
quint64 QXPreviewViewController::insertIndexAboveLayer(const QXRavxProcessor& processor, std::shared_ptr<QXIPLayer> layer)
{
    // A sublayer is in no top-level list: climb to the top-level layer that holds it.
    while (layer) {
        // A negative index means the layer is not in the processor's list, while 0 is a valid hit
        // for the first layer.
        const qsizetype found = processor.indexOfLayer(layer);
        if (found >= 0)
            return quint64(found + 1);
        // A missing parent, or one that is not a QXIPLayer, casts to null and ends the loop.
        layer = std::dynamic_pointer_cast<QXIPLayer>(layer->parent());
    }
    // Reached for a null layer or one with no listed ancestor: the index past the last entry puts
    // the new layer at the end, 3 for a list of three.
    return quint64(processor.layers().size());
}

// ---- the overlay's reports

void QXPreviewViewController::viewChooseClonePoint(QXCloneAndStampViewProtocol& view, const QPointF& point)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewChooseClonePoint, view, point);
}

void QXPreviewViewController::viewChooseStampPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewChooseStampPoint, view, point, pressure);
}

void QXPreviewViewController::viewBeginDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewBeginDrawAtPoint, view, point, pressure);
}

void QXPreviewViewController::viewDrawToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewDrawToPoint, view, point, pressure);
}

void QXPreviewViewController::viewEndDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewEndDrawAtPoint, view, point);
}

void QXPreviewViewController::viewMoveToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewMoveToPoint, view, point);
}

void QXPreviewViewController::viewOptionFlagDidChange(QXCloneAndStampViewProtocol& view, bool pressed)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewOptionFlagDidChange, view, pressed);
}

void QXPreviewViewController::viewSmartZoom(QXCloneAndStampViewProtocol& view, QInputEvent* event)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewSmartZoom, view, event);
}

void QXPreviewViewController::viewDidHideBrushCursor(QXCloneAndStampViewProtocol& view)
{
    toClone(cloneMode(), &QXCloneCanvasMode::viewDidHideBrushCursor, view);
}
