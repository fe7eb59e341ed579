// The free-transform corner view of mode 4: the layer's affine transform drawn as three corners
// over the canvas, and the dragged corners turned back into the layer's transform and the
// option bar's size and angle.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Tools/QXTransformControlViewProtocol.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QColor>
#include <QWidget>

QXTransformControlViewProtocol* QXPreviewViewController::transformView()
{
    if (!m_transformView) {
        m_transformView = QXInjectorService::shared().makeInstanceByProtocol<QXTransformControlViewProtocol>();
        if (!m_transformView)
            return nullptr; // no transform tool in this build
        m_transformView->view()->setParent(this);
        m_transformView->view()->setGeometry(rect());
        configureTransformView();
        validateTransformViewVisibility();
    }
    return m_transformView.get();
}

void QXPreviewViewController::validateTransformViewVisibility()
{
    if (m_transformView)
        m_transformView->view()->setVisible(currentMode() == QXModeTransform);
}

void QXPreviewViewController::configureTransformView()
{
    if (!m_transformView)
        return;
    m_transformView->setControlPointColor(Qt::white);
    m_transformView->setControlPointRadius(6);
    m_transformView->setEventCallback([self = QPointer<QXPreviewViewController>(this)](int type, QInputEvent*) {
        if (!self)
            return;
        if (type == QXTransformControlViewProtocol::kSmartMagnifyEventType)
            self->imageView()->smartZoom();
        else
            self->updateTransform();
    });
}

void QXPreviewViewController::adjustTransformView()
{
    if (toMode() != QXModeTransform || !m_transformModeConfigured)
        return;
    auto* view = transformView();
    if (!view)
        return;
    view->view()->setGeometry(rect());
    view->view()->show();
    view->view()->raise();
    const double w = m_transformImageSize.width(), h = m_transformImageSize.height();
    view->adjustParametersForPoints({
        { QXTransformControlViewProtocol::kTopLeftCornerKey,
          convertPointFromTransformImageCoordinatesToTransformViewCoordinates({ 0, h }) },
        { QXTransformControlViewProtocol::kBottomLeftCornerKey,
          convertPointFromTransformImageCoordinatesToTransformViewCoordinates({ 0, 0 }) },
        { QXTransformControlViewProtocol::kBottomRightCornerKey,
          convertPointFromTransformImageCoordinatesToTransformViewCoordinates({ w, 0 }) },
    });
}

QPointF QXPreviewViewController::transformImagePointToCanvas(const QPointF& point) const
{
    return qxoverlay::imagePointToCanvas(point, m_transformImageSize, m_canvasSize, m_affineTransform);
}

QPointF QXPreviewViewController::convertPointFromTransformImageCoordinatesToTransformViewCoordinates(const QPointF& point)
{
    if (m_transformImageSize.isNull() || m_canvasSize.isNull())
        return {};
    const QPointF inView = imageView()->transformPointFromImageCoordinateSystem(transformImagePointToCanvas(point));
    // The transform view covers this controller's view, as the image view does: both y-up.
    return qxoverlay::convertPoint(inView, imageView(), m_transformView ? m_transformView->view() : nullptr);
}

QList<QPointF> QXPreviewViewController::newTransformPoints()
{
    QList<QPointF> points;
    auto* view = transformView();
    if (!view)
        return points;
    for (const QPointF& corner : { view->absoluteTopLeft(), view->absoluteBottomLeft(), view->absoluteBottomRight() })
        points.append(imageView()->transformPointToImageCoordinateSystem(
            qxoverlay::convertPoint(corner, view->view(), imageView())));
    return points;
}

void QXPreviewViewController::updateTransformWithNewPoints(const QList<QPointF>& points)
{
    if (points.size() != 3)
        return;
    const auto transform = qxoverlay::transformForCorners(m_transformImageSize, points);
    if (!transform)
        return; // a degenerate quadrilateral keeps the last good transform
    m_affineTransform = transform;
    if (m_transformLayer)
        m_transformLayer->setAffineTransform(transform);
}

QSizeF QXPreviewViewController::computeTransformedSize()
{
    return qxoverlay::transformedSize(newTransformPoints());
}

void QXPreviewViewController::updateTransformSettings()
{
    const auto state = appState();
    auto* view = transformView();
    if (!state || !view)
        return;
    state->transformSettings().setSize(computeTransformedSize());
    state->transformSettings().setAngle(qxoverlay::degreesFromRadians(view->angle()));
}

void QXPreviewViewController::layerAffinTransformDidChange(const QXNotification&)
{
    if (m_transformLayer)
        m_affineTransform = m_transformLayer->affineTransform();
    adjustTransformView();
    updateTransformSettings();
}

void QXPreviewViewController::transformLockStatusDidChange(const QXNotification&)
{
    const auto state = appState();
    if (!state || !m_transformView)
        return;
    m_transformView->setLocked(state->transformSettings().isLocked());
    m_transformView->setAspectRatio(state->transformSettings().aspectRatio());
    m_transformView->view()->update();
}

void QXPreviewViewController::transformVCDidChangeParam(const QXNotification& notification)
{
    const auto state = appState();
    if (!state || !m_transformView)
        return;
    const auto& settings = state->transformSettings();
    const QVariantMap& info = notification.userInfo;
    double angle = m_transformView->angle();
    if (info.contains(QStringLiteral("angle")))
        angle = qxoverlay::radiansFromDegrees(info.value(QStringLiteral("angle")).toDouble());
    const QSizeF wanted = lockedTransformSize(settings.size(), settings.aspectRatio(), settings.isLocked(), info);
    m_transformView->setAngle(angle);
    const QSizeF now = computeTransformedSize();
    const QSizeF viewSize = m_transformView->size();
    // The view's own size scales by what the typed size asks of the transformed one.
    if (now.width() > 0 && now.height() > 0)
        m_transformView->setSize({ viewSize.width() * wanted.width() / now.width(),
                                   viewSize.height() * wanted.height() / now.height() });
    updateTransform();
}
