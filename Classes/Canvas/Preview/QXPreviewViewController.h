#pragma once

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/ImageView/QXImageViewDelegate.h"
#include "Classes/Canvas/Modes/QXCanvasModeRegistry.h"
#include "Classes/Canvas/Pipette/QXPipetLensControllerDelegate.h"
#include "Classes/Canvas/Preview/Accessories/QXColorSelectionMenuDelegate.h"
#include "Classes/Canvas/Preview/QXPreviewViewControllerDelegate.h"
#include "Classes/Canvas/Preview/QXUpdatePreviewRequestParameters.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewDelegate.h"
#include "Classes/Service/Services/QXModes.h"
#include "Classes/Service/Services/QXPreviewProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXNotificationObserver.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QTransform>
class QXSCompareViewController;
class QXPreviewAdditionalToolbar;
class QVariantAnimation;
class QXBlurProgressView;
class QXCanvasMode;
class QXCloneAndStampProcessorProtocol;
class QXCloneAndStampViewProtocol;
class QXCloneConfiguratorProtocol;
class QXCloneCanvasMode;
class QXEraseCanvasMode;
class QXTransformCanvasMode;
class QXEraseModeControllerProtocol;
class QXFocusBlurControllerProtocol;
class QXGradientControlProtocol;
class QXIPMask;
class QXLayerMask;
class QXMaskControlCanvasMode;
class QXSunRaysCanvasMode;
class QXToningCanvasMode;
class QXPipetLensControllerProtocol;
class QXRadialGradientControlProtocol;
class QXSunLightRaysControlProtocol;
class QXToolConfiguratorProtocol;
class QXTopBottomControlProtocol;
class QXTransformControlViewProtocol;
class QXTransitHold;
class QXAppStateService;
class QXBeginDrawViewController;
class QXEventMonitorHandle;
class QXGridView;
class QXIPImage;
class QXIPLayer;
class QXImageProtocol;
class QXMainModelProtocol;
class QXRavxProcessor;

// The canvas of one document window: the edited image view and the unedited one for compare,
// the working processor it renders from and four synchronised copies of it (low-resolution
// passes, the lens, the two backgrounds), and the refresh loop that turns every state change
// into renders of the visible region whose answers are shown only while they still fit.
// Main thread only; closures handed to processors hold the controller weakly.
class QXPreviewViewController : public QXViewController,
                                public QXPreviewProtocol,
                                public QXImageViewDelegate,
                                public QXColorSelectionMenuDelegate,
                                public QXCloneAndStampViewDelegate,
                                public QXPipetLensControllerDelegate {
public:
    // Names this controller posts or observes that no other class owns.
    static inline const QString QXZoomChangeNotification = QStringLiteral("QXZoomChangeNotification");
    static inline const QString kQXBrushSettingsStateDidChangeNotification
        = QStringLiteral("kQXBrushSettingsStateDidChangeNotification");
    static inline const QString kQXMaskChangeModeNotification = QStringLiteral("kQXMaskChangeModeNotification");
    static inline const QString kImageProcessingTitleKey = QStringLiteral("Image processing...");
    static inline const QString kApplyingCropTitleKey = QStringLiteral("Applying Crop...");
    static inline const QString kZoomLabelKey = QStringLiteral("Zoom:");
    static inline const QString kQXToolbarFocusAreaAppearanceNotification
        = QStringLiteral("kQXToolbarFocusAreaAppearanceNotification");
    static inline const QString kQXFocusBlurUserInfoRootKey = QStringLiteral("kQXFocusBlurUserInfoRootKey");
    static inline const QString kQXSliderViewHighlightedNotification = QStringLiteral("kQXSliderViewHighlightedNotification");
    static inline const QString kQXErasingDidEndNotification = QStringLiteral("kQXErasingDidEndNotification");
    // The zoom label's distance below the covered top of the canvas.
    static constexpr int kScaleLabelTop = 12;
    // Delays in seconds.
    static constexpr double kProgressDelay = 0.1;
    static constexpr double kFullPassDelay = 0.2;
    static constexpr double kRegionRefreshDelay = 0.1;
    static constexpr double kRegionRefreshDelayWithMask = 0.2;
    static constexpr double kMaskPreviewDelay = 0.1;
    static constexpr double kCroppedBackgroundDelay = 0.5;
    static constexpr double kNotCroppedBackgroundDelay = 1.0;
    static constexpr double kZoomLabelHoldDelay = 2.0;
    static constexpr double kZoomLabelFadeSeconds = 1.0;
    static constexpr double kQuickRenderMagnification = 3.5;
    static constexpr double kCloneViewRelayoutDelay = 0.1;
    static constexpr double kTransformViewRelayoutDelay = 0.3;

    QXPreviewViewController();
    ~QXPreviewViewController() override;

    // ---- QXPreviewProtocol
    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    std::shared_ptr<QXMainModelProtocol> document() const { return m_document.lock(); }
    // A bare image without a document.
    void configureForPreview(const std::shared_ptr<QXImageProtocol>& image, const QSizeF& size);

    QXPreviewViewControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(QXPreviewViewControllerDelegate* delegate) { m_delegate = delegate; }

    // ---- views
    QXImageView* imageView();
    QXImageView* compareImageView();
    // The before/after container holding both image views (made on first use).
    QXSCompareViewController* compareViewController();
    void configureCompareViewController();
    QXGridView* gridView();
    QXBeginDrawViewController* beginDrawController();
    QWidget* imageViewsContainer() const { return m_imageViewsContainer; }
    QWidget* scaleLabelBackground() const { return m_scaleLabelBackground; }
    void setTopOverlayHeight(int height) override;
    int topOverlayHeight() const { return m_topOverlayHeight; }
    QLabel* scaleTextField() const { return m_scaleTextField; }

    // ---- processors
    std::shared_ptr<QXRavxProcessor> workingProcessor() const { return m_workingProcessor; }
    void setWorkingProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    void configureWithProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    std::shared_ptr<QXRavxProcessor> lowResPreviewProcessor() const { return m_lowResPreviewProcessor; }
    void setLowResPreviewProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    std::shared_ptr<QXRavxProcessor> croppedBackgroundProcessor() const { return m_croppedBackgroundProcessor; }
    void setCroppedBackgroundProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    std::shared_ptr<QXRavxProcessor> notCroppedBackgroundProcessor() const { return m_notCroppedBackgroundProcessor; }
    void setNotCroppedBackgroundProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    std::shared_ptr<QXRavxProcessor> lensPreviewProcessor() const { return m_lensPreviewProcessor; }
    void setLensPreviewProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    std::shared_ptr<QXCloneAndStampProcessorProtocol> cloneAndStampProcessor() const;
    // Connects the processor clone strokes go to: its callbacks, its history and its news.
    void setCloneAndStampProcessor(const std::shared_ptr<QXCloneAndStampProcessorProtocol>& processor);
    void reset();
    void reconfigureController();
    void documentDidLoad(const QXNotification& notification);
    void onDocumentLoadStarted(const QXNotification& notification);
    void appStateWorkingProcessorDidChange(const QXNotification& notification);
    void previewConfigureOriginalImageNotification(const QXNotification& notification);
    void imageProcessorDidStartProcessing(const QXNotification& notification);
    void imageProcessorDidEndProcessing(const QXNotification& notification);

    // ---- state
    bool isLowResPreview() const { return m_lowResPreview; }
    bool strokeInProgress() const { return m_strokeInProgress; }
    void setStrokeInProgress(bool stroke) { m_strokeInProgress = stroke; }
    bool isProcessing() const { return m_processing; }
    void setProcessing(bool processing);
    bool isProgressInfoVisible() const { return m_progressInfoVisible; }
    void setProgressInfoVisible(bool visible);
    void validateProgressInfoVisibility();
    bool isShiftPressed() const { return m_shiftPressed; }
    void setShiftPressed(bool pressed) { m_shiftPressed = pressed; }
    quint64 segmentMode() const { return m_segmentMode; }
    void setSegmentMode(quint64 mode) { m_segmentMode = mode; }
    const QString& updateLowResRequestID() const { return m_updateLowResRequestID; }
    void setUpdateLowResRequestID(const QString& identifier) { m_updateLowResRequestID = identifier; }
    const QString& updateHighResRequestID() const { return m_updateHighResRequestID; }

    // ---- refresh pipeline
    static const QSet<QString>& lowResInvalidatingChangeTypes();
    void stateChanged(const QXNotification& notification);
    void updateImagesWithInfo(const std::optional<QVariantMap>& info);
    void updatePreview();
    void updatePreviewAndCompare();
    void updatePreviewWithQualityScale(double scale) { updatePreviewWithQualityScale(scale, true); }
    void updatePreviewWithQualityScale(double scale, bool updateCompareImage)
    {
        updatePreviewWithQualityScale(scale, updateCompareImage, m_workingProcessor);
    }
    void updatePreviewWithQualityScale(double scale, bool updateCompareImage, const std::shared_ptr<QXRavxProcessor>& processor)
    {
        updatePreviewWithQualityScale(scale, updateCompareImage, processor, {});
    }
    void updatePreviewWithQualityScale(double scale, bool updateCompareImage, const std::shared_ptr<QXRavxProcessor>& processor,
                                       std::function<void()> completion);
    QXUpdatePreviewRequestParameters obtainPreviewRequestParametersForScale(double scale);
    void cancelUpdatingPreview();
    void updateLowResPreview() { updateLowResPreviewAndUseQuickPreviewMode(false, {}); }
    void updateLowResPreviewWithCompletion(std::function<void()> completion)
    {
        updateLowResPreviewAndUseQuickPreviewMode(false, std::move(completion));
    }
    void updateLowResPreviewAndUseQuickPreviewMode(bool quick, std::function<void()> completion);
    double lowresPreviewWithQualityScale();
    void croppedLowResShouldBeUpdatedASAP(const QXNotification& notification);
    void clearMemory();
    void validateZoomInStatus();
    void validateZoomOutStatus();
    void validateImageScale();
    void validateFitStatus();
    void validateSegmentMode(quint64 mode);
    void validateCompareMode(quint64 mode);
    void changeCompareModeTo(quint64 mode);
    quint64 compareMode() const { return m_compareMode; }
    void updateCompareViewImage();
    std::shared_ptr<QXImageProtocol> comparePreviewImage() const { return m_comparePreviewImage; }
    void setComparePreviewImage(const std::shared_ptr<QXImageProtocol>& image);
    std::shared_ptr<QXImageProtocol> compareCroppedBackgroundImage() const { return m_compareCroppedBackgroundImage; }
    void setCompareCroppedBackgroundImage(const std::shared_ptr<QXImageProtocol>& image);

    // ---- backgrounds and crop changes
    using CroppedBackgroundHandler
        = std::function<void(std::shared_ptr<QXImageProtocol> image, std::shared_ptr<QXImageProtocol> compare)>;
    using NotCroppedBackgroundHandler = std::function<void(std::shared_ptr<QXImageProtocol> image)>;
    // After `delay` (the one that gathers a burst of edits into one render, unless told otherwise).
    void updateCroppedBackground(double delay = kCroppedBackgroundDelay);
    void cancelUpdatingCroppedBackground();
    void updateCroppedBackgroundTimerFunction();
    void updateNotCroppedBackground();
    void cancelUpdatingNotCroppedBackground();
    void updateNotCroppedBackgroundTimerFunction();
    void setWaitCroppedBackgroundHandler(CroppedBackgroundHandler handler) { m_waitCroppedBackgroundHandler = std::move(handler); }
    void setWaitNotCroppedBackgroundHandler(NotCroppedBackgroundHandler handler)
    {
        m_waitNotCroppedBackgroundHandler = std::move(handler);
    }
    void cropDescriptionWillChange(const QXNotification& notification);
    void cropDescriptionDidChange(const QXNotification& notification);
    void onHistoryStateWillRestore(const QXNotification& notification);
    void onHistoryStateDidRestore(const QXNotification& notification);
    std::shared_ptr<QXImageProtocol> savedCroppedBackground() const { return m_savedCroppedBackground; }
    std::shared_ptr<QXImageProtocol> notCroppedLowResImage() const { return m_notCroppedLowResImage; }

    // ---- zoom label and zoom commands
    QString imageScaleForVisualizationLocalized(bool localized);
    void showImageScale(double scale);
    void hideImageScale();
    void hideImageScaleAnimated();
    void previewDidSelectedZoomNotification(const QXNotification& notification);

    // ---- reactions to mask, tool and layer changes
    void shouldUpdateMaskPreview();
    void updateMaskPreview() { updateMaskPreview(std::function<void()>()); }
    void updateMaskPreview(std::function<void()> completion);
    void overlayPixelsTypeDidChange(const QXNotification& notification);
    void brushSettingsStateDidChange(const QXNotification& notification);
    void layerMaskDidChange(const QXNotification& notification);
    void radialGradientToolDidInvert(const QXNotification& notification);
    void layerMaskDidInvert(const QXNotification& notification);
    void maskChangeNodeNotification(const QXNotification& notification);
    void radialGradientMaskClear(const QXNotification& notification);
    void editedLayerDidChange(const QXNotification& notification);
    void maskVisibilityDidChange(const QXNotification& notification);
    void orientationDidChange(const QXNotification& notification);
    void imageProcessorMiddleBracketDataUpdated(const QXNotification& notification);
    void frameDidChangeNotification();
    void invalidateCursor(const QXNotification& notification);
    void eraseSettingsModeDidChangeNotification(const QXNotification& notification);
    void cropDescParamDidChange(const QXNotification& notification);
    void updateEditedMask();
    void startListenLayerDidChangeSublayersNotification();
    void stopListenLayerDidChangeSublayersNotification();
    void layerNotification(const QXNotification& notification);
    // The transform option bar's typed size and angle (user info "width", "height", "angle").
    // Answers the size the typed values ask for under the lock: (W, H).
    static QSizeF lockedTransformSize(QSizeF size, double ratio, bool locked, const QVariantMap& info);

    // ---- pipette lens (Classes/Canvas/Pipette/QXPreviewViewControllerPipetLens.cpp)
    void getLensImageForPoint(const QPointF& screenPoint, const QSize& sampleSize,
                              LensResultCallback resultCallback) override;
    void getLensImageForPoint(const QPointF& screenPoint, const QSize& sampleSize,
                              const std::shared_ptr<QXRavxProcessor>& processor, LensResultCallback resultCallback);

    // ---- background colours
    void colorSelectionMenuDidSelectItem(QObject* menu, const QXColorSelectionMenuItem& item, qint64 index) override;
    void configureBackground();
    // The background-colour menu last opened by a right click outside the image (tests look at it).
    QObject* lastBackgroundMenu() const { return m_lastBackgroundMenu; }

    // ---- mode transitions (QXPreviewViewControllerModes.cpp)
    // The filter sub-modes with an on-canvas control: 1001, 1002, 1003, 1005, 1006, 1009.
    static bool isFilterSubMode(quint64 mode);
    void appTransitStart(const QXNotification& notification);
    void appTransitPreEscape(const QXNotification& notification);
    void appTransitPostEscape(const QXNotification&) { }
    void appTransitPreEnter(const QXNotification& notification);
    void appTransitPostEnter(const QXNotification& notification);
    void appTransitEnd(const QXNotification& notification);
    void configureControlViews();
    void transformModeConfigurationDidFinish(const QXNotification& notification);
    void openEraseMode();
    void closeEraseMode();
    void erasingDidEnd(const QXNotification&) { }
    void quickCompareDidClick(const QXNotification& notification);
    void compareDidClick(const QXNotification& notification);
    void focusAreaDidClick(const QXNotification& notification);
    bool isTransformModeConfigured() const;
    // What a mode put on the canvas (null outside it).
    std::shared_ptr<QXCloneConfiguratorProtocol> cloneConfigurator() const;
    std::shared_ptr<QXToolConfiguratorProtocol> transformConfigurator() const;
    std::shared_ptr<QXToolConfiguratorProtocol> eraseConfigurator() const;
    std::shared_ptr<QXToolConfiguratorProtocol> denoiseConfigurator() const;
    std::shared_ptr<QXEraseModeControllerProtocol> eraseModeController() const;
    std::shared_ptr<QXPipetLensControllerProtocol> pipetLensController() const { return m_pipetLensController; }
    QXFocusBlurControllerProtocol* focusBlurController();
    QXPreviewAdditionalToolbar* previewAdditionalToolbar();
    QXBlurProgressView* blurView();

    // ---- drawing (QXPreviewViewControllerDrawing.cpp)
    void imageViewDidBeginDrawing(QXImageView& view) override;
    void imageViewDidDrawAtRelatedPoint(QXImageView& view, const QPointF& point, double pressure,
                                        bool pressureSensitiveStroke) override;
    void imageViewDidEndDrawing(QXImageView& view) override;
    // A stroke on a layer without a mask first makes the mask it paints.
    void makeMaskForStrokeIfMissing(bool eraser);
    // State 0 begin, 1 point, 2 end; the point relative to the canvas, y-up.
    void drawAtPoint(const QPointF& point, double scale, double pressure, qint64 drawingState,
                     bool pressureSensitiveStroke);
    double lastPressure() const { return m_lastPressure; }
    void setLastPressure(double pressure) { m_lastPressure = pressure; }
    // ---- QXCloneAndStampViewDelegate
    void viewChooseClonePoint(QXCloneAndStampViewProtocol& view, const QPointF& point) override;
    void viewChooseStampPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) override;
    void viewBeginDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) override;
    void viewDrawToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure) override;
    void viewEndDrawAtPoint(QXCloneAndStampViewProtocol& view, const QPointF& point) override;
    void viewMoveToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point) override;
    void viewOptionFlagDidChange(QXCloneAndStampViewProtocol& view, bool pressed) override;
    void viewSmartZoom(QXCloneAndStampViewProtocol& view, QInputEvent* event) override;
    void viewDidHideBrushCursor(QXCloneAndStampViewProtocol& view) override;

    // ---- transform view (QXPreviewViewControllerTransform.cpp)
    QXTransformControlViewProtocol* transformView();
    void validateTransformViewVisibility();
    void configureTransformView();
    void adjustTransformView();
    QPointF convertPointFromTransformImageCoordinatesToTransformViewCoordinates(const QPointF& point);
    // Image points: the view's absolute top-left, bottom-left, bottom-right corners.
    QList<QPointF> newTransformPoints();
    void updateTransformWithNewPoints(const QList<QPointF>& points);
    void updateTransform() { updateTransformWithNewPoints(newTransformPoints()); }
    void updateTransformSettings();
    QSizeF computeTransformedSize();
    void layerAffinTransformDidChange(const QXNotification& notification);
    void transformLockStatusDidChange(const QXNotification& notification);
    void transformVCDidChangeParam(const QXNotification& notification);
    std::shared_ptr<QXIPLayer> transformLayer() const;
    QSizeF transformImageSize() const;

    // ---- clone-and-stamp view (QXPreviewViewControllerClone.cpp)
    QXCloneAndStampViewProtocol* cloneAndStampView();
    void validateCloneAndStampViewVisibility();
    void observeNotificationsFromCloneAndStampSettings();
    void stopObservingNotificationsFromCloneAndStampSettings();
    void adjustCloneAndStampView();
    void cloneAndStampBrushRadiusDidChange(const QXNotification& notification);
    void cloneAndStampSoftnessDidChange(const QXNotification& notification);
    void cloneAndStampOpacityDidChange(const QXNotification& notification);
    void cloneAndStampBrushControlPresetButtonPressed(const QXNotification& notification);
    void cloneAndStampDidApply(const QXNotification& notification);
    void cloneAndStampEraseModeDidChange(const QXNotification& notification);
    void cloneAndStampHandModeDidChange(const QXNotification& notification);
    void clonePointUpdated(const QXNotification& notification);
    void stampPointUpdated(const QXNotification& notification);
    void cloneHistoryUpdated(const QXNotification& notification);
    void beginDrawInCloneAndStamp(const QXNotification& notification);
    // Where a new layer goes to lie above `layer`: above its top-level layer when it is a
    // sublayer, on top when it is in no list.
    static quint64 insertIndexAboveLayer(const QXRavxProcessor& processor, std::shared_ptr<QXIPLayer> layer);

    // ---- on-canvas filter controls (QXPreviewViewControllerControls.cpp)
    void showTopBottomToningControlView();
    void updateTopBottomController();
    void hideTopBottomToningControlView();
    void layoutTopBottomToningControlView();
    void showSunLightRaysControlView();
    void hideSunLightRaysControlView();
    void layoutSunLightRaysControlView();
    void configureSunLightRaysControlView();
    void sunLightRaysParameterDidChange(const QXNotification& notification);
    void configureSunLightRaysViewOnHistoryLevelChange(const QXNotification& notification);
    void layerDidChangeSublayers(const QXNotification& notification);
    void activeLayerDidChange(const QXNotification& notification);
    void enterModeGradient();
    void escapeModeGradient();
    void resetModeGradient();
    void layoutGradientView();
    void configureGradientControlView();
    void enterModeRadial();
    void escapeModeRadial();
    void resetRadialMode();
    void layoutRadialControlView();
    void configureRadialControlView();
    void showGridView();
    void hideGridView();
    void layoutGridView();
    void sliderViewHighlighted(const QXNotification& notification);
    // The gradient and radial reports, as their controls' callbacks deliver them.
    void gradientControlDidChange(quint64 mode, bool lowRes, double tilt, double height, double x, double y);
    void radialControlDidChange(bool inverted, bool lowRes, double tilt, double innerRadius, double outerRadius,
                                double aspectRatio, double x, double y);
    QXGradientControlProtocol* gradientControlView() const;
    QXRadialGradientControlProtocol* radialControlView() const;
    QXSunLightRaysControlProtocol* sunLightRaysControlView() const;
    QXTopBottomControlProtocol* topBottomControlViewController() const;

    // ---- QXViewController
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

    // ---- QXImageViewDelegate
    quint64 imageViewCurrentMode(QXImageView&) override;
    bool isDrawingOnImageView(QXImageView&) override;
    bool isImageViewPassMouseEvent(QXImageView&) override;
    bool isImageViewActionRectEqualToImage(QXImageView&) override;
    bool imageViewShouldNavigateWithSpaceBar(QXImageView&) override;
    std::optional<bool> imageViewShouldSmartZoomOnClick(QXImageView&) override;
    double brushRadiusForDrawingInImageView(QXImageView&) override;
    QCursor cursorForDrawingInImageView(QXImageView&) override;
    QCursor cursorForIdleModeInImageView(QXImageView&) override;
    std::shared_ptr<QXImageProtocol> imageViewTileForRect(QXImageView&, const QRectF&, const QSizeF&, bool) override;
    std::shared_ptr<QXImageProtocol> originalPreviewImageForImageView(QXImageView&) override;
    bool imageViewDidModifyCropDescription(QXImageView&, const QXTCropDescription&) override;
    void imageViewDidUpdateRegion(QXImageView&, const QRectF&, double) override;
    void imageViewDidChangeImageScale(QXImageView&, double) override;
    void imageViewWillChangeZoom(QXImageView&) override;
    void imageViewDidEndAnimation(QXImageView&) override;
    void imageViewDidEventDoubleClick(QXImageView&, QInputEvent*) override;
    void imageViewDidReceiveRightClick(QXImageView&, QInputEvent*, bool insidePreview) override;
    void imageViewDidScrollWheelUp(QXImageView&, bool up) override;
    void imageViewDidEventSpaceBar(QXImageView&, QInputEvent*) override;
    void imageViewDidPipetClickAtPoint(QXImageView&, const QPointF&) override;
    void imageViewDidVignetteClick(QXImageView&, const QPointF& postCropOffset, const QPointF& preCropOffset) override;
    void imageViewDidChangePipetMode(QXImageView& view, bool showLens) override;

    // Render requests made so far, by kind (for tests and benchmarks).
    struct Counters {
        quint64 lowResRequests = 0, fullRequests = 0, lowResShown = 0, fullShown = 0, dropped = 0;
        quint64 croppedBackgroundRenders = 0, notCroppedBackgroundRenders = 0, clearMemory = 0;
        // Full pictures of a moved region made of the last one and the strips it lacked.
        quint64 joinedMoves = 0;
    };
    const Counters& counters() const { return m_counters; }
    // Runs once after every preview image the canvas shows (benchmarks wait on it).
    std::function<void(bool lowRes)> previewShown;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The mode objects reach the canvas's own parts through their base.
    friend class QXCanvasMode;
    struct PendingCropShow;
    void finishPendingCropShow();
    std::shared_ptr<QXAppStateService> appState() const;
    quint64 currentMode() const;
    quint64 toMode() const;
    bool isDocumentProcessor(const std::shared_ptr<QXRavxProcessor>& processor) const;
    QWidget* progressWindow() const;
    void perform(const QString& name, std::function<void()> work, double delay);
    void cancel(const QString& name);
    // Wraps work so it runs only while the controller lives.
    std::function<void()> weakly(std::function<void(QXPreviewViewController&)> work);
    void observeNotificationsFromImageProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    void stopObservingNotificationsFromImageProcessor();
    void imageViewPropertyDidChange(QXImageView& view, const QString& key);
    void adoptCopyAsBackground(bool cropped, const QString& requestID, std::shared_ptr<QXRavxProcessor> copy);
    void renderCroppedBackground(const QString& requestID);
    void renderNotCroppedBackground(const QString& requestID);
    void croppedBackgroundArrived(const QString& requestID, std::shared_ptr<QXIPImage> image, std::shared_ptr<QXIPImage> compare);
    void layoutOverlays();
    void replaceCopy(std::shared_ptr<QXRavxProcessor>& field, const std::shared_ptr<QXRavxProcessor>& processor, bool takeOverlay);
    // A copy that stopped following its source (a tool added an image layer) renders a stack
    // that is no longer the document's: it goes, and the next request makes a fresh one.
    void dropCopiesThatStoppedFollowing();
    // Shows an answer for the visible region while it still fits the view.
    void showRegionPicture(QXMainModelProtocol& document, const std::shared_ptr<QXRavxProcessor>& processor,
        double scale, const std::shared_ptr<QXIPImage>& preview, const std::shared_ptr<QXIPImage>& originalRegion,
        const std::optional<QString>& hash, const QRectF& rect, const QSizeF& fitSize,
        const std::function<void()>& completion);
    // The view moved by whole pixels at the scale of the last picture: asks for the strips it
    // uncovered, and answers whether it did (else the whole region is to be rendered).
    bool renderMovedRegion();
    // Drops the last picture kept for moves, the spare ones and any move's strips on their way.
    void forgetRegionPicture();

    std::weak_ptr<QXMainModelProtocol> m_document;
    const void* m_documentIdentity = nullptr; // the document last set, even once it has gone
    bool m_documentDidLoadSeen = false;
    QXPreviewViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QPointer<QWidget> m_imageViewsContainer;
    QPointer<QXImageView> m_imageView;
    QPointer<QXImageView> m_compareImageView;
    QPointer<QXSCompareViewController> m_compareViewController;
    QPointer<QXGridView> m_gridView;
    QPointer<QXBeginDrawViewController> m_beginDrawController;
    QPointer<QWidget> m_scaleLabelBackground;
    int m_topOverlayHeight = 0;
    QPointer<QLabel> m_scaleTextField;
    QPointer<QVariantAnimation> m_scaleFade;
    QPointer<QObject> m_lastBackgroundMenu;
    std::optional<bool> m_gridVisibleBeforeZoom;

    bool m_lowResPreview = false;
    bool m_strokeInProgress = false;
    bool m_processing = false;
    bool m_progressInfoVisible = false;
    bool m_shiftPressed = false;
    quint64 m_segmentMode = 0;
    quint64 m_compareMode = 0;
    quint64 m_keyEventsMonitor = 0;

    std::shared_ptr<QXRavxProcessor> m_workingProcessor;
    std::shared_ptr<QXRavxProcessor> m_lowResPreviewProcessor;
    std::shared_ptr<QXRavxProcessor> m_lensPreviewProcessor;
    std::shared_ptr<QXRavxProcessor> m_croppedBackgroundProcessor;
    std::shared_ptr<QXRavxProcessor> m_notCroppedBackgroundProcessor;
    // The last rendered picture (clone processor's or brush stroke's) the canvas showed: the
    // next, of the same region and size, changes it only where the renderer says.
    struct RenderedPictureShown {
        std::weak_ptr<QXImageProtocol> image;
        QRectF roi;
        QSizeF size;
    };
    RenderedPictureShown m_renderedPictureShown;
    // The last full picture of the visible region and what it answered: a move of the view
    // renders only the strips it uncovers and joins them to these pixels moved. Gone with any
    // change of the stack or another render of the region.
    struct RegionPicture {
        std::weak_ptr<QXRavxProcessor> processor;
        std::shared_ptr<QXIPImage> image, original;
        QXUpdatePreviewRequestParameters parameters;
        QString stateHash;
    };
    std::optional<RegionPicture> m_regionPicture;
    // The newest move's number: the strips of an older one are dropped.
    quint64 m_regionMove = 0;
    // The edited and unedited pictures of the move before, to be made into the next ones.
    QImage m_spareRegionPictures[2];
    // The latest lens request while the lens copy is being made (one copy, not one per move).
    std::shared_ptr<std::function<void()>> m_lensStepAwaitingCopy;
    std::vector<QXNotificationObserver> m_processorObservers;
    bool m_observesHistoryRestore = false;
    std::vector<QXNotificationObserver> m_sublayersObservers;

    QString m_updateLowResRequestID;
    QString m_updateHighResRequestID;
    QString m_updateCroppedBackgroundRequestID;
    QString m_updateNotCroppedBackgroundRequestID;
    CroppedBackgroundHandler m_waitCroppedBackgroundHandler;
    NotCroppedBackgroundHandler m_waitNotCroppedBackgroundHandler;
    std::shared_ptr<PendingCropShow> m_pendingCropShow;

    std::shared_ptr<QXImageProtocol> m_comparePreviewImage;
    std::shared_ptr<QXImageProtocol> m_compareCroppedBackgroundImage;
    std::shared_ptr<QXImageProtocol> m_savedCroppedBackground;
    std::shared_ptr<QXImageProtocol> m_notCroppedLowResImage;
    Counters m_counters;

    // ---- tool modes
    QString holdTag(const char* selector, int line) const;
    std::unique_ptr<QXTransitHold> takeHold(const char* selector, int line);
    // Gives the hold back when the next cropped background has arrived (or cannot come).
    void releaseAfterCroppedBackground(std::shared_ptr<QXTransitHold> hold,
                                       std::function<void(QXPreviewViewController&, std::shared_ptr<QXImageProtocol>)> then = {});
    void preEscapeMode(quint64 mode, std::shared_ptr<QXTransitHold> hold);
    void preEnterMode(quint64 mode, std::unique_ptr<QXTransitHold> hold);
    // Drops what a tool mode put on the canvas (a document change); waiting holds come back.
    void resetToolModes();
    // Lays every tool overlay over the visible image again.
    void layoutToolOverlays();
    // The visible region moved: the erase polygon, transform corners, clone view and controls follow.
    void toolOverlaysFollowRegion();
    void installMaskPreviewCallbacks(QXLayerMask& mask);
    // A rendered picture of the visible region, redrawn within `changed` (null: whole).
    void showRenderedPicture(const std::shared_ptr<QXIPImage>& image, const QRectF& roi, const QSizeF& size,
        const QRectF& changed);
    // The next rendered picture is shown whole.
    void forgetRenderedPicture();
    std::shared_ptr<QXLayerMask> editedMask() const;
    // A control's rectangle (image-view points, y-up) as a frame of this view's widget.
    QRect widgetFrameForImageViewRect(const QRectF& rect);
    // The control's frame: the visible image's size, centred in this view.
    QRect centredControlFrame();
    void showBeginDrawHint(const QString& messageKey);

    double m_lastPressure = 0;
    bool m_shiftStrokeRegistered = false;
    std::shared_ptr<QXPipetLensControllerProtocol> m_pipetLensController;
    std::shared_ptr<QXFocusBlurControllerProtocol> m_focusBlurController;
    QPointer<QXBlurProgressView> m_blurView;
    QPointer<QXPreviewAdditionalToolbar> m_previewAdditionalToolbar;
    // The gradient and radial mask modes' object.
    QXMaskControlCanvasMode* maskControls() const;
    QXToningCanvasMode* toningMode() const;
    QXSunRaysCanvasMode* sunRaysMode() const;
    QXEraseCanvasMode* eraseMode() const;
    QXTransformCanvasMode* transformMode() const;
    QXCloneCanvasMode* cloneMode() const;
    // The object serving `mode`, or the plain mode's defaults when none is registered.
    const QXCanvasMode& modeFor(quint64 mode) const;
    QXCanvasMode m_plainMode { *this };
    // One object per registered canvas mode; last, so they go before the parts they use.
    qxcanvasmodes::Modes m_modes;
};
