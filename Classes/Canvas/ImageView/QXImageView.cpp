/*
 * Shows an image in a graphics view through a tree of layers: a clipping view layer, in it a
 * rotating layer that carries the orientation, and in that the cropped and original images with
 * preview, quick-compare and mask layers. The cropped image layer holds the model geometry, and
 * the preview layers are placed from its frame. A resize goes through placeViewLayer() to the
 * rotating layer, whose bounds observer calls adjustGeometryForNewBounds(). Two views can be
 * paired, the driving one copying its geometry to the other in sendSyncEvent().
 */
#include "Classes/Canvas/ImageView/QXImageView.h"

#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewGLLayer.h"
#include "Classes/Canvas/ImageView/QXBackingScale.h"
#include "Classes/Canvas/ImageView/QXImagePrepareCGImageOperation.h"
#include "Classes/Service/Settings/QXBaseSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QResizeEvent>
#include <QWindow>

#include <cmath>
#include <numbers>

namespace {

// Clears a view's driving flag while the layer tree itself changes geometry, so that those
// changes are not mirrored to the other view.
class SyncPause {
public:
    explicit SyncPause(bool& flag)
        : m_flag(flag)
        , m_saved(flag)
    {
        m_flag = false;
    }
    // Puts back the value found at the start rather than true, so pauses can nest and a view that
    // was not driving does not start to.
    ~SyncPause() { m_flag = m_saved; }

private:
    bool& m_flag;
    bool m_saved;
};

// Reports full-screen changes of the view's window.
class WindowStateFilter : public QObject {
public:
    explicit WindowStateFilter(std::function<void()> handler)
        : m_handler(std::move(handler))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && m_handler)
            m_handler();
        // The event is only observed; the window still receives it.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

} // namespace

struct QXImageViewObservers {
    QXNotificationObserver cursorDidChange;
};

QXImageView::QXImageView(bool useOpenGL, QWidget* parent)
    : QGraphicsView(parent)
    , m_scene(std::make_unique<QGraphicsScene>())
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Panning and zooming are done by moving layers, so the view must not shift the scene by
    // itself on a transform or a resize.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOptimizationFlags(QGraphicsView::DontAdjustForAntialiasing);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_scene.get());
    viewport()->setBackgroundRole(QPalette::Window);
    // The view paints every pixel of its frame (drawBackground): the widgets beneath it and the
    // viewport's own fill need not be painted first on each frame.
    QXAbstractBackgroundView::markPaintsEveryPixel(viewport());
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);

    m_navigationEnabled = true;
    m_viewLayer = std::make_unique<QXLayer>();
    m_viewLayer->setMasksToBounds(true);
    m_scene->addItem(m_viewLayer->graphicsItem());
    m_orientation = 1;

    m_rotatingLayer = std::make_unique<QXLayer>();
    m_viewLayer->addSublayer(m_rotatingLayer.get());
    // The handler uses the cropped and preview layers, so the rotating layer must not be sized
    // before both exist; placeViewLayer() is called after they are made.
    m_rotatingLayer->boundsObserver = [this](const QRectF& oldBounds, const QRectF& newBounds) {
        SyncPause pause(m_sendingSyncEvents);
        adjustGeometryForNewBounds(newBounds, oldBounds);
    };

    m_originalImageLayer = std::make_unique<QXOriginalImageLayer>();
    m_rotatingLayer->addSublayer(m_originalImageLayer.get());
    m_croppedImageLayer = std::make_unique<QXCroppedImageLayer>();
    m_croppedImageLayer->transformObserver = [this](const QTransform&, const QTransform&) {
        SyncPause pause(m_sendingSyncEvents);
        validateImageScale();
    };
    validateZoomInAvailability();
    validateZoomOutAvailability();

    if (useOpenGL) {
        auto layer = std::make_unique<QXPreviewGLLayer>();
        layer->setPreviewDelegate(this);
        m_previewLayer = std::move(layer);
    } else {
        m_previewLayer = std::make_unique<QXPreviewLayer>();
    }
    m_quickCompareLayer = std::make_unique<QXPreviewLayer>();
    m_maskPreviewLayer = std::make_unique<QXPreviewLayer>();
    m_lowResMaskPreviewLayer = std::make_unique<QXPreviewLayer>();

    addShadow(m_previewLayer->layer(), 0);
    addShadow(*m_quickCompareLayer, 0);
    for (QXLayer* layer : { static_cast<QXLayer*>(m_croppedImageLayer.get()),
                            static_cast<QXLayer*>(m_originalImageLayer.get()), &m_previewLayer->layer(),
                            static_cast<QXLayer*>(m_quickCompareLayer.get()) }) {
        layer->setShadowColor(QColor(0, 0, 0, 255));
        layer->setShadowOpacity(1.0);
    }
    m_rotatingLayer->addSublayer(m_croppedImageLayer.get());
    // The first sizing of the tree. It needs the layers used by the bounds observer, and through
    // adjustRotatingLayerGeometry() it also gives the rotating layer its transform.
    placeViewLayer();

    m_cropLayer = std::make_unique<QXCropLayer>();
    m_cropLayer->setOriginalImageLayer(m_originalImageLayer.get());
    m_cursorObserver = std::make_unique<QXImageViewObservers>();
    m_cursorObserver->cursorDidChange = QXNotificationObserver(
        QXBaseSettings::QXCursorDidChangeNotification, nullptr, [this](const QXNotification&) { invalidateCursorRects(); });
    m_pressure = 1.0;
}

bool QXImageView::shouldUseFloatPreviewLayer()
{
    const QVariant value = QXUserDefaults::standard().value(UseFloatPreviewLayerKey);
    // A setting that was never stored counts as on.
    return value.isValid() ? value.toBool() : true;
}

QXImageView::~QXImageView()
{
    *m_alive = false;
    // The completion block checks isCancelled(), so a decode still under way no longer delivers
    // its picture.
    if (m_prepareOperation)
        m_prepareOperation->cancel();
    // Layers leave the scene before it goes.
    removeCropMonitor();
    // Layers go from the leaves to the root: the crop layer before the original image layer it was
    // given, the low-resolution mask before the cropped layer that can hold it, and the view layer
    // last.
    m_cropLayer.reset();
    m_transformedImageMaskLayer.reset();
    m_transformedImageBackgroundLayer.reset();
    m_lowResMaskPreviewLayer.reset();
    m_maskPreviewLayer.reset();
    m_quickCompareLayer.reset();
    m_previewLayer.reset();
    m_croppedImageLayer.reset();
    m_originalImageLayer.reset();
    m_rotatingLayer.reset();
    m_viewLayer.reset();
}

void QXImageView::notifyProperty(const QString& key)
{
    if (propertyDidChange)
        propertyDidChange(*this, key);
}

void QXImageView::setSyncView(QXImageView* view)
{
    m_syncView = view;
    // Pairing from one side is enough, as a non-null partner is pointed back at this view.
    if (view)
        view->m_syncView = this;
}

bool QXImageView::isSyncViewLive() const
{
    // Holds only for the driving view. A partner without a parent widget is out of the window and
    // is sent nothing.
    return m_sendingSyncEvents && m_syncView && m_syncView->parentWidget();
}

void QXImageView::setMode(quint64 mode)
{
    if (mode == m_mode) {
        invalidateCursorRects();
        return;
    }
    setDragging(false);
    const quint64 from = m_mode;
    m_lastMode = m_mode;
    m_mode = mode;
    // Runs with m_mode already changed, so code called from here that reads m_mode sees the new
    // mode; the old one is passed in and kept in m_lastMode.
    setModeSteps(from, mode);
    // Normal and draw switch navigation on and control switches it off. Other modes leave it as it
    // was.
    if (mode == QXImageViewModeNormal || mode == QXImageViewModeDraw)
        m_navigationEnabled = true;
    else if (mode == QXImageViewModeControl)
        m_navigationEnabled = false;
    // Only the field is copied. The partner runs no mode steps, and as its setMode() is not
    // called, the change cannot come back here.
    if (m_syncView)
        m_syncView->m_mode = mode;
    invalidateCursorRects();
}

void QXImageView::setIsFit(bool fit)
{
    if (fit == m_isFit)
        return;
    m_isFit = fit;
    notifyProperty(IsFitKey);
}

void QXImageView::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    if (!dragging) {
        // The cached cursors last for one drag, and the next drag starts without them.
        m_cachedDragCursor = QCursor();
        m_hasCachedDragCursor = false;
        m_sizePopupCursors.clear();
    }
}

// MARK: - Images

void QXImageView::configureForImage(const std::shared_ptr<QXImageProtocol>& image, const QSizeF& size,
                                    const std::shared_ptr<QXImageProtocol>& preview,
                                    const std::optional<QXTCropDescription>& cropDescription, bool display,
                                    bool preserveScale)
{
    // A null image changes nothing, not even the crop description.
    if (!image)
        return;
    setCropDescription(cropDescription);
    if (!preserveScale)
        m_croppedImageLayer->resetPreviuosParameters();
    m_previewImage.reset();
    m_croppedPreview.reset();
    // Without preserveScale the layer starts again from the identity transform, `size` as bounds
    // and the centre of the rotating layer, all set before it is fitted. With it, the zoom and
    // position the user sees are left alone.
    if (!preserveScale) {
        m_croppedImageLayer->setOTransform(QTransform());
        m_croppedImageLayer->setOBounds(QRectF(QPointF(0, 0), size));
        m_croppedImageLayer->setPosition(m_rotatingLayer->bounds().center());
        fitToContainerAnimated(false);
    }
    // A ready preview wins. Without one, the old picture stays unless a redraw was asked for or
    // the layer is empty; m_croppedPreview was reset above, so that redraw asks the delegate for a
    // tile.
    if (preview) {
        m_croppedImageLayer->setContents(preview->image());
        m_croppedPreview = preview;
    } else if (display || m_croppedImageLayer->contents().isNull()) {
        validateCroppedImageLayerContents();
    }
    addShadowPath(*m_croppedImageLayer);
    adjustAvailableScales();
}

// Unlike configureForImage(), this lets a null image through: the layer is emptied, but its
// geometry is still reset and fitted.
void QXImageView::configureForPreview(const std::shared_ptr<QXImageProtocol>& image, const QSizeF& size)
{
    m_croppedImageLayer->setOBounds(QRectF(QPointF(0, 0), size));
    m_croppedImageLayer->setPosition(m_rotatingLayer->bounds().center());
    m_croppedImageLayer->setContents(image ? image->image() : QImage());
    m_croppedPreview = image;
    m_croppedImageLayer->resetPreviuosParameters();
    fitToContainerAnimated(false);
    addShadowPath(*m_croppedImageLayer);
}

void QXImageView::configureForOriginalImageWithSize(const QSizeF& size)
{
    // Exactly 0 × 0 stands for no original: the cropped preview is dropped and the original layer
    // keeps its geometry and contents.
    if (size.isEmpty() && size.width() == 0 && size.height() == 0) {
        m_croppedPreview.reset();
        return;
    }
    m_croppedImageLayer->resetPreviuosParameters();
    m_previewImage.reset();
    m_originalImageLayer->setOBounds(QRectF(QPointF(0, 0), size));
    m_originalImageLayer->setOTransform(QTransform());
    m_originalImageLayer->setPosition(m_rotatingLayer->bounds().center());
    // The original is shown in crop mode only. Outside it the layer is hidden and its picture let
    // go, while its geometry is still prepared.
    const bool hidden = m_mode != QXImageViewModeCrop;
    m_originalImageLayer->setHidden(hidden);
    if (hidden)
        m_originalImageLayer->setContents({});
    addShadowPath(*m_originalImageLayer);
}

void QXImageView::setProcessedCroppedLowRes(const std::shared_ptr<QXImageProtocol>& image, bool afterTransform)
{
    if (afterTransform) {
        // The picture goes first: it sits in the background and follows the model layer.
        m_transformedImageMaskLayer.reset();
        m_transformedImageBackgroundLayer.reset();
    }
    m_croppedImageLayer->setContents(image ? image->image() : QImage());
    m_croppedPreview = image;
}

void QXImageView::setProcessedNotCroppedLowResImage(const std::shared_ptr<QXImageProtocol>& image)
{
    m_processedNotCropedLowResImage = image;
    // While the layer is hidden the image is only remembered; drawImageLayer() prefers it to the
    // delegate's tile at a later redraw.
    if (!m_originalImageLayer->isHidden())
        m_originalImageLayer->setContents(image ? image->image() : QImage());
}

void QXImageView::validateCroppedImageLayerContents()
{
    // A preview already at hand is shown directly; otherwise the picture is drawn from a tile the
    // delegate supplies.
    if (m_croppedPreview) {
        m_croppedImageLayer->setContents({});
        m_croppedImageLayer->setContents(m_croppedPreview->image());
        return;
    }
    redrawThroughView(*m_croppedImageLayer);
}

void QXImageView::syncRedrawOriginalImageLayer()
{
    redrawThroughView(*m_originalImageLayer);
}

// Draws the layer's picture at once through drawImageLayer(). The draw delegate is set just for
// this one displayNow() and then removed, so later displays of the layer do not call back into the
// view.
void QXImageView::redrawThroughView(QXLayer& target)
{
    target.setContents({});
    target.drawDelegate = [this](QXLayer& layer, QPainter& painter, const QRectF& clip) {
        drawImageLayer(layer, painter, clip);
    };
    target.displayNow();
    target.drawDelegate = nullptr;
}

void QXImageView::drawImageLayer(QXLayer& layer, QPainter& painter, const QRectF& clip)
{
    const bool isOriginal = &layer == m_originalImageLayer.get();
    // The cast is unchecked, so the layer has to be one of the two image layers, as it is for both
    // callers of redrawThroughView().
    auto& imageLayer = static_cast<QXRestrictedBoundsLayer&>(layer);
    const double s = layer.contentsScale();
    const double m11 = (isOriginal ? m_originalImageLayer->transform() : m_croppedImageLayer->transform()).m11();
    // Smooths only when the picture is shrunk in device pixels. Zoom 0.25 on a screen of scale 2
    // gives 0.5 and is smoothed; zoom 0.5 gives exactly 1 and is not.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m11 * s < 1);
    painter.setRenderHint(QPainter::Antialiasing, true);
    std::shared_ptr<QXImageProtocol> image;
    if (isOriginal && m_processedNotCropedLowResImage) {
        image = m_processedNotCropedLowResImage;
    } else if (m_delegate) {
        // The tile is asked for in whole device pixels: a clip of 100.4 × 50 points at scale 2
        // gives 201 × 100.
        const QSizeF tileSize(std::round(clip.width() * s), std::round(clip.height() * s));
        image = m_delegate->imageViewTileForRect(*this, imageLayer.convertRectToOriginal(clip), tileSize, isOriginal);
    }
    const QImage bitmap = image ? QXLayer::inDisplaySpace(image->image()) : QImage();
    if (bitmap.isNull())
        return;
    painter.save();
    // Mirrors y about the middle of the clip, so that the bitmap's first row lands on the upper
    // edge in coordinates whose y runs up.
    painter.translate(0, clip.top() + clip.bottom());
    painter.scale(1, -1);
    painter.drawImage(clip, bitmap);
    painter.restore();
}

void QXImageView::validateCroppedImageLayer()
{
    // The cropped layer gives way to an attached preview or quick-compare layer and to crop mode.
    // The result depends on who is attached, so this has to run after either of those two layers
    // is attached or removed.
    const bool hidden = m_previewLayer->layer().superlayer() || m_quickCompareLayer->superlayer()
        || m_mode == QXImageViewModeCrop;
    m_croppedImageLayer->setHidden(hidden);
}

bool QXImageView::isTransformModeActive() const
{
    return m_transformedImageBackgroundLayer && m_transformedImageBackgroundLayer->superlayer();
}

void QXImageView::attachPreviewTypeLayer(QXLayer& layer)
{
    // Keeps the mask overlay above the picture, whichever of the two was attached first.
    if (m_maskPreviewLayer->superlayer() == m_rotatingLayer.get())
        m_rotatingLayer->insertSublayerBelow(&layer, m_maskPreviewLayer.get());
    else
        m_rotatingLayer->addSublayer(&layer);
}

void QXImageView::showPreviewLayerForceAdjustGeometry(bool force)
{
    // Also acts as a hide: during an animation, in crop mode or without a preview image, a layer
    // that is already attached is taken out.
    if (m_croppedImageLayer->isAnimating() || m_mode == QXImageViewModeCrop || !m_previewImage) {
        hidePreviewLayer();
        return;
    }
    QXLayer& layer = m_previewLayer->layer();
    if (!layer.superlayer()) {
        adjustPreviewLayerGeometry(layer);
        attachPreviewTypeLayer(layer);
        addShadowPath(layer);
    } else if (force) {
        // An attached layer keeps its geometry unless the caller forces a new one; a layer being
        // attached is always placed first.
        adjustPreviewLayerGeometry(layer);
    }
    validateCroppedImageLayer();
}

void QXImageView::hidePreviewLayer()
{
    m_previewLayer->layer().removeFromSuperlayer();
    validateCroppedImageLayer();
}

bool QXImageView::previewLayerHidden() const
{
    // Hidden here means not attached to a superlayer; the layer's own hidden flag is not looked
    // at.
    return m_previewLayer && !m_previewLayer->layer().superlayer();
}

void QXImageView::adjustPreviewLayerGeometry(QXLayer& layer)
{
    const QSizeF v = m_croppedImageLayer->visibleSize();
    const QRectF f = m_croppedImageLayer->overlayerFrame();
    // One image pixel per device pixel, for example 1000 × 600 visible pixels in a frame of 500 ×
    // 300 points at scale 2. The layer then takes the frame without scaling, and the transform is
    // reset first so that no earlier scale enters its bounds.
    if (qxbacking::isOnePixelPerDevicePixel(f.size(), v, m_croppedImageLayer->contentsScale())) {
        layer.setTransform(QTransform());
        layer.setContentsScale(m_croppedImageLayer->contentsScale());
        layer.setFrame(f);
        return;
    }
    // Otherwise the bounds are in image pixels and the transform scales them into the frame: 1000
    // × 600 pixels in a frame of 250 × 150 give a factor of 0.25. An empty visible size takes the
    // identity, which avoids a division by zero.
    layer.setBounds(QRectF(QPointF(0, 0), v));
    layer.setPosition(f.center());
    layer.setTransform(v.isEmpty() ? QTransform() : QTransform::fromScale(f.width() / v.width(), f.height() / v.height()));
    layer.setContentsScale(1);
}

void QXImageView::setPreviewImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changedRect)
{
    updatePreviewWithImage(image, changedRect);
}

void QXImageView::setPreviewImageChangedWithin(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changed)
{
    // A partial update needs a whole image already given and the layer attached. In other cases, a
    // null image included, the ordinary road decides what is shown or hidden.
    if (!image || !m_previewImage || previewLayerHidden()) {
        updatePreviewWithImage(image, {});
        return;
    }
    m_previewImage = image;
    m_previewLayer->updateWithChangedImage(image, changed);
}

void QXImageView::updatePreviewWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect)
{
    // A tile does not replace m_previewImage, which stays the last whole image. A tile that comes
    // when there is none is dropped, and the layer is hidden.
    if (rect.isNull())
        m_previewImage = image;
    if (!m_previewImage) {
        hidePreviewLayer();
        return;
    }
    setPreviewLayerImage(image, rect);
    // Only a whole image can bring the layer up. During a drag it is updated but not shown, except
    // in draw mode, and it also stays down while the transform picture is attached.
    if (rect.isNull() && (!m_dragging || m_mode == QXImageViewModeDraw) && !isTransformModeActive())
        showPreviewLayer();
}

void QXImageView::setPreviewLayerImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect)
{
    m_previewLayer->updateWithImage(image, rect);
}

// MARK: - Mask overlays

void QXImageView::setShowMask(bool show)
{
    if (show == m_showMask)
        return;
    m_showMask = show;
    validateMaskPreviewLayerVisibility();
}

void QXImageView::setMaskPreview(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changedRect)
{
    m_maskPreview = image;
    m_maskPreviewLayer->updateWithImage(image, changedRect);
    validateMaskPreviewLayerVisibility();
}

void QXImageView::validateMaskPreviewLayerVisibility()
{
    const bool hidden = !m_showMask || m_croppedImageLayer->isAnimating() || !m_maskPreview;
    m_maskPreviewLayer->setHidden(hidden);
    if (!hidden) {
        // Attached once and from then on switched by its hidden flag, unlike the preview layer,
        // which is taken out of the tree.
        if (!m_maskPreviewLayer->superlayer())
            m_rotatingLayer->addSublayer(m_maskPreviewLayer.get());
        adjustPreviewLayerGeometry(*m_maskPreviewLayer);
    }
    // Has to come last, since the low-resolution mask is shown only while the full one is not
    // visible.
    validateLowResMaskPreviewLayerVisibility();
}

void QXImageView::validateLowResMaskPreviewLayerVisibility()
{
    const bool maskVisible = m_maskPreviewLayer->superlayer() && !m_maskPreviewLayer->isHidden();
    const bool hidden = !m_showMask || maskVisible || !m_lowResMaskPreview;
    m_lowResMaskPreviewLayer->setHidden(hidden);
    // This mask lies inside the cropped layer and so follows its transform, while the full mask
    // lies in the rotating layer and is placed by adjustPreviewLayerGeometry().
    if (!hidden && !m_lowResMaskPreviewLayer->superlayer())
        m_croppedImageLayer->addSublayer(m_lowResMaskPreviewLayer.get());
}

void QXImageView::updateLowResMaskPreviewWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect)
{
    // Only a whole image changes the layer's size. Tiles are painted into the geometry already
    // set.
    if (rect.isNull()) {
        m_lowResMaskPreview = image;
        adjustLowResMaskPreviewLayerGeometry();
        validateLowResMaskPreviewLayerVisibility();
    }
    m_lowResMaskPreviewLayer->updateWithImage(image, rect);
}

void QXImageView::adjustLowResMaskPreviewLayerGeometry()
{
    if (!m_lowResMaskPreview)
        return;
    QXLayer& layer = *m_lowResMaskPreviewLayer;
    const double w = double(m_lowResMaskPreview->imageWidth()), h = double(m_lowResMaskPreview->imageHeight());
    layer.setBounds(QRectF(0, 0, w, h));
    const QRectF b = m_croppedImageLayer->bounds();
    const QPointF a = layer.anchorPoint();
    // Puts the layer's anchor at the matching point of the cropped bounds, so that the scaled
    // layer covers them. With anchor (0.5, 0.5), bounds of 800 × 600 at the origin and a mask of
    // 200 × 150, the position is (400, 300) and the scale 4.
    layer.setPosition(QPointF(a.x() * b.width() + b.x(), a.y() * b.height() + b.y()));
    layer.setTransform(w > 0 && h > 0 ? QTransform::fromScale(b.width() / w, b.height() / h) : QTransform());
}

void QXImageView::hideMaskPreviewLayer()
{
    m_maskPreviewLayer->setHidden(true);
}

// MARK: - Quick compare

void QXImageView::setQuickCompareImage(const std::shared_ptr<QXImageProtocol>& image)
{
    if (image == m_quickCompareImage)
        return;
    m_quickCompareImage = image;
    adjustPreviewLayerGeometry(*m_quickCompareLayer);
    reloadQuickCompareLayer();
}

void QXImageView::reloadQuickCompareLayer()
{
    // A null image starts no decode. Hiding the layer is left to showQuickCompareLayer(), which
    // tests for the image itself.
    if (!m_quickCompareImage)
        return;
    const std::shared_ptr<QXImageProtocol> image = m_quickCompareImage;
    auto operation = QXImagePrepareCGImageOperation::operationWithImages({ image });
    // The operation holds this block, so a strong pointer in it would be a cycle that keeps the
    // operation alive for good.
    std::weak_ptr<QXImagePrepareCGImageOperation> weakOperation = operation;
    operation->setCompletionBlock([view = QPointer<QXImageView>(this), weakOperation, image] {
        // The layers are changed on the main thread. whileAlive() covers a view destroyed before
        // this step runs.
        qxdispatch::asyncMain(whileAlive(view, [weakOperation, image](auto* self) {
            const auto operation = weakOperation.lock();
            // Drops a late result: the image may have been replaced while this one was being
            // decoded.
            if (!operation || operation->isCancelled() || image != self->m_quickCompareImage)
                return;
            self->m_quickCompareLayer->updateWithImage(image, {});
            self->showQuickCompareLayer();
        }));
    });
    // Owns the operation until the main-thread step has run; without an owner the weak pointer
    // there could not be locked and the picture would not appear. A newer request takes this
    // place, and the older result then fails the lock or the image test.
    m_prepareOperation = operation;
    operation->addToQueue(QXImagePrepareCGImageOperation::sharedQueue());
}

void QXImageView::showQuickCompareLayer()
{
    // The decode finishes later than the request, so comparing may be over by now; the layer is
    // then hidden instead of shown.
    if (m_croppedImageLayer->isAnimating() || m_mode == QXImageViewModeCrop || !m_quickCompareImage
        || !m_compareVisible) {
        hideQuickCompareLayer();
        return;
    }
    if (!m_quickCompareLayer->superlayer()) {
        adjustPreviewLayerGeometry(*m_quickCompareLayer);
        attachPreviewTypeLayer(*m_quickCompareLayer);
        addShadowPath(*m_quickCompareLayer);
    }
    validateCroppedImageLayer();
}

void QXImageView::hideQuickCompareLayer()
{
    m_quickCompareLayer->removeFromSuperlayer();
    validateCroppedImageLayer();
}

void QXImageView::setCompareVisible(bool visible)
{
    if (visible == m_compareVisible)
        return;
    m_compareVisible = visible;
    // Outside crop mode comparing swaps two layers, the old one leaving before the new one is
    // attached. In crop mode neither is shown, so the original layer's contents are exchanged
    // instead.
    if (m_mode != QXImageViewModeCrop) {
        if (visible) {
            hidePreviewLayer();
            showQuickCompareLayer();
        } else {
            hideQuickCompareLayer();
            showPreviewLayer();
        }
        return;
    }
    if (!m_delegate)
        return;
    // Without an original from the delegate the contents stay as they are, in both directions.
    if (const auto original = m_delegate->originalPreviewImageForImageView(*this)) {
        const auto shown = visible ? original : m_processedNotCropedLowResImage;
        m_originalImageLayer->setContents(shown ? shown->image() : QImage());
    }
}

// MARK: - Orientation and shadows

void QXImageView::setOrientation(quint64 orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    adjustRotatingLayerGeometry();
    // This view must become the driving one first, because sendSyncEvent() does nothing for a view
    // that is not.
    becomeSendingSyncView();
    sendSyncEvent();
}

void QXImageView::adjustRotatingLayerGeometry()
{
    constexpr double quarter = std::numbers::pi / 2;
    QTransform t;
    switch (m_orientation) {
    case 2:
        t = QTransform::fromScale(-1, 1);
        break;
    case 3:
        t = QTransform::fromScale(-1, -1);
        break;
    case 4:
        t = QTransform::fromScale(1, -1);
        break;
    case 5:
        // QTransform applies the added turn before the flip already there: (1, 0) is turned to (0,
        // 1) and then mirrored to (0, -1).
        t = QTransform::fromScale(1, -1).rotateRadians(quarter);
        break;
    case 6:
        // Takes (1, 0) to (0, -1), which is clockwise on screen because y runs up here.
        t = QTransform().rotateRadians(-quarter);
        break;
    case 7:
        t = QTransform::fromScale(1, -1).rotateRadians(-quarter);
        break;
    case 8:
        t = QTransform().rotateRadians(quarter);
        break;
    default:
        break;
    }
    // Quarter turns in exact numbers, so the bounds come out whole.
    t = QTransform(std::round(t.m11()), std::round(t.m12()), std::round(t.m21()), std::round(t.m22()), 0, 0);
    m_rotatingLayer->setTransform(t);
    // Set after the transform, so that a quarter turn swaps the sides of the bounds: a view of 800
    // × 600 gives bounds of 600 × 800. The change of bounds reaches adjustGeometryForNewBounds()
    // through the observer.
    m_rotatingLayer->setFrame(m_viewLayer->bounds());
}

void QXImageView::updateShadow()
{
    // The view's frame is never turned here, so the quarter-turn index is 0.
    constexpr int q = 0;
    addShadow(*m_originalImageLayer, q);
    addShadow(*m_croppedImageLayer, q);
    addShadow(m_previewLayer->layer(), q);
    addShadow(*m_quickCompareLayer, q);
}

void QXImageView::addShadow(QXLayer& layer, int quarterTurns)
{
    const bool fixed = &layer == &m_previewLayer->layer() || &layer == m_quickCompareLayer.get();
    const double m11 = m_croppedImageLayer->transform().m11();
    // The image layers are scaled by the zoom, so the radius is divided by it to stay 4 on screen:
    // at zoom 0.5 it is 8. The preview and quick-compare layers take a plain 4, and a zero zoom
    // falls back to 4 as well.
    const double r = fixed ? 4.0 : (m11 != 0 ? 4.0 / m11 : 4.0);
    static const QPointF directions[4] = { { 1, -1 }, { -1, -1 }, { -1, 1 }, { 1, 1 } };
    // The double remainder keeps the index in 0…3 for negative turns too: -1 gives 3.
    const QPointF d = directions[((quarterTurns % 4) + 4) % 4];
    // Taken into the rotating layer, so the orientation does not turn the shadow.
    const QPointF turned = m_rotatingLayer->convertPointFromLayer(d, m_viewLayer.get())
        - m_rotatingLayer->convertPointFromLayer(QPointF(0, 0), m_viewLayer.get());
    layer.setShadowRadius(r);
    // Subtracting the converted origin left a pure direction in `turned`. With no orientation and
    // zoom 0.5, direction (1, -1) gives an offset of (8, -8).
    layer.setShadowOffset(QSizeF(r * turned.x(), r * turned.y()));
}

void QXImageView::addShadowPath(QXLayer& layer)
{
    // The path is the bounds as they are now, so it has to be set again after the layer is
    // resized.
    layer.setShadowPath(layer.bounds());
}

// MARK: - Bounds and backing scale

void QXImageView::adjustGeometryForNewBounds(const QRectF& newBounds, const QRectF& oldBoundsIn)
{
    QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    validateOriginalImageLayerPositioning();
    // Null old bounds count as unchanged, which makes the proportions below 1.
    const QRectF oldBounds = oldBoundsIn.isNull() ? newBounds : oldBoundsIn;
    const auto reposition = [&] {
        // Keeps the position at the same fraction of the bounds: 400 in a width of 800 becomes 500
        // in a width of 1000. Old bounds without area have no fraction, and the position is kept.
        if (oldBounds.width() > 0 && oldBounds.height() > 0) {
            const QPointF p = cropped.position();
            cropped.updatePosition(QPointF(newBounds.width() * p.x() / oldBounds.width(),
                                           p.y() / oldBounds.height() * newBounds.height()));
        }
        setPosition(cropped.calculatedPosition(), kAnimationNone, cropped.position());
    };
    if (m_isFit) {
        // A fitted image that lay wholly inside the old bounds is fitted again; one that reached
        // outside them, as it may in the middle of a change, is only moved in proportion.
        if (qxRectContainsRect(oldBounds, cropped.frame()))
            fitToContainerAnimated(false);
        else
            reposition();
    } else {
        reposition();
        // An image wholly visible before and after the resize still shows the same region, so the
        // preview layer just follows its frame. Otherwise the visible part may have changed and
        // the preview geometry is worked out again.
        if (qxRectContainsRect(m_rotatingLayer->bounds(), cropped.frame())
            && qxRectContainsRect(oldBounds, cropped.frame()))
            m_previewLayer->layer().setFrame(cropped.overlayerFrame());
        else
            regionDidChangeAdjustPreviewGeometry(true);
    }
    if (m_mode == QXImageViewModeCrop)
        performCropValidationsAndDisplay();
    // Put off until the current geometry change is over, as the shadows are computed from the
    // layers' final transforms. whileAlive() drops the call if the view goes first.
    qxdispatch::asyncMain(whileAlive(this, [](auto* self) { self->updateShadow(); }));
    setPosition(cropped.calculatedPosition(), kAnimationNone, cropped.position());
    adjustAvailableScales();
    // The scale is reported in device pixels: an image at 0.5 on a screen of scale 2 is reported
    // as 1.
    if (m_delegate)
        m_delegate->imageViewDidUpdateRegion(*this, croppedImageRegion(), croppedImageScale() * m_viewLayer->contentsScale());
}

void QXImageView::applyBackingScaleFactor(double scale)
{
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(scale > 0))
        scale = 1;
    m_backingScale = scale;
    for (QXLayer* layer : { m_viewLayer.get(), &m_previewLayer->layer(), static_cast<QXLayer*>(m_maskPreviewLayer.get()),
                            static_cast<QXLayer*>(m_croppedImageLayer.get()),
                            static_cast<QXLayer*>(m_originalImageLayer.get()) })
        layer->setContentsScale(scale);
    // The layers have their new scale by now, which matters because drawImageLayer() sizes the
    // tiles it asks for by contentsScale().
    validateImageScale();
    validateCroppedImageLayerContents();
    regionDidChange();
    syncRedrawOriginalImageLayer();
}

void QXImageView::placeViewLayer()
{
    const QSizeF size = viewport()->size();
    // The scene is exactly as large as the viewport, so one scene unit is one widget point and
    // there is nothing to scroll.
    m_scene->setSceneRect(QRectF(QPointF(0, 0), size));
    // The one flip between the widget (y down) and the layer tree (y up).
    m_viewLayer->setRootItemTransform(QTransform(1, 0, 0, -1, 0, size.height()));
    m_viewLayer->setBounds(QRectF(QPointF(0, 0), size));
    // The rotating layer follows the view layer's size.
    adjustRotatingLayerGeometry();
}

void QXImageView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    placeViewLayer();
}

void QXImageView::changeEvent(QEvent* event)
{
    QGraphicsView::changeEvent(event);
    // Moving to a screen of the same ratio needs no redraw of the layers.
    if (event->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != m_backingScale)
        applyBackingScaleFactor(devicePixelRatioF());
}

void QXImageView::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    // The ratio may have become known or changed while the view was not shown, so it is compared
    // again here.
    if (devicePixelRatioF() != m_backingScale)
        applyBackingScaleFactor(devicePixelRatioF());
    // Installed once, on the first show inside another window. A view that is itself the window
    // gets no filter.
    if (QWidget* top = window(); top && top != this && !m_windowFilter) {
        auto* filter = new WindowStateFilter([this] {
            // Entering or leaving full screen keeps the visible centre in place.
            if (!m_isFit)
                SetAnchorPointAdjustingPosition(*m_croppedImageLayer, m_croppedImageLayer->anchorPointForVisibleCenter());
        });
        // As a child of the view the filter is deleted with it, so the `this` it captured is not
        // used afterwards; Qt drops a deleted filter from the window.
        filter->setParent(this);
        top->installEventFilter(filter);
        m_windowFilter = filter;
    }
}

void QXImageView::hideEvent(QHideEvent* event)
{
    QGraphicsView::hideEvent(event);
}

bool QXImageView::event(QEvent* event)
{
    // Only losing the parent counts; a move to another parent widget keeps the pictures.
    if (event->type() == QEvent::ParentChange && !parentWidget()) {
        // Out of the window: let go of the pictures.
        m_originalImageLayer->setContents({});
        m_croppedImageLayer->setContents({});
        m_croppedPreview.reset();
        m_previewLayer->updateWithImage(nullptr, {});
        m_previewImage.reset();
    }
    return QGraphicsView::event(event);
}

void QXImageView::paintEvent(QPaintEvent* event)
{
    QGraphicsView::paintEvent(event);
    ++m_paintedFrames;
}

// Answers a rectangle of whole scene pixels that the layer covers opaquely, or an empty one when
// that cannot be told. It has to err on the small side: too small costs a little extra filling,
// too large leaves pixels that nobody paints.
QRect QXImageView::opaqueRectOf(const QXLayer& layer) const
{
    // In the scene's coordinates, the background's own.
    const QGraphicsItem* item = layer.graphicsItem();
    if (item->scene() != m_scene.get() || !item->isVisible() || item->effectiveOpacity() < 1
        || !layer.drawsOpaqueBounds())
        return {};
    const QRectF b = layer.bounds();
    const QTransform t = item->sceneTransform();
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    if (b.isEmpty() || !invertible || !t.isAffine())
        return {};
    // The bounding box on screen shrunk about its centre until its corners fall inside the
    // bounds (all of it when the layer is not turned), then kept clear of the edges, which
    // smoothing and turning leave partly transparent.
    constexpr double kEdge = 2;
    const QRectF box = t.mapRect(b);
    const QPointF c = t.map(b.center());
    // A square layer of 100 turned by 45° has a box about 141.4 wide. The box's corners map back
    // to 100 from the centre along one axis, where the bounds allow 50, so k is 0.5 and the inner
    // box is about 70.7 wide. Without a turn the corners map onto the bounds' own and k stays 1.
    double k = 1;
    for (const QPointF& corner : { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() }) {
        const QPointF v = back.map(corner) - back.map(c);
        if (std::abs(v.x()) > 0)
            k = std::min(k, b.width() / 2 / std::abs(v.x()));
        if (std::abs(v.y()) > 0)
            k = std::min(k, b.height() / 2 / std::abs(v.y()));
    }
    const QRectF inner = QRectF(c + k * (box.topLeft() - c), c + k * (box.bottomRight() - c))
                             .adjusted(kEdge, kEdge, -kEdge, -kEdge);
    // Rounds inwards, so that a partly covered pixel is not counted: 10.3 to 20.7 becomes 11 to
    // 20.
    const int left = int(std::ceil(inner.left())), top = int(std::ceil(inner.top()));
    const int right = int(std::floor(inner.right())), bottom = int(std::floor(inner.bottom()));
    if (right <= left || bottom <= top)
        return {};
    // Clipping layers above it (the view's own frame) cut it to their rectangles.
    QRect covered(left, top, right - left, bottom - top);
    for (const QGraphicsItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (!(up->flags() & QGraphicsItem::ItemClipsChildrenToShape))
            continue;
        const QTransform u = up->sceneTransform();
        // A turned clip cannot be expressed as an upright rectangle, so nothing is claimed under
        // it.
        if (!u.isAffine() || u.m12() != 0 || u.m21() != 0)
            return {};
        const QRectF clip = u.mapRect(up->shape().boundingRect());
        // QRect takes its second corner as inclusive, hence the -1: a clip from 0 to 100 ends at
        // pixel 99.
        covered &= QRect(QPoint(int(std::ceil(clip.left())), int(std::ceil(clip.top()))),
                         QPoint(int(std::floor(clip.right())) - 1, int(std::floor(clip.bottom())) - 1));
    }
    return covered;
}

// The viewport is marked as painting every pixel, so whatever the layers do not cover opaquely has
// to be filled here or old pixels would remain.
void QXImageView::drawBackground(QPainter* painter, const QRectF& rect)
{
    // Nothing is filled under a picture that covers its part of the view opaquely (the whole
    // view's fill on every frame cost as much as the picture's own drawing).
    QRegion fill(rect.toAlignedRect());
    // A layer that is hidden, see-through or not in this scene gives an empty rectangle and takes
    // nothing away from the fill.
    for (const QXLayer* layer : { static_cast<const QXLayer*>(&m_previewLayer->layer()),
                                  static_cast<const QXLayer*>(m_quickCompareLayer.get()),
                                  static_cast<const QXLayer*>(m_croppedImageLayer.get()),
                                  static_cast<const QXLayer*>(m_originalImageLayer.get()) })
        fill -= opaqueRectOf(*layer);
    if (fill.isEmpty())
        return;
    // A brush that lets something through goes over the viewport's colour, as over the fill
    // the viewport had before it painted opaquely.
    const QBrush brush = backgroundBrush();
    const QBrush under = viewport()->palette().brush(viewport()->backgroundRole());
    // Also true for Qt::NoBrush, the view's default, so the viewport's colour is laid down in that
    // case too.
    const bool layered = brush.style() != Qt::SolidPattern || !brush.isOpaque();
    for (const QRect& part : fill) {
        if (layered)
            painter->fillRect(part, under);
        QGraphicsView::drawBackground(painter, part);
    }
}

// MARK: - Second view

void QXImageView::becomeSendingSyncView()
{
    if (!m_previewLayer || !m_syncView)
        return;
    // Exactly one view of the pair drives from here on, so a change copied to the partner is not
    // sent back.
    m_sendingSyncEvents = true;
    m_syncView->m_sendingSyncEvents = false;
}

void QXImageView::sendSyncEvent()
{
    if (!isSyncViewLive())
        return;
    QXImageView& other = *m_syncView;
    // The other view takes the orientation without driving back.
    if (other.m_orientation != m_orientation) {
        other.m_orientation = m_orientation;
        other.adjustRotatingLayerGeometry();
    }
    // These come after the orientation, because fitting the rotating layer to a new one can move
    // the partner's cropped layer. The anchor is set before the position, which is the place of
    // the anchor.
    other.m_croppedImageLayer->setOTransform(m_croppedImageLayer->oTransform());
    other.m_croppedImageLayer->setAnchorPoint(m_croppedImageLayer->anchorPoint());
    other.m_croppedImageLayer->setPosition(m_croppedImageLayer->position());
    other.setIsFit(m_isFit);
    updateShadow();
}

// MARK: - Crop display hooks


bool QXImageView::previewLayerShoulApplyMagnificationFilterNearest(QXLayer&)
{
    // At exactly 1 the filter stays linear; hard pixel edges begin above it.
    return m_imageScale > 1;
}
