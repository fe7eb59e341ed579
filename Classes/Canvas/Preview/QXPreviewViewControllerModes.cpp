// The canvas's part of every mode change: at each transit step it takes down what the mode
// being left put on the canvas and builds what the mode being entered needs. Where a step cannot
// finish at once (a background must be rendered again, a tool prepares its processor) it holds
// the step with a QXTransitHold that the waiting closure or the tool's configurator owns, so the
// hold comes back exactly once on every road, a configurator that fails or goes away included.
#include "Classes/Canvas/Compare/QXPreviewAdditionalToolbar.h"
#include "Classes/Canvas/Compare/QXSCompareViewController.h"
#include "Classes/Canvas/Modes/QXCanvasMode.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewProtocol.h"
#include "Classes/Canvas/Tools/QXEraseModeControllerProtocol.h"
#include "Classes/Canvas/Tools/QXFocusBlurControllerProtocol.h"
#include "Classes/Canvas/Tools/QXPipetLensControllerProtocol.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Canvas/Tools/QXTransformControlViewProtocol.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Progress/QXBlurProgressView.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <cmath>

namespace {

constexpr qint64 kQXUIIdZoomFit = 119;
const QString kPreparingTitleKey = QStringLiteral("Preparing...");

template <class Protocol> std::shared_ptr<Protocol> makeTool(const std::shared_ptr<QXMainModelProtocol>& document)
{
    return QXInjectorService::shared().makeInstanceByProtocol<Protocol>(document);
}

QWidget* windowOf(const QPointer<QObject>& window)
{
    return qobject_cast<QWidget*>(window.data());
}

} // namespace

bool QXPreviewViewController::isFilterSubMode(quint64 mode)
{
    switch (mode) {
    case QXModeVingette:
    case QXModeBiColor:
    case QXModeDodgeBurn:
    case QXModeAdjGradient:
    case QXModePipette:
    case QXModeSunLightRays:
        return true;
    default:
        return false;
    }
}

// ---- holds and observers

QString QXPreviewViewController::holdTag(const char* selector, int line) const
{
    return QStringLiteral("[%1 %2]:%3")
        .arg(QStringLiteral("QXPreviewViewController"), QString::fromLatin1(selector))
        .arg(line);
}

std::unique_ptr<QXTransitHold> QXPreviewViewController::takeHold(const char* selector, int line)
{
    const auto state = appState();
    if (!state)
        return nullptr;
    return std::make_unique<QXTransitHold>(state, holdTag(selector, line));
}

void QXPreviewViewController::observe(const QString& group, const QString& name, const void* sender,
                                      void (QXPreviewViewController::*handler)(const QXNotification&))
{
    m_modeObservers[group].emplace_back(name, sender,
                                        [self = QPointer<QXPreviewViewController>(this), handler](const QXNotification& n) {
                                            if (self)
                                                ((*self).*handler)(n);
                                        });
}

void QXPreviewViewController::releaseAfterCroppedBackground(
    std::shared_ptr<QXTransitHold> hold, std::function<void(QXPreviewViewController&, std::shared_ptr<QXImageProtocol>)> then)
{
    // The waiter owns the hold: run, replaced or dropped, it gives the hold back.
    setWaitCroppedBackgroundHandler(
        [self = QPointer<QXPreviewViewController>(this), hold = std::move(hold), then = std::move(then)](
            std::shared_ptr<QXImageProtocol> image, std::shared_ptr<QXImageProtocol>) {
            if (self && then)
                then(*self, image);
            if (hold)
                hold->release();
        });
    // Without a processor no background can come; do not keep the mode change waiting for one.
    if (!m_workingProcessor)
        setWaitCroppedBackgroundHandler({});
    else
        updateCroppedBackground();
}

// ---- steps

void QXPreviewViewController::configureControlViews()
{
    const auto state = appState();
    if (!state)
        return;
    const quint64 to = state->toMode();
    if (!isFilterSubMode(to) && to != state->modeService().navigationMode()) {
        resetModeGradient();
        resetRadialMode();
    }
}

void QXPreviewViewController::appTransitStart(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    configureControlViews();
    if (QXCanvasMode* object = m_modes[state->fromMode()])
        object->transitStart(state->fromMode());
    switch (state->fromMode()) {
    case QXModeTransform:
        if (m_transformView)
            m_transformView->view()->hide();
        break;
    default:
        break;
    }
    imageView()->becomeSendingSyncView();
}

void QXPreviewViewController::appTransitPreEscape(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    std::shared_ptr<QXTransitHold> hold = takeHold("appTransitPreEscape:", __LINE__);
    state->shouldFitReconfiguredImageToScreen = true;
    preEscapeMode(m_segmentMode, std::move(hold));
}

void QXPreviewViewController::preEscapeMode(quint64 mode, std::shared_ptr<QXTransitHold> hold)
{
    if (QXCanvasMode* object = m_modes[mode]) {
        object->preEscape(mode, std::move(hold));
        return;
    }
    const auto state = appState();
    const auto document = m_document.lock();
    switch (mode) {
    case QXModeClone:
        m_cloneConfigurator.reset();
        stopObservingNotificationsFromCloneAndStampSettings();
        setCloneAndStampProcessor(nullptr);
        // The canvas ignored the document's changes while it showed the clone processor's
        // pictures (the applied layer among them): the whole stack is shown again, sharp.
        updateImagesWithInfo(std::nullopt);
        releaseAfterCroppedBackground(std::move(hold));
        break;
    case QXModeTransform:
        m_transformConfigurator.reset();
        blurView()->showWithContentsOfView(imageViewsContainer(), [self = QPointer<QXPreviewViewController>(this), hold] {
            if (!self)
                return;
            const auto document = self->m_document.lock();
            if (const auto history = document ? document->historyManager() : nullptr)
                history->cancelTemporaryHistory();
            self->stopObservingTransformNotifications();
            self->imageView()->endTransformMode();
            for (const auto& processor : { self->m_workingProcessor, self->m_lowResPreviewProcessor,
                                           self->m_croppedBackgroundProcessor, self->m_notCroppedBackgroundProcessor })
                if (processor)
                    processor->clearMemory();
            self->updatePreview();
            self->releaseAfterCroppedBackground(hold, [](QXPreviewViewController& self, std::shared_ptr<QXImageProtocol> image) {
                if (image)
                    self.imageView()->setProcessedCroppedLowRes(image, true);
            });
        });
        break;
    case QXModeErase:
        m_eraseConfigurator.reset();
        imageView()->setMode(QXImageViewModeNormal);
        if (state) {
            state->shouldFitReconfiguredImageToScreen = false;
            state->setWorkingProcessor(document ? document->imageProcessor() : nullptr);
        }
        // The working processor's news stays observed for every mode (the canvas's records).
        stopObserving(QStringLiteral("eraseMode"));
        stopObserving(QStringLiteral("erasing"));
        releaseAfterCroppedBackground(std::move(hold), [window = state ? state->currentWindow : QPointer<QObject>()](
                                                           QXPreviewViewController&, std::shared_ptr<QXImageProtocol>) {
            if (QWidget* widget = windowOf(window))
                QXProgress::endProgressForWindow(widget);
        });
        break;
    case QXModeDenoise:
        m_denoiseConfigurator.reset();
        compareViewController()->setBeforeAfterLabelsVisible(true);
        setWorkingProcessor(document ? document->imageProcessor() : nullptr);
        releaseAfterCroppedBackground(std::move(hold));
        break;
    default:
        break;
    }
}

void QXPreviewViewController::appTransitPreEnter(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    std::unique_ptr<QXTransitHold> hold = takeHold("appTransitPreEnter:", __LINE__);
    state->shouldFitReconfiguredImageToScreen = true;
    imageView()->setIgnoresInvalidateCursor(false);
    m_segmentMode = state->toMode();
    validateSegmentMode(m_segmentMode);
    validateCloneAndStampViewVisibility();
    if (m_beginDrawController)
        m_beginDrawController->hide();
    if (const auto document = m_document.lock())
        document->setAlternateHistoryManager(nullptr);
    preEnterMode(m_segmentMode, std::move(hold));
    validateProgressInfoVisibility();
}

void QXPreviewViewController::preEnterMode(quint64 mode, std::unique_ptr<QXTransitHold> hold)
{
    const auto state = appState();
    const auto document = m_document.lock();
    if (!state || !document)
        return;
    const auto processor = m_workingProcessor;
    auto setEditedLayer = [&](const std::shared_ptr<QXIPLayer>& layer) {
        if (processor)
            processor->setEditedLayer(layer);
    };
    auto workingProcessorOfState = [&] {
        if (const auto working = std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()))
            setWorkingProcessor(working);
    };
    if (QXCanvasMode* object = m_modes[mode]) {
        object->preEnter(mode, std::move(hold));
        return;
    }
    switch (mode) {
    case QXModeClone: {
        imageView()->setMode(QXImageViewModeNormal);
        setEditedLayer(nullptr);
        auto& clone = state->cloneAndStampSettings();
        imageView()->setIgnoresInvalidateCursor(!clone.isHandMode());
        observeNotificationsFromCloneAndStampSettings();
        if (m_cloneAndStampView)
            m_cloneAndStampView->setMode(0);
        clone.setEraseMode(false);
        m_cloneConfigurator = makeTool<QXCloneConfiguratorProtocol>(document);
        if (!m_cloneConfigurator)
            break; // no clone tool in this build: the mode opens without a processor
        std::shared_ptr<QXTransitHold> shared = std::move(hold);
        m_cloneConfigurator->configure(
            [self = QPointer<QXPreviewViewController>(this), shared](std::shared_ptr<QXCloneAndStampProcessorProtocol> processor) {
                if (self && processor) {
                    self->setCloneAndStampProcessor(processor);
                    self->beginDrawController()->setMessage(
                        QXSLocalization::localizedStringForKey(QXBeginDrawViewController::kCloneSourceMessageKey));
                    self->beginDrawController()->show();
                    self->beginDrawController()->raise();
                }
                shared->release();
            });
        break;
    }
    case QXModeTransform:
        setEditedLayer(nullptr);
        imageView()->setMode(QXImageViewModeNormal);
        m_transformModeConfigured = false;
        if (m_transformView)
            m_transformView->view()->hide();
        stopObserving(QStringLiteral("transformConfiguration"));
        observe(QStringLiteral("transformConfiguration"), QXTransformSettings::kQXTransformModeConfigurationDidFinish,
                &state->transformSettings(), &QXPreviewViewController::transformModeConfigurationDidFinish);
        m_transformConfigurator = makeTool<QXTransformConfiguratorProtocol>(document);
        if (m_transformConfigurator)
            m_transformConfigurator->configure(std::move(hold));
        break;
    case QXModeErase: {
        state->shouldFitReconfiguredImageToScreen = false;
        workingProcessorOfState();
        stopObserving(QStringLiteral("erasing"));
        observe(QStringLiteral("erasing"), kQXErasingDidEndNotification, state.get(),
                &QXPreviewViewController::erasingDidEnd);
        openEraseMode();
        QWidget* window = windowOf(state->currentWindow);
        if (window)
            QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kPreparingTitleKey));
        m_eraseConfigurator = makeTool<QXEraseConfiguratorProtocol>(document);
        if (m_eraseConfigurator)
            m_eraseConfigurator->configure(std::move(hold));
        else if (window)
            QXProgress::endProgressForWindow(window); // nobody else would end it
        imageView()->setMode(QXImageViewModeDraw);
        break;
    }
    case QXModeDenoise:
        compareViewController()->setBeforeAfterLabelsVisible(false);
        compareViewController()->resetSplitFactor();
        state->shouldFitReconfiguredImageToScreen = false;
        imageView()->setMode(QXImageViewModeNormal);
        workingProcessorOfState();
        m_denoiseConfigurator = makeTool<QXDenoiseConfiguratorProtocol>(document);
        if (m_denoiseConfigurator)
            m_denoiseConfigurator->configure(std::move(hold));
        break;
    default: // hand, 1004, any other
        imageView()->setMode(QXImageViewModeNormal);
        setEditedLayer(nullptr);
        break;
    }
}

void QXPreviewViewController::appTransitPostEnter(const QXNotification&)
{
    if (QXCanvasMode* object = m_modes[toMode()])
        object->postEnter(toMode());
    if (toMode() == QXModeClone)
        adjustCloneAndStampView();
}

void QXPreviewViewController::appTransitEnd(const QXNotification&)
{
    blurView()->hideView();
    QXNotificationCenter::defaultCenter().post(QXBaseSettings::QXCursorDidChangeNotification, nullptr);
}

// ---- transform configuration

void QXPreviewViewController::transformModeConfigurationDidFinish(const QXNotification&)
{
    const auto state = appState();
    if (!state)
        return;
    auto& settings = state->transformSettings();
    m_transformModeConfigured = true;
    m_transformLayer = settings.transformLayer();
    stopObservingTransformNotifications();
    const QString group = QStringLiteral("transform");
    if (m_transformLayer) {
        const void* layer = static_cast<const QXIPLayer*>(m_transformLayer.get());
        observe(group, QXIPLayer::kQXLayerDidChangeTransformNotification, layer, &QXPreviewViewController::layerAffinTransformDidChange);
        observe(group, QXIPLayer::kQXLayerDidChangeScaleTextureNotification, layer,
                &QXPreviewViewController::layerAffinTransformDidChange);
    }
    observe(group, QXTransformSettings::QXTransformSEttingsLockStatusDidChange, &settings,
            &QXPreviewViewController::transformLockStatusDidChange);
    observe(group, QXTransformSettings::QXTransformVCDidChangeParam, &settings,
            &QXPreviewViewController::transformVCDidChangeParam);
    m_transformImageSize = m_transformLayer ? m_transformLayer->imageSize() : QSizeF();
    m_canvasSize = m_workingProcessor ? m_workingProcessor->canvasSize() : QSizeF();
    m_affineTransform = m_transformLayer ? m_transformLayer->affineTransform() : std::nullopt;
    if (m_transformLayer)
        imageView()->beginTransformModeForLayer(m_transformLayer, settings.previewImage(), settings.backgroundImage(),
                                                settings.maskImage());
    adjustTransformView();
    updateTransformSettings();
    if (auto* view = transformView()) {
        view->setLocked(settings.isLocked());
        view->setAspectRatio(settings.aspectRatio());
        view->view()->update();
    }
    if (const auto document = m_document.lock())
        if (const auto reaction = document->reaction())
            reaction->forceReactionMark(kQXUIIdZoomFit);
    if (auto* view = transformView())
        view->view()->show();
}

void QXPreviewViewController::stopObservingTransformNotifications()
{
    stopObserving(QStringLiteral("transform"));
    stopObserving(QStringLiteral("transformConfiguration"));
}

// ---- clone-and-stamp processor

void QXPreviewViewController::showRenderedPicture(
    const std::shared_ptr<QXIPImage>& image, const QRectF& roi, const QSizeF& size, const QRectF& changed)
{
    // The renderer answers with the whole visible picture (only `changed` redrawn), not a tile
    // of the changed rectangle: shown whole, or the preview would paint the picture's corner
    // into the rectangle. Following its last picture shown, only `changed` differs from what
    // the canvas shows, and only that is redone.
    // The engine renders at its fitted size, the asked size rounded to whole pixels.
    const bool whole = image && std::abs(image->size().width() - size.width()) < 1
        && std::abs(image->size().height() - size.height()) < 1;
    QXImageView* view = imageView();
    RenderedPictureShown& shown = m_renderedPictureShown;
    const auto last = shown.image.lock();
    if (whole && !changed.isNull() && last && view->previewImage() == last && shown.roi == roi
        && shown.size == size)
        view->setPreviewImageChangedWithin(image, changed);
    else
        view->setPreviewImage(image, whole ? QRectF() : changed);
    shown = whole ? RenderedPictureShown { image, roi, size } : RenderedPictureShown {};
}

void QXPreviewViewController::setCloneAndStampProcessor(const std::shared_ptr<QXCloneAndStampProcessorProtocol>& processor)
{
    if (processor == m_cloneAndStampProcessor)
        return;
    m_renderedPictureShown = {};
    if (m_cloneAndStampProcessor) {
        m_cloneAndStampProcessor->setResultCallback({});
        m_cloneAndStampProcessor->setOriginalCallback({});
        m_cloneAndStampProcessor->setPreviewCallback({});
    }
    m_cloneAndStampProcessor = processor;
    const auto document = m_document.lock();
    const auto state = appState();
    if (processor) {
        const auto history = document ? document->alternateHistoryManager() : nullptr;
        processor->setHistoryManager(history);
        if (history)
            history->setDelegate(std::dynamic_pointer_cast<QXHistoryManagerDelegate>(processor));
        if (state)
            processor->setEraseMode(state->cloneAndStampSettings().isEraseMode());
    }
    stopObserving(QStringLiteral("cloneProcessor"));
    if (!processor)
        return;
    // The processor posts as its own class; the sender is the whole object's address.
    const void* sender = dynamic_cast<const void*>(processor.get());
    const QString group = QStringLiteral("cloneProcessor");
    observe(group, QXCloneAndStampProcessor::kQXCloneAndStampClonePointUpdated, sender, &QXPreviewViewController::clonePointUpdated);
    observe(group, QXCloneAndStampProcessor::kQXCloneAndStampStampPointUpdated, sender, &QXPreviewViewController::stampPointUpdated);
    observe(group, QXCloneAndStampProcessor::kQXCloneAndStampHistoryUpdated, sender, &QXPreviewViewController::cloneHistoryUpdated);
    observe(group, QXCloneAndStampProcessor::kQXCloneAndStampBeginDraw, sender, &QXPreviewViewController::beginDrawInCloneAndStamp);
    const QPointer<QXPreviewViewController> self(this);
    processor->setResultCallback([self](std::shared_ptr<QXIPImage> image, QRectF roi, QSizeF size, QRectF changed) {
        if (!self)
            return;
        const auto state = self->appState();
        if (state && state->quickCompareEnabled())
            return;
        if (!self->obtainPreviewRequestParametersForScale(1.0).matches(roi, size))
            return;
        self->showRenderedPicture(image, roi, size, changed);
    });
    processor->setOriginalCallback([self](std::shared_ptr<QXIPImage> image, QRectF roi, QSizeF size) {
        if (self && self->obtainPreviewRequestParametersForScale(1.0).matches(roi, size))
            self->setComparePreviewImage(image);
    });
    processor->setPreviewCallback([self](std::shared_ptr<QXIPImage> image, QRectF) {
        if (self && image && image->imageWidth() > 0 && image->imageHeight() > 0)
            self->imageView()->setProcessedCroppedLowRes(image);
    });
    adjustCloneAndStampView();
}

// ---- erase overlay

void QXPreviewViewController::openEraseMode()
{
    const auto state = appState();
    if (!state)
        return;
    auto& erase = state->eraseSettings();
    erase.setPolygonRect(imageView()->frameForImageVisiblePart());
    m_eraseModeController = makeTool<QXEraseModeControllerProtocol>(m_document.lock());
    if (m_eraseModeController)
        m_eraseModeController->setContainer(this);
    stopObserving(QStringLiteral("eraseCursor"));
    stopObserving(QStringLiteral("eraseMode"));
    observe(QStringLiteral("eraseCursor"), QXEraseSettings::kQXEraseSettingsModeNeedInvalidateCursorNotification, &erase,
            &QXPreviewViewController::invalidateCursor);
    observe(QStringLiteral("eraseMode"), QXEraseSettings::kQXEraseSettingsModeDidChangeNotification, &erase,
            &QXPreviewViewController::eraseSettingsModeDidChangeNotification);
}

void QXPreviewViewController::closeEraseMode()
{
    stopObserving(QStringLiteral("eraseCursor"));
    if (m_eraseModeController)
        m_eraseModeController->hide();
    m_eraseModeController.reset();
}

// ---- compare and focus buttons

void QXPreviewViewController::quickCompareDidClick(const QXNotification& notification)
{
    const auto state = appState();
    if (!state)
        return;
    if (state->quickCompareEnabled())
        changeCompareModeTo(0);
    else if (state->compareEnabled())
        changeCompareModeTo(1);
    imageView()->setCompareVisible(notification.userInfo.value(QStringLiteral("flag")).toBool());
}

void QXPreviewViewController::compareDidClick(const QXNotification& notification)
{
    const auto state = appState();
    if (!state)
        return;
    auto& brush = state->brushSettings();
    if (notification.userInfo.value(QStringLiteral("flag")).toBool()) {
        if (brush.showMask()) {
            brush.setShowMask(false);
            if (m_workingProcessor)
                m_workingProcessor->setShowMask(false);
        }
        if (currentMode() == QXModeDenoise)
            compareViewController()->setBeforeAfterLabelsVisible(false);
        changeCompareModeTo(1);
    } else {
        changeCompareModeTo(0);
        if (brush.showMask() && m_workingProcessor)
            m_workingProcessor->setShowMask(true);
    }
    imageView()->setFocus();
    updateCompareViewImage();
}

void QXPreviewViewController::focusAreaDidClick(const QXNotification& notification)
{
    const QVariantMap& info = notification.userInfo;
    if (!info.isEmpty() && info.value(QStringLiteral("flag")).toBool()) {
        if (const auto document = m_document.lock())
            if (const auto reaction = document->reaction())
                reaction->forceReactionMark(kQXUIIdZoomFit);
        if (auto* focusBlur = focusBlurController()) {
            focusBlur->configureWithDictionary(info.value(kQXFocusBlurUserInfoRootKey).toMap());
            previewAdditionalToolbar()->showView(focusBlur->focusBlurAdditionalToolbarView());
            layoutOverlays();
        }
        return;
    }
    if (m_previewAdditionalToolbar)
        m_previewAdditionalToolbar->hide();
}

// ---- made on first use

QXFocusBlurControllerProtocol* QXPreviewViewController::focusBlurController()
{
    if (!m_focusBlurController) {
        m_focusBlurController = makeTool<QXFocusBlurControllerProtocol>(m_document.lock());
        if (m_focusBlurController)
            m_focusBlurController->configureWithImageView(imageView(), this, previewAdditionalToolbar());
    }
    return m_focusBlurController.get();
}

QXPreviewAdditionalToolbar* QXPreviewViewController::previewAdditionalToolbar()
{
    if (!m_previewAdditionalToolbar)
        m_previewAdditionalToolbar = new QXPreviewAdditionalToolbar(this);
    return m_previewAdditionalToolbar;
}

QXBlurProgressView* QXPreviewViewController::blurView()
{
    if (!m_blurView) {
        m_blurView = new QXBlurProgressView(this);
        m_blurView->hide();
    }
    return m_blurView;
}

// ---- document changes and layout

void QXPreviewViewController::resetToolModes()
{
    // Dropping the waiters and configurators gives back any hold they still keep.
    setWaitCroppedBackgroundHandler({});
    setWaitNotCroppedBackgroundHandler({});
    m_cloneConfigurator.reset();
    m_transformConfigurator.reset();
    m_eraseConfigurator.reset();
    m_denoiseConfigurator.reset();
    setCloneAndStampProcessor(nullptr);
    closeEraseMode();
    if (m_pipetLensController)
        m_pipetLensController->hideLens();
    m_pipetLensController.reset();
    m_modeObservers.clear();
    m_transformLayer.reset();
    m_affineTransform.reset();
    m_transformImageSize = m_canvasSize = QSizeF();
    m_transformModeConfigured = false;
    for (const auto& object : m_modes.objects)
        object->reset();
    m_segmentMode = 0;
}

void QXPreviewViewController::layoutToolOverlays()
{
    if (m_transformView)
        m_transformView->view()->setGeometry(rect());
    if (m_cloneAndStampView)
        m_cloneAndStampView->view()->setGeometry(rect());
    for (const auto& object : m_modes.objects)
        object->layout();
    if (m_gridView && !m_gridView->isHidden())
        layoutGridView();
}

void QXPreviewViewController::toolOverlaysFollowRegion()
{
    const auto state = appState();
    if (!state)
        return;
    if (m_eraseModeController) {
        state->eraseSettings().setPolygonRect(imageView()->frameForImageVisiblePart());
        state->eraseSettings().setVisibleRegion(imageView()->croppedImageRegion());
        m_eraseModeController->updatePolygonFrame();
        invalidateCursor({});
    }
    if (state->currentMode() == QXModeTransform || state->toMode() == QXModeTransform) {
        if (m_transformView)
            m_transformView->view()->hide();
        perform(QStringLiteral("adjustTransformView"), weakly([](QXPreviewViewController& self) { self.adjustTransformView(); }),
                kTransformViewRelayoutDelay);
    }
    switch (state->currentMode()) {
    case QXModeClone:
        perform(QStringLiteral("adjustCloneAndStampView"),
                weakly([](QXPreviewViewController& self) { self.adjustCloneAndStampView(); }), kCloneViewRelayoutDelay);
        break;
    default:
        break;
    }
    if (QXCanvasMode* object = m_modes[state->currentMode()])
        object->followRegion(state->currentMode());
}
