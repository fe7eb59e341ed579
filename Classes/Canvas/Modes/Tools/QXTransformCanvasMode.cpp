/*
 * Keeps a layer's affine transform and three draggable corners in step with each other. preEnter
 * starts the configurator; configurationDidFinish then takes over the layer and its sizes,
 * subscribes to layer and settings changes and places the corners. Edits travel from the corner
 * view through newPoints and updateWithNewPoints to the layer, and changes of the layer come back
 * through layerTransformDidChange to the corners and the option bar's values. m_affineTransform is
 * what both directions share, and preEscape takes everything down behind the blur.
 */
#include "Classes/Canvas/Modes/Tools/QXTransformCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Canvas/Tools/QXTransformControlViewProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Frameworks/QXServices/UI/Progress/QXBlurProgressView.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QColor>
#include <QWidget>

namespace {

// Two observer groups, so that preEnter can renew the configuration observer alone, while
// stopObservingTransform drops both.
const QString kConfigurationGroup = QStringLiteral("transformConfiguration");
const QString kTransformGroup = QStringLiteral("transform");

} // namespace

void QXTransformCanvasMode::transitStart(quint64)
{
    if (m_view)
        m_view->view()->hide();
}

void QXTransformCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold> hold)
{
    m_configurator.reset();
    QXPreviewViewController& preview = canvas();
    // The teardown waits for the blur view's callback. The lambda's copy of the hold keeps it
    // alive until releaseAfterCroppedBackground receives it.
    preview.blurView()->showWithContentsOfView(preview.imageViewsContainer(), [this, hold] {
        if (const auto model = document())
            if (const auto history = model->historyManager())
                history->cancelTemporaryHistory();
        stopObservingTransform();
        imageView()->endTransformMode();
        QXPreviewViewController& preview = canvas();
        for (const auto& processor : { preview.workingProcessor(), preview.lowResPreviewProcessor(),
                 preview.croppedBackgroundProcessor(), preview.notCroppedBackgroundProcessor() })
            if (processor)
                processor->clearMemory();
        preview.updatePreview();
        releaseAfterCroppedBackground(
            hold, [](QXPreviewViewController& self, std::shared_ptr<QXImageProtocol> image) {
                // A null image leaves the low-resolution picture as it is.
                if (image)
                    self.imageView()->setProcessedCroppedLowRes(image, true);
            });
    });
}

void QXTransformCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold> hold)
{
    const auto state = appState();
    if (!state || !document())
        return;
    if (const auto processor = canvas().workingProcessor())
        processor->setEditedLayer(nullptr);
    imageView()->setMode(QXImageViewModeNormal);
    // Holds adjustView back until configurationDidFinish has stored this entry's layer and sizes;
    // a delayed call from visibleRegionMoved would otherwise place corners from the previous ones.
    m_configured = false;
    if (m_view)
        m_view->view()->hide();
    stopObserving(kConfigurationGroup);
    // Subscribed before configure() is called, so a configurator that reports from within that
    // call is still heard.
    observe(kConfigurationGroup, QXTransformSettings::kQXTransformModeConfigurationDidFinish,
        &state->transformSettings(), [this](const QXNotification& notification) {
            canvas().transformModeConfigurationDidFinish(notification);
        });
    m_configurator = makeTool<QXTransformConfiguratorProtocol>();
    // The configurator takes over the hold. Without a configurator the hold is destroyed when
    // preEnter returns.
    if (m_configurator)
        m_configurator->configure(std::move(hold));
}

void QXTransformCanvasMode::configurationDidFinish()
{
    const auto state = appState();
    if (!state)
        return;
    auto& settings = state->transformSettings();
    // Must be set before adjustView below, which returns early while it is false.
    m_configured = true;
    m_layer = settings.transformLayer();
    // Clears the observers of an earlier layer and the configuration observer too, so from here
    // only the transform group added below is live.
    stopObservingTransform();
    if (m_layer) {
        const void* layer = static_cast<const QXIPLayer*>(m_layer.get());
        const auto followLayer = [this](const QXNotification&) { layerTransformDidChange(); };
        observe(kTransformGroup, QXIPLayer::kQXLayerDidChangeTransformNotification, layer, followLayer);
        observe(kTransformGroup, QXIPLayer::kQXLayerDidChangeScaleTextureNotification, layer, followLayer);
    }
    observe(kTransformGroup, QXTransformSettings::QXTransformSEttingsLockStatusDidChange, &settings,
        [this](const QXNotification&) { lockStatusDidChange(); });
    observe(kTransformGroup, QXTransformSettings::QXTransformVCDidChangeParam, &settings,
        [this](const QXNotification& notification) { typedParamDidChange(notification.userInfo); });
    const auto processor = canvas().workingProcessor();
    m_imageSize = m_layer ? m_layer->imageSize() : QSizeF();
    m_canvasSize = processor ? processor->canvasSize() : QSizeF();
    m_affineTransform = m_layer ? m_layer->affineTransform() : std::nullopt;
    if (m_layer)
        imageView()->beginTransformModeForLayer(
            m_layer, settings.previewImage(), settings.backgroundImage(), settings.maskImage());
    // The order matters: updateSettings measures the corners, so they have to be placed first.
    adjustView();
    updateSettings();
    if (auto* corners = view()) {
        corners->setLocked(settings.isLocked());
        corners->setAspectRatio(settings.aspectRatio());
        corners->view()->update();
    }
    forceZoomFit();
    // Shown last in case the zoom change moves the visible region, since visibleRegionMoved hides
    // the corners until its delay has passed.
    if (auto* corners = view())
        corners->view()->show();
}

void QXTransformCanvasMode::stopObservingTransform()
{
    stopObserving(kTransformGroup);
    stopObserving(kConfigurationGroup);
}

void QXTransformCanvasMode::visibleRegionMoved()
{
    if (currentMode() != QXModeTransform && toMode() != QXModeTransform)
        return;
    // Corner positions are stale as soon as the region moves, so the view is hidden at once and
    // adjustView brings it back after the delay.
    if (m_view)
        m_view->view()->hide();
    performLater(
        QStringLiteral("adjustTransformView"), [this] { adjustView(); },
        QXPreviewViewController::kTransformViewRelayoutDelay);
}

void QXTransformCanvasMode::layout()
{
    if (m_view)
        m_view->view()->setGeometry(canvasWidget()->rect());
}

void QXTransformCanvasMode::reset()
{
    // The corner view itself is kept and used again on the next entry; only what belongs to the
    // current layer is dropped.
    m_configurator.reset();
    stopObservingTransform();
    m_layer.reset();
    m_affineTransform.reset();
    m_imageSize = m_canvasSize = QSizeF();
    m_configured = false;
}

// ---- the corner view

QXTransformControlViewProtocol* QXTransformCanvasMode::view()
{
    // Created on first use and then reused. The result can be null, so callers test it before
    // touching the corners.
    if (!m_view) {
        m_view = QXInjectorService::shared().makeInstanceByProtocol<QXTransformControlViewProtocol>();
        if (!m_view)
            return nullptr; // no transform tool in this build
        m_view->view()->setParent(canvasWidget());
        m_view->view()->setGeometry(canvasWidget()->rect());
        configureView();
        validateViewVisibility();
    }
    return m_view.get();
}

void QXTransformCanvasMode::validateViewVisibility()
{
    if (m_view)
        m_view->view()->setVisible(currentMode() == QXModeTransform);
}

void QXTransformCanvasMode::configureView()
{
    if (!m_view)
        return;
    m_view->setControlPointColor(Qt::white);
    m_view->setControlPointRadius(6);
    // The view is the canvas's child and this object's: neither outlives the other.
    m_view->setEventCallback([this](int type, QInputEvent*) {
        // Any event other than the smart magnify counts as a change of the corners. The event
        // object is not needed, because newPoints reads the positions back from the view.
        if (type == QXTransformControlViewProtocol::kSmartMagnifyEventType)
            imageView()->smartZoom();
        else
            updateWithNewPoints(newPoints());
    });
}

void QXTransformCanvasMode::adjustView()
{
    if (toMode() != QXModeTransform || !m_configured)
        return;
    auto* corners = view();
    if (!corners)
        return;
    corners->view()->setGeometry(canvasWidget()->rect());
    corners->view()->show();
    corners->view()->raise();
    const double w = m_imageSize.width(), h = m_imageSize.height();
    // Three corners fix an affine map, the fourth follows from them. Image points are y-up: for a
    // 400 by 300 image they are (0, 300), (0, 0) and (400, 0), and the top right is (0, 300) +
    // (400, 0) - (0, 0) = (400, 300).
    corners->adjustParametersForPoints({
        { QXTransformControlViewProtocol::kTopLeftCornerKey, imagePointToView({ 0, h }) },
        { QXTransformControlViewProtocol::kBottomLeftCornerKey, imagePointToView({ 0, 0 }) },
        { QXTransformControlViewProtocol::kBottomRightCornerKey, imagePointToView({ w, 0 }) },
    });
}

// Goes through three spaces: the layer's own pixels, the canvas by way of m_affineTransform, then
// the image view and from there the corner view. What the image view calls its image coordinate
// system is the canvas here, not the layer.
QPointF QXTransformCanvasMode::imagePointToView(const QPointF& point)
{
    if (m_imageSize.isNull() || m_canvasSize.isNull())
        return {};
    const QPointF inView = imageView()->transformPointFromImageCoordinateSystem(
        qxoverlay::imagePointToCanvas(point, m_imageSize, m_canvasSize, m_affineTransform));
    // The transform view covers the canvas, as the image view does: both y-up.
    return qxoverlay::convertPoint(inView, imageView(), m_view ? m_view->view() : nullptr);
}

QList<QPointF> QXTransformCanvasMode::newPoints()
{
    QList<QPointF> points;
    auto* corners = view();
    if (!corners)
        return points;
    // The way back from imagePointToView, but it stops at the canvas: the layer's transform is
    // still contained in these points. The order top left, bottom left, bottom right is the one
    // transformForCorners is given.
    for (const QPointF& corner :
        { corners->absoluteTopLeft(), corners->absoluteBottomLeft(), corners->absoluteBottomRight() })
        points.append(imageView()->transformPointToImageCoordinateSystem(
            qxoverlay::convertPoint(corner, corners->view(), imageView())));
    return points;
}

void QXTransformCanvasMode::updateWithNewPoints(const QList<QPointF>& points)
{
    // newPoints returns an empty list when there is no corner view; this stops it before a
    // transform is computed from it.
    if (points.size() != 3)
        return;
    const auto transform = qxoverlay::transformForCorners(m_imageSize, points);
    if (!transform)
        return; // a degenerate quadrilateral keeps the last good transform
    m_affineTransform = transform;
    // When the layer announces this change, layerTransformDidChange reads the transform back,
    // places the corners again and refreshes the settings.
    if (m_layer)
        m_layer->setAffineTransform(transform);
}

QSizeF QXTransformCanvasMode::transformedSize()
{
    // Measured from the corners as they stand, not from m_affineTransform, so it already reflects
    // an angle or size just set on the view.
    return qxoverlay::transformedSize(newPoints());
}

void QXTransformCanvasMode::updateSettings()
{
    const auto state = appState();
    auto* corners = view();
    if (!state || !corners)
        return;
    state->transformSettings().setSize(transformedSize());
    // The view keeps its angle in radians and the settings keep degrees: pi / 2 is stored as 90.
    state->transformSettings().setAngle(qxoverlay::degreesFromRadians(corners->angle()));
}

void QXTransformCanvasMode::layerTransformDidChange()
{
    // Read first, because adjustView maps the corners through m_affineTransform and updateSettings
    // then measures the result.
    if (m_layer)
        m_affineTransform = m_layer->affineTransform();
    adjustView();
    updateSettings();
}

void QXTransformCanvasMode::lockStatusDidChange()
{
    const auto state = appState();
    // Tests m_view instead of calling view(), so a lock change does not create the corner view.
    if (!state || !m_view)
        return;
    m_view->setLocked(state->transformSettings().isLocked());
    m_view->setAspectRatio(state->transformSettings().aspectRatio());
    m_view->view()->update();
}

void QXTransformCanvasMode::typedParamDidChange(const QVariantMap& info)
{
    const auto state = appState();
    if (!state || !m_view)
        return;
    const auto& settings = state->transformSettings();
    // The current angle is the default, so typing only a size leaves the rotation alone.
    double angle = m_view->angle();
    if (info.contains(QStringLiteral("angle")))
        angle = qxoverlay::radiansFromDegrees(info.value(QStringLiteral("angle")).toDouble());
    const QSizeF wanted = QXPreviewViewController::lockedTransformSize(
        settings.size(), settings.aspectRatio(), settings.isLocked(), info);
    // Set before transformedSize() is called, so the measured size belongs to the corners at the
    // new angle.
    m_view->setAngle(angle);
    const QSizeF now = transformedSize();
    // Each axis is scaled by itself. With a view size of 200 by 100, a transformed size of 400 by
    // 200 and a wanted 600 by 200, the view becomes 200 * 600 / 400 = 300 wide and stays 100 high.
    // A zero measured side skips the step, as it would divide by zero.
    const QSizeF viewSize = m_view->size();
    // The view's own size scales by what the typed size asks of the transformed one.
    if (now.width() > 0 && now.height() > 0)
        m_view->setSize({ viewSize.width() * wanted.width() / now.width(),
            viewSize.height() * wanted.height() / now.height() });
    // Passes the view's new angle and size on to m_affineTransform and the layer.
    updateWithNewPoints(newPoints());
}
