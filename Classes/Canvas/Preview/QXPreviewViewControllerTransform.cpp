// The free-transform operations of the canvas: doors to the transform mode's object, which
// keeps the corner view and the transformed layer.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Modes/Tools/QXTransformCanvasMode.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

// Looks the mode object up anew on each call, and the methods below go through it. The cast gives
// null when the entry is empty or of another type, so each of them tests the result: actions then
// do nothing, and queries return an empty value.
QXTransformCanvasMode* QXPreviewViewController::transformMode() const
{
    return dynamic_cast<QXTransformCanvasMode*>(m_modes[QXModeTransform]);
}

void QXPreviewViewController::transformModeConfigurationDidFinish(const QXNotification&)
{
    if (auto* mode = transformMode())
        mode->configurationDidFinish();
}

// False both when there is no transform mode object and when it exists but is not configured yet;
// callers can't tell the two apart.
bool QXPreviewViewController::isTransformModeConfigured() const
{
    const auto* mode = transformMode();
    return mode && mode->isConfigured();
}

std::shared_ptr<QXToolConfiguratorProtocol> QXPreviewViewController::transformConfigurator() const
{
    const auto* mode = transformMode();
    return mode ? mode->configurator() : nullptr;
}

std::shared_ptr<QXIPLayer> QXPreviewViewController::transformLayer() const
{
    const auto* mode = transformMode();
    return mode ? mode->layer() : nullptr;
}

// Without a mode object this is a default QSizeF, whose width and height are -1, so test it with
// isValid or isEmpty before calculating with it.
QSizeF QXPreviewViewController::transformImageSize() const
{
    const auto* mode = transformMode();
    return mode ? mode->imageSize() : QSizeF();
}

QXTransformControlViewProtocol* QXPreviewViewController::transformView()
{
    auto* mode = transformMode();
    return mode ? mode->view() : nullptr;
}

void QXPreviewViewController::validateTransformViewVisibility()
{
    if (auto* mode = transformMode())
        mode->validateViewVisibility();
}

void QXPreviewViewController::configureTransformView()
{
    if (auto* mode = transformMode())
        mode->configureView();
}

void QXPreviewViewController::adjustTransformView()
{
    if (auto* mode = transformMode())
        mode->adjustView();
}

// The fallback is the point (0, 0), which can also be a real result. Check that the mode exists
// first if the difference matters.
QPointF QXPreviewViewController::convertPointFromTransformImageCoordinatesToTransformViewCoordinates(const QPointF& point)
{
    auto* mode = transformMode();
    return mode ? mode->imagePointToView(point) : QPointF();
}

// An empty list stands for no mode object, so check the size before indexing corners.
QList<QPointF> QXPreviewViewController::newTransformPoints()
{
    auto* mode = transformMode();
    return mode ? mode->newPoints() : QList<QPointF>();
}

void QXPreviewViewController::updateTransformWithNewPoints(const QList<QPointF>& points)
{
    if (auto* mode = transformMode())
        mode->updateWithNewPoints(points);
}

// Falls back to an invalid size, as transformImageSize does.
QSizeF QXPreviewViewController::computeTransformedSize()
{
    auto* mode = transformMode();
    return mode ? mode->transformedSize() : QSizeF();
}

void QXPreviewViewController::updateTransformSettings()
{
    if (auto* mode = transformMode())
        mode->updateSettings();
}

void QXPreviewViewController::layerAffinTransformDidChange(const QXNotification&)
{
    if (auto* mode = transformMode())
        mode->layerTransformDidChange();
}

void QXPreviewViewController::transformLockStatusDidChange(const QXNotification&)
{
    if (auto* mode = transformMode())
        mode->lockStatusDidChange();
}

// Unlike the other notification handlers here, this one passes the notification's user info on,
// since the mode needs it to learn what was typed.
void QXPreviewViewController::transformVCDidChangeParam(const QXNotification& notification)
{
    if (auto* mode = transformMode())
        mode->typedParamDidChange(notification.userInfo);
}
