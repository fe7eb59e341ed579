#pragma once

#include "Classes/Canvas/ImageView/Crop/QXCropLayer.h"
#include "Classes/Canvas/ImageView/Layers/QXCroppedImageLayer.h"
#include "Classes/Canvas/ImageView/Layers/QXOriginalImageLayer.h"
#include "Classes/Canvas/ImageView/Layers/QXTransformedImageMaskLayer.h"
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewLayer.h"
#include "Classes/Canvas/ImageView/PreviewLayers/QXPreviewLayerProtocol.h"
#include "Classes/Canvas/ImageView/QXImageViewDelegate.h"
#include "Frameworks/QXClasses/QXTCropDescription.h"

#include <QCursor>
#include <QGraphicsView>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QGraphicsScene;
class QNativeGestureEvent;
class QSinglePointEvent;
class QTabletEvent;
class QXLayerProtocol;
class QWheelEvent;
class QXImagePrepareCGImageOperation;
struct QXImageViewObservers;

// Image-view modes (the controller sets them).
enum QXImageViewMode : quint64 {
    QXImageViewModeNormal = 0,
    QXImageViewModeCrop = 1,
    QXImageViewModeMove = 2,
    QXImageViewModeDraw = 3,
    QXImageViewModePipette = 4,
    QXImageViewModeVignette = 5,
    QXImageViewModeControl = 6,
};

// The canvas view of the edited image: a small fixed tree of layers under a rotating layer
// that applies the EXIF orientation (the uncropped original for cropping, the low-resolution
// cropped image carrying zoom and pan, the high-resolution preview of the visible region,
// quick compare and the mask overlays), zoom and scroll, coordinate conversions and hit
// areas. The layer tree is y-up, as the canvas's geometry is written; the widget's y-down
// points are flipped once, at the view layer. Everything runs on the main thread.
class QXImageView : public QGraphicsView, public QXPreviewLayerDelegate {
public:
    // Keys reported to `propertyDidChange` (the observable properties).
    static inline const QString ImageScaleKey = QStringLiteral("imageScale");
    static inline const QString IsFitKey = QStringLiteral("isFit");
    static inline const QString IsZoomInAvailableKey = QStringLiteral("isZoomInAvailable");
    static inline const QString IsZoomOutAvailableKey = QStringLiteral("isZoomOutAvailable");

    static constexpr double kMaxScale = 30;
    static constexpr int kAnimationNone = 0;
    static constexpr int kAnimationLinear = 1;
    static constexpr int kAnimationDefault = 2;

    // With `useOpenGL` the main preview layer is the float-texture layer, else a bitmap layer.
    explicit QXImageView(bool useOpenGL = false, QWidget* parent = nullptr);
    // The setting that chooses the main view's preview layer (the float-texture one unless it
    // is set to false): where the platform's version decided, a user default decides here.
    static inline const QString UseFloatPreviewLayerKey = QStringLiteral("QXCanvasUseFloatPreviewLayer");
    static bool shouldUseFloatPreviewLayer();
    ~QXImageView() override;

    // Links two views both ways: the one driven by the user mirrors its geometry to the other.
    void setSyncView(QXImageView* view);
    QXImageView* syncView() const { return m_syncView; }
    void setDelegate(QXImageViewDelegate* delegate) { m_delegate = delegate; }
    QXImageViewDelegate* delegate() const { return m_delegate; }
    std::function<void(QXImageView&, const QString& key)> propertyDidChange;

    // Plain state.
    quint64 mode() const { return m_mode; }
    // Stores the mode (and the sync view's); the input steps of a mode change (crop overlay,
    // monitors, cursors) are the input handling's, in setModeSteps.
    virtual void setMode(quint64 mode);
    quint64 lastMode() const { return m_lastMode; }
    void setLastMode(quint64 mode) { m_lastMode = mode; }
    double imageScale() const { return m_imageScale; }
    bool navigationEnabled() const { return m_navigationEnabled; }
    void setNavigationEnabled(bool enabled) { m_navigationEnabled = enabled; }
    bool ignoresInvalidateCursor() const { return m_ignoresInvalidateCursor; }
    void setIgnoresInvalidateCursor(bool ignores) { m_ignoresInvalidateCursor = ignores; }
    bool isFit() const { return m_isFit; }
    void setIsFit(bool fit);
    bool isZoomInAvailable() const { return m_isZoomInAvailable; }
    bool isZoomOutAvailable() const { return m_isZoomOutAvailable; }
    quint64 orientation() const { return m_orientation; }
    std::shared_ptr<QXImageProtocol> croppedPreview() const { return m_croppedPreview; }
    std::shared_ptr<QXImageProtocol> quickCompareImage() const { return m_quickCompareImage; }
    std::shared_ptr<QXImageProtocol> previewImage() const { return m_previewImage; }
    bool isCompareVisible() const { return m_compareVisible; }
    bool isDragging() const { return m_dragging; }
    virtual void setDragging(bool dragging);
    bool isShowMask() const { return m_showMask; }
    quint8 movingState() const { return m_movingState; }
    double pressure() const { return m_pressure; }
    QCursor cachedDragCursor() const { return m_cachedDragCursor; }
    void setCachedDragCursor(const QCursor& cursor) { m_cachedDragCursor = cursor; }

    // Layers.
    QXLayer& viewLayer() const { return *m_viewLayer; }
    QXLayer& rotatingLayer() const { return *m_rotatingLayer; }
    QXCroppedImageLayer& croppedImageLayer() const { return *m_croppedImageLayer; }
    QXOriginalImageLayer& originalImageLayer() const { return *m_originalImageLayer; }
    QXPreviewLayerProtocol& previewLayer() const { return *m_previewLayer; }
    QXPreviewLayer& quickCompareLayer() const { return *m_quickCompareLayer; }
    QXPreviewLayer& maskPreviewLayer() const { return *m_maskPreviewLayer; }
    QXPreviewLayer& lowResMaskPreviewLayer() const { return *m_lowResMaskPreviewLayer; }
    QXRestrictedBoundsLayer* transformedImageBackgroundLayer() const { return m_transformedImageBackgroundLayer.get(); }
    // The live picture of the transformed layer over that background (none outside the display).
    QXTransformedImageMaskLayer* transformedImageMaskLayer() const { return m_transformedImageMaskLayer.get(); }

    // Images.
    void configureForImage(const std::shared_ptr<QXImageProtocol>& image, const QSizeF& size,
                           const std::shared_ptr<QXImageProtocol>& previewImage,
                           const std::optional<QXTCropDescription>& cropDescription, bool display, bool preserveScale);
    void configureForPreview(const std::shared_ptr<QXImageProtocol>& image, const QSizeF& size);
    void configureForOriginalImageWithSize(const QSizeF& size);
    void setProcessedCroppedLowRes(const std::shared_ptr<QXImageProtocol>& image, bool afterTransform = false);
    void setProcessedNotCroppedLowResImage(const std::shared_ptr<QXImageProtocol>& image);
    std::shared_ptr<QXImageProtocol> processedNotCropedLowResImage() const { return m_processedNotCropedLowResImage; }
    void setPreviewImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changedRect = {});
    // A whole preview that differs from the one shown only within `changed` (preview pixels,
    // origin at the bottom left), as a brush's results do: only that part is redone and
    // repainted. Shown whole when no preview shows.
    void setPreviewImageChangedWithin(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changed);
    void updatePreviewWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect);
    void setPreviewLayerImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect = {});
    void showPreviewLayer() { showPreviewLayerForceAdjustGeometry(false); }
    void showPreviewLayerForceAdjustGeometry(bool force);
    void hidePreviewLayer();
    bool previewLayerHidden() const;
    void setMaskPreview(const std::shared_ptr<QXImageProtocol>& image, const QRectF& changedRect);
    void updateLowResMaskPreviewWithImage(const std::shared_ptr<QXImageProtocol>& image, const QRectF& rect);
    void setShowMask(bool show);
    void validateMaskPreviewLayerVisibility();
    void validateLowResMaskPreviewLayerVisibility();
    void adjustLowResMaskPreviewLayerGeometry();
    void hideMaskPreviewLayer();
    void setQuickCompareImage(const std::shared_ptr<QXImageProtocol>& image);
    void reloadQuickCompareLayer();
    void showQuickCompareLayer();
    void hideQuickCompareLayer();
    void setCompareVisible(bool visible);
    void validateCroppedImageLayer();
    void validateCroppedImageLayerContents();
    void syncRedrawOriginalImageLayer();
    void adjustPreviewLayerGeometry(QXLayer& layer);

    // Geometry.
    void setOrientation(quint64 orientation);
    void adjustRotatingLayerGeometry();
    void updateShadow();
    void addShadow(QXLayer& layer, int quarterTurns);
    void addShadowPath(QXLayer& layer);
    void adjustGeometryForNewBounds(const QRectF& newBounds, const QRectF& oldBounds);
    // The screen's backing scale became `scale` (also run when the widget's pixel ratio changes).
    void applyBackingScaleFactor(double scale);
    void becomeSendingSyncView();
    void sendSyncEvent();
    bool isSendingSyncEvents() const { return m_sendingSyncEvents; }
    QRectF croppedImageRegion() const { return m_croppedImageLayer->visibleRegion(); }
    QSizeF croppedImageSize() const { return m_croppedImageLayer->visibleSize(); }
    double croppedImageLayerSizeScale() const { return m_croppedImageLayer->visibleSizeScale(); }

    // Crop display: the description the coordinates use. The crop overlay builds and takes it
    // once crop mode is shown; until then the view keeps the one it was given.
    virtual std::optional<QXTCropDescription> cropDescription() const;
    virtual void setCropDescription(const std::optional<QXTCropDescription>& description);
    // Re-validates the original image layer against the crop overlay and redraws it.
    virtual void performCropValidationsAndDisplay();
    // Places the original image layer by the crop overlay (its centre and turn); nothing
    // without an overlay.
    virtual void validateOriginalImageLayerPositioning();
    QXCropLayer& cropLayer() const { return *m_cropLayer; }
    // Transform display: the background and the live transformed layer over the cropped
    // image until the next low-resolution image set after the transform.
    void beginTransformModeForLayer(const std::shared_ptr<QXLayerProtocol>& layer,
                                    const std::shared_ptr<QXImageProtocol>& transformedPreview,
                                    const std::shared_ptr<QXImageProtocol>& transformedBackground,
                                    const std::shared_ptr<QXImageProtocol>& transformedMask);
    void endTransformMode() { }

    // Cursors and the space bar.
    QCursor cursorForCurrentState();
    void validateCursorForLeftMouseDragged(const QPointF& widgetPoint);
    bool isEventSpaceBar(const QKeyEvent* event, bool* mouseInside) const;
    // Whether the view holds a pointer-move monitor (crop mode only).
    bool hasCropMonitor() const { return m_cropMonitor != 0; }

    // Zoom, scroll, magnify.
    void zoomIn();
    void zoomOut();
    void zoomToPercentage(double percent);
    void actualSizeShouldBeInCenter(bool inCenter);
    void fitToScreenAnimated(bool animated);
    void fitToContainerAnimated(bool animated);
    void smartZoom();
    void scale(double factor, bool animated, bool anchorPointInCenter);
    void updateAnchorPointForZoomingShouldBeInCenter(bool inCenter);
    void setTransform(const QTransform& transform, int animation, const QTransform& startTransform);
    void setPosition(const QPointF& position, int animation, const QPointF& startPosition);
    void regionDidChange() { regionDidChangeAdjustPreviewGeometry(false); }
    void regionDidChangeAdjustPreviewGeometry(bool force);
    const std::vector<double>& predefinedScales();
    const std::vector<double>& availableScales();
    std::vector<double> getAvailableScales() const;
    void adjustAvailableScales();
    double maxScale() const { return kMaxScale; }
    double minScale();
    double croppedImageScale() const { return m_croppedImageLayer->currentScale(); }
    void validateImageScale();
    void setImageScale(double scale);
    void validateZoomInAvailability();
    void validateZoomOutAvailability();
    void magnifyWithEvent(double magnification, Qt::KeyboardModifiers modifiers);
    void smartMagnifyWithEvent(Qt::KeyboardModifiers modifiers);
    void touchesEnded();
    void touchesCancelled();
    void scrollWheel(QWheelEvent* event);
    // A touchpad's scroll without phases in points per unit of its angle (eighths of a degree).
    static constexpr double kTouchpadPointsPerAngleUnit = 0.25;
    // A pan by a drag of the pointer (view deltas, y down as the event gives them).
    void panByDragDelta(const QPointF& delta);
    void panByScrollDelta(const QPointF& delta);
    void animationDidStop(bool finished);

    // Coordinates (view points are y-up in the view layer; `viewPointFromWidget` flips).
    QPointF viewPointFromWidget(const QPointF& widgetPoint) const;
    QPointF widgetPointFromView(const QPointF& viewPoint) const;
    QPointF transformPointToCroppedImageCoordinateSystem(const QPointF& viewPoint) const;
    QPointF transformPointFromCroppedImageCoordinateSystem(const QPointF& croppedPoint) const;
    QPointF transformPointToImageCoordinateSystem(const QPointF& viewPoint) const;
    QPointF transformPointFromImageCoordinateSystem(const QPointF& imagePoint) const;
    // The point of a stroke at a view point, as fractions of the uncropped image.
    QPointF relativePointForViewPoint(const QPointF& viewPoint) const;
    QPointF relativePointForEvent(const QSinglePointEvent* event) const;
    QRectF currentActionRect();
    QRectF frameForImageVisiblePart() const;
    QRectF frameForOverlayerWithCursorSizeCorrection();
    // Screen point → rectangle of cropped-image pixels centred there; zero outside the image.
    QRectF getRoiForPreviewCenteredAtMouseLocation(const QPointF& screenPoint, const QSize& size) const;
    QRectF roiForViewPoint(const QPointF& viewPoint, const QSize& size) const;
    // What the screen shows around a view point, `size` device pixels; null outside the image.
    QImage lensImageForPoint(const QPointF& viewPoint, const QSize& size);

    // The pointer in view coordinates: the last one an event gave, else the cursor's.
    QPointF pointerLocationInView() const;

    // QXPreviewLayerDelegate
    bool previewLayerShoulApplyMagnificationFilterNearest(QXLayer& layer) override;

    // Frames painted so far (for measuring from an event to the repainted canvas).
    quint64 paintedFrameCount() const { return m_paintedFrames; }

protected:
    // Input, filled by the input handling: the left-button press, drag and release, right
    // press, keys, pressure and entering. The defaults do nothing (keys go to the base).
    virtual void leftMouseDown(QMouseEvent* event);
    virtual void leftMouseDragged(QMouseEvent* event);
    virtual void leftMouseUp(QMouseEvent* event);
    virtual void rightMouseDown(QMouseEvent* event);
    virtual void keyDown(QKeyEvent* event);
    virtual void keyUp(QKeyEvent* event);
    virtual void pressureChange(double pressure) { m_pressure = pressure; }
    virtual void mouseEntered();
    // Mode-change steps beyond storing the value (crop overlay, monitor, cursors).
    virtual void setModeSteps(quint64 from, quint64 to);
    // The cursor rectangles became stale.
    virtual void invalidateCursorRects();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    // What `layer` covers of the scene with opaque pixels, on whole pixels; empty for none.
    QRect opaqueRectOf(const QXLayer& layer) const;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

    quint64 m_mode = QXImageViewModeNormal;
    quint64 m_lastMode = QXImageViewModeNormal;
    bool m_dragging = false;
    bool m_moveEnabledBySpacebar = false;
    double m_pressure = 1.0;
    bool m_navigationEnabled = true;
    QCursor m_cachedDragCursor;

private:
    void notifyProperty(const QString& key);
    bool isSyncViewLive() const;
    void drawImageLayer(QXLayer& layer, QPainter& painter, const QRectF& clip);
    // Draws an image layer once through the view (its delegate for that moment).
    void redrawThroughView(QXLayer& layer);
    // The 0.2 s zoom or scroll animation of the cropped image layer, ending in animationDidStop.
    void animateCroppedImageLayer(const QString& key, const QVariant& from, const QVariant& to, int kind);
    void attachPreviewTypeLayer(QXLayer& layer);
    void placeViewLayer();
    bool isTransformModeActive() const;
    void installCropMonitor();
    void removeCropMonitor();
    QPointF cropLayerPointForWidget(const QPointF& widgetPoint) const;
    void handleLeftDown(QMouseEvent* event);
    void handleTabletEvent(QTabletEvent* event);
    // The pressure the current event carries: a tablet's, else exactly 1.0 (a mouse).
    double eventPressure() const { return m_tabletPressure.value_or(1.0); }

    std::unique_ptr<QGraphicsScene> m_scene; // first: it outlives the layers
    std::unique_ptr<QXLayer> m_viewLayer;
    std::unique_ptr<QXLayer> m_rotatingLayer;
    std::unique_ptr<QXOriginalImageLayer> m_originalImageLayer;
    std::unique_ptr<QXCroppedImageLayer> m_croppedImageLayer;
    std::unique_ptr<QXPreviewLayerProtocol> m_previewLayer;
    std::unique_ptr<QXPreviewLayer> m_quickCompareLayer;
    std::unique_ptr<QXPreviewLayer> m_maskPreviewLayer;
    std::unique_ptr<QXPreviewLayer> m_lowResMaskPreviewLayer;
    std::unique_ptr<QXRestrictedBoundsLayer> m_transformedImageBackgroundLayer;
    std::unique_ptr<QXTransformedImageMaskLayer> m_transformedImageMaskLayer;
    std::unique_ptr<QXCropLayer> m_cropLayer;
    quint64 m_cropMonitor = 0;
    bool m_cropOverlayConfigured = false;
    std::optional<double> m_tabletPressure;
    int m_clickCount = 1;
    QPointF m_pressPoint; // widget coordinates
    bool m_movedSincePress = false;
    bool m_pointerInside = false;
    QPointF m_dragDelta; // widget deltas of the last drag event
    QRectF m_cursorRect; // view points
    bool m_hasCachedDragCursor = false;
    // The crop drag's cursors with their size popups, the last few of the drag: a turning or
    // resizing drag that goes back comes through the sizes it showed on the way (each popup
    // costs its text and a new cursor).
    struct SizePopupCursor {
        QSizeF size;
        quint64 side = 0;
        Qt::CursorShape shape = Qt::ArrowCursor;
        qint64 pixmapKey = 0;
        QCursor cursor;
    };
    std::vector<SizePopupCursor> m_sizePopupCursors; // newest last

    std::shared_ptr<QXImageProtocol> m_processedNotCropedLowResImage;
    std::shared_ptr<QXImageProtocol> m_previewImage;
    std::shared_ptr<QXImageProtocol> m_maskPreview;
    std::shared_ptr<QXImageProtocol> m_lowResMaskPreview;
    std::shared_ptr<QXImageProtocol> m_croppedPreview;
    std::shared_ptr<QXImageProtocol> m_quickCompareImage;
    std::shared_ptr<QXImagePrepareCGImageOperation> m_prepareOperation;
    std::optional<QXTCropDescription> m_cropDescription;

    QPointer<QXImageView> m_syncView;
    QXImageViewDelegate* m_delegate = nullptr; // weak: the controller outlives its views
    bool m_sendingSyncEvents = false;
    quint8 m_movingState = 0;
    bool m_showMask = false;
    bool m_ignoresInvalidateCursor = false;
    bool m_isFit = false;
    bool m_isZoomInAvailable = false;
    bool m_isZoomOutAvailable = false;
    bool m_compareVisible = false;
    std::optional<std::vector<double>> m_predefinedScales;
    std::optional<std::vector<double>> m_availableScales;
    double m_imageScale = 0;
    quint64 m_orientation = 1;
    double m_backingScale = 1;
    std::optional<QPointF> m_lastPointer; // widget coordinates
    quint64 m_paintedFrames = 0;
    // Cleared first in the destructor: animations and event filters can call back while the
    // view's parts are torn down, when a QPointer to it is still set.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<QXImageViewObservers> m_cursorObserver;
    QPointer<QObject> m_windowFilter;
};
