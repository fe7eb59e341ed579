/*
 * Runs the canvas: it holds the main and compare image views, follows the document's app state and
 * processor by notification, and copies the main view's zoom and fit back into the app state. A
 * new document enters through setMainModel, which clears the old state and ends in
 * setWorkingProcessor; that configures both views, observes the processor and starts the previews.
 * Behaviour that depends on the tool is asked of the mode object from modeFor. Delayed work is
 * scheduled with this controller as its owner, so the destructor can cancel it all at once.
 */
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Preview/Accessories/QXBackgroundColors.h"
#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"
#include "Classes/Canvas/Preview/QXPreviewClock.h"
#include "Classes/Commands/QXDocumentCommands.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgressInfoIndicator.h"
#include "Platform/QXDispatch.h"
#include "Platform/UI/QXEventMonitor.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/HDR/QXHDRProcessor.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"

#include "Classes/Canvas/Compare/QXPreviewAdditionalToolbar.h"
#include "Classes/Canvas/Compare/QXSCompareViewController.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVariantAnimation>

QXPreviewViewController::QXPreviewViewController()
{
    setObjectName(QStringLiteral("QXPreviewViewController"));
    setAttribute(Qt::WA_StyledBackground);
    qxcanvasmodes::registerCanvasModes();
    // Made before the views and callbacks, since the handlers choose their behaviour through
    // modeFor.
    m_modes = qxcanvasmodes::makeModes(*this);
    m_imageViewsContainer = new QWidget(this);
    configureCompareViewController();

    m_scaleLabelBackground = new QWidget(this);
    m_scaleLabelBackground->setObjectName(QStringLiteral("QXPreviewScaleLabel"));
    // Clicks and drags on the label go to the canvas beneath it.
    m_scaleLabelBackground->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scaleLabelBackground->setAttribute(Qt::WA_StyledBackground);
    // Opaque: neither the picture nor the split line shows through the label.
    m_scaleLabelBackground->setStyleSheet(
        QStringLiteral("#QXPreviewScaleLabel { background: rgb(20, 20, 20); border-radius: 6px; }"
                       "QLabel { color: #e6e6e6; padding: 4px 12px; }"));
    auto* labelLayout = new QHBoxLayout(m_scaleLabelBackground);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    m_scaleTextField = new QLabel(m_scaleLabelBackground);
    labelLayout->addWidget(m_scaleTextField);
    m_scaleLabelBackground->hide();

    // Key-value observation of the image view becomes its property callback.
    imageView()->propertyDidChange = whileAlive(this, [](QXPreviewViewController* self, QXImageView& view, const QString& key) {
        self->imageViewPropertyDidChange(view, key);
    });

    reconfigureController();
    // Shift from this application's own key events only (never a system-wide monitor).
    m_shiftPressed = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    // The state queried above is only the starting value; from here on the modifiers of each key
    // event keep it current. The guarded pointer makes a late call harmless once the controller
    // has gone.
    m_keyEventsMonitor = QXEventMonitor::shared().addLocalMonitor(
        { QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride },
        [self = QPointer<QXPreviewViewController>(this)](QObject*, QEvent* event) {
            if (self)
                self->setShiftPressed(static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier));
            return false;
        });
}

QXPreviewViewController::~QXPreviewViewController()
{
    *m_alive = false;
    // The callback goes first, so changes to the view during teardown do not run the handlers of a
    // half-destroyed controller.
    if (m_imageView)
        m_imageView->propertyDidChange = nullptr;
    QXEventMonitor::shared().removeMonitor(m_keyEventsMonitor);
    // Waiting calls are keyed by this controller's address and must not outlive it.
    QXPreviewClock::shared().cancelAll(this);
    if (m_progressInfoVisible)
        QXProgressInfoIndicator::hideProgress();
    // Observers go before reset(), so that notifications posted while it cancels the queues find
    // no handler here.
    m_processorObservers.clear();
    m_sublayersObservers.clear();
    remNotificationObserversForMainModel();
    reset();
    // The views go before the layers they point to (their delegate is this controller).
    if (m_imageView)
        m_imageView->setDelegate(nullptr);
    if (m_compareImageView)
        m_compareImageView->setDelegate(nullptr);
}

// ---- document

void QXPreviewViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // The stored identity tells "no document was set" from "the document has already gone". In the
    // second case the weak pointer is null too, yet setting null must still clear what the old
    // document left behind.
    if (mainModel ? mainModel == m_document.lock() : m_documentIdentity == nullptr)
        return;
    // Runs while m_document still names the old document, so the tools are reset against the app
    // state they worked on.
    reset();
    m_document = mainModel;
    m_documentIdentity = mainModel.get();
    m_documentDidLoadSeen = false;
    // The base class is told only after m_document is set, because
    // notificationObserversForMainModel builds its records from it.
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    compareViewController()->setMainModel(mainModel);
    reconfigureController();
}

void QXPreviewViewController::configureForPreview(const std::shared_ptr<QXImageProtocol>& image, const QSizeF& size)
{
    // Detaches any document first, so its processors stop and its pictures cannot replace the
    // given one.
    setMainModel(nullptr);
    imageView()->configureForPreview(image, size);
    compareImageView()->configureForPreview(image, size);
}

void QXPreviewViewController::reset()
{
    // Pending crop work and the tools are ended while the processors they may use are still set.
    finishPendingCropShow();
    resetToolModes();
    // Observation ends before the queue is cancelled, so the cancelling does not come back as a
    // change of progress.
    stopObservingNotificationsFromImageProcessor();
    if (m_workingProcessor)
        m_workingProcessor->cancelProcessingQueue();
    // Cleared directly and not through setWorkingProcessor(nullptr), which would also touch the
    // image view's mask.
    m_workingProcessor.reset();
    // Each setter cancels the queue of the processor it lets go.
    setLowResPreviewProcessor(nullptr);
    setLensPreviewProcessor(nullptr);
    setCroppedBackgroundProcessor(nullptr);
    setNotCroppedBackgroundProcessor(nullptr);
    // These pictures belong to the old document; left in place, configureWithProcessor would show
    // them for the next one.
    m_savedCroppedBackground.reset();
    m_notCroppedLowResImage.reset();
}

void QXPreviewViewController::reconfigureController()
{
    // The image view reports only changes, so its present values are copied by hand into an app
    // state that may be new.
    validateZoomOutStatus();
    validateZoomInStatus();
    validateImageScale();
    validateFitStatus();
    configureBackground();
    const auto document = m_document.lock();
    // Last, since it may start previews, which should find the background and the state already in
    // place.
    setWorkingProcessor(document ? document->imageProcessor() : nullptr);
}

QList<QXNotificationObserverRecord> QXPreviewViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records;
    const auto document = m_document.lock();
    if (!document)
        return records;
    const auto state = document->appState();
    const void* stateSender = state.get();
    const void* documentSender = document->documentObject();
    // The records capture a plain pointer to this controller, so they must be removed before it
    // goes; the destructor does so.
    auto add = [&](const QString& name, const void* sender, void (QXPreviewViewController::*handler)(const QXNotification&)) {
        records.append(QXNotificationObserverRecord::instanceWithTarget(
            this, [this, handler](const QXNotification& notification) { (this->*handler)(notification); }, name, sender));
    };
    add(kQXLayerMaskDidChangeNotification, nullptr, &QXPreviewViewController::layerMaskDidChange);
    add(QXAppStateService::kQXPreviewConfigureOriginalImageNotification, stateSender,
        &QXPreviewViewController::previewConfigureOriginalImageNotification);
    add(QXAppStateService::kQXPreviewDidSelectedZoomNotification, stateSender,
        &QXPreviewViewController::previewDidSelectedZoomNotification);
    add(QXAppStateService::QXCroppedLowResShouldBeUpdatedNotification, stateSender,
        &QXPreviewViewController::croppedLowResShouldBeUpdatedASAP);
    // These two senders are objects inside the app state, so their addresses can be taken only
    // when there is one.
    if (state) {
        add(QXOverlayPixelsManager::kQXOverlayPixelsTypeDidChangeNotification, &state->overlayPixelsManager(),
            &QXPreviewViewController::overlayPixelsTypeDidChange);
        add(kQXBrushSettingsStateDidChangeNotification, &state->brushSettings(),
            &QXPreviewViewController::brushSettingsStateDidChange);
    }
    add(QXDocumentNotification::loadCompleted(), documentSender, &QXPreviewViewController::documentDidLoad);
    add(QXDocumentNotification::loadStarted(), documentSender, &QXPreviewViewController::onDocumentLoadStarted);
    add(QXAppStateService::kQXWorkingProcessorDidChange, stateSender,
        &QXPreviewViewController::appStateWorkingProcessorDidChange);
    add(QXAppStateService::kQXTransitStartNotification, stateSender, &QXPreviewViewController::appTransitStart);
    add(QXAppStateService::kQXTransitPreEscapeNotification, stateSender, &QXPreviewViewController::appTransitPreEscape);
    add(QXAppStateService::kQXTransitPostEscapeNotification, stateSender, &QXPreviewViewController::appTransitPostEscape);
    add(QXAppStateService::kQXTransitPreEnterNotification, stateSender, &QXPreviewViewController::appTransitPreEnter);
    add(QXAppStateService::kQXTransitPostEnterNotification, stateSender, &QXPreviewViewController::appTransitPostEnter);
    add(QXAppStateService::kQXTransitEndNotification, stateSender, &QXPreviewViewController::appTransitEnd);
    add(QXAppStateService::kQXTopbarQuickCompareNotification, stateSender, &QXPreviewViewController::quickCompareDidClick);
    add(QXAppStateService::kQXTopbarCompareNotification, stateSender, &QXPreviewViewController::compareDidClick);
    add(kQXToolbarFocusAreaAppearanceNotification, stateSender, &QXPreviewViewController::focusAreaDidClick);
    add(kQXSliderViewHighlightedNotification, documentSender, &QXPreviewViewController::sliderViewHighlighted);
    add(QXAppStateService::kQXRadialGradientToolDidInvertNotification, stateSender,
        &QXPreviewViewController::radialGradientToolDidInvert);
    add(QXDocumentCommands::kQXRadialGradientMaskClearNotification, stateSender,
        &QXPreviewViewController::radialGradientMaskClear);
    add(QXLayerMask::kQXLayerMaskDidInvert, nullptr, &QXPreviewViewController::layerMaskDidInvert);
    add(kQXMaskChangeModeNotification, stateSender, &QXPreviewViewController::maskChangeNodeNotification);
    return records;
}

void QXPreviewViewController::documentDidLoad(const QXNotification& notification)
{
    const auto document = m_document.lock();
    // A load that belongs to another document is ignored.
    if (!document || notification.sender != document->documentObject() || m_documentDidLoadSeen)
        return;
    // Shown once per document: later loads of the same document (a reverted image) stay quiet.
    m_documentDidLoadSeen = true;
    showImageScale(imageView()->imageScale());
}

void QXPreviewViewController::onDocumentLoadStarted(const QXNotification&)
{
    // A processor already at work is kept; this only covers a document whose processor was not
    // there when the document was set.
    if (m_workingProcessor)
        return;
    if (const auto document = m_document.lock())
        setWorkingProcessor(document->imageProcessor());
}

void QXPreviewViewController::appStateWorkingProcessorDidChange(const QXNotification&)
{
    const auto state = appState();
    if (!state || !state->workingProcessor())
        return;
    // A mode with its own processor needs it at once. Otherwise the switch waits for the main
    // queue and reads the app state again there: after two quick changes from A to B, both calls
    // find B and the second does nothing.
    if (modeFor(state->toMode()).bringsOwnWorkingProcessor()) {
        // The cast gives null for a processor of another kind, which leaves the canvas without a
        // working processor.
        setWorkingProcessor(std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()));
        return;
    }
    qxdispatch::asyncMain(whileAlive(this, [](QXPreviewViewController* self) {
        if (const auto state = self->appState(); state && state->workingProcessor())
            self->setWorkingProcessor(std::dynamic_pointer_cast<QXRavxProcessor>(state->workingProcessor()));
    }));
}

void QXPreviewViewController::previewConfigureOriginalImageNotification(const QXNotification& notification)
{
    // Only the presence of the key matters; the picture itself is taken from the working
    // processor.
    if (notification.userInfo.contains(QStringLiteral("image")))
        configureWithProcessor(m_workingProcessor);
}

// ---- working processor

void QXPreviewViewController::setWorkingProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    // Setting the same processor again must not restart its previews or refit the view.
    if (processor == m_workingProcessor)
        return;
    if (m_workingProcessor) {
        // The old processor is silenced and stopped before it is replaced, so it cannot report
        // progress for the new one.
        stopObservingNotificationsFromImageProcessor();
        m_workingProcessor->cancelProcessingQueue();
    }
    m_workingProcessor = processor;
    // The document's image is yet to be read: its full decode waits for the first picture here.
    if (processor && !processor->isLoaded() && isDocumentProcessor(processor))
        processor->setHoldsLoadCompletion(true);
    // The views are configured before observation and previews start, so the first results meet a
    // frame of the right size.
    configureWithProcessor(processor);
    if (processor) {
        observeNotificationsFromImageProcessor(processor);
        // The helper processors were made for the previous working processor; they are dropped
        // before updatePreview() asks for new results.
        setLowResPreviewProcessor(nullptr);
        setLensPreviewProcessor(nullptr);
        setCroppedBackgroundProcessor(nullptr);
        setNotCroppedBackgroundProcessor(nullptr);
        updatePreview();
        // The target mode decides, not the current one, because a processor often changes during a
        // transition. A mode with its own processor gets neither background, and one that draws
        // its own preview gets only the cropped one.
        const QXCanvasMode& target = modeFor(toMode());
        if (!target.bringsOwnWorkingProcessor()) {
            updateCroppedBackground();
            if (!target.drawsOwnPreview())
                updateNotCroppedBackground();
        }
    }
    // Without a processor this gives false, so an indicator left from the old one goes away after
    // the usual delay.
    setProcessing(processor && processor->isProcessing());
    if (processor)
        imageView()->setOrientation(processor->orientation());
    // The old mask is removed first, so it does not lie over the new picture until a new mask is
    // ready.
    imageView()->setMaskPreview(nullptr, QRectF());
    imageView()->setShowMask(processor && processor->showMask());
    if (imageView()->isShowMask())
        shouldUpdateMaskPreview();
}

void QXPreviewViewController::configureWithProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    const auto state = appState();
    if (!processor)
        return;
    if (!processor->isLoaded()) {
        // There is no picture to measure yet, so the wish to fit is noted for the call that comes
        // once the image is loaded.
        if (state)
            state->shouldFitReconfiguredImageToScreen = true;
        return;
    }
    const auto document = m_document.lock();
    // While another processor has the canvas, the document's own one is asked to clear its memory.
    if (document && document->imageProcessor() && processor != document->imageProcessor())
        document->imageProcessor()->clearMemory();
    const QSizeF canvasSize = processor->canvasSize();
    // Without a crop the description covers the whole canvas, so the code below needs no separate
    // case.
    const QXTCropDescription description
        = processor->cropDescription().value_or(QXTCropDescription::descriptionForImageSize(canvasSize));
    if (state)
        state->cropModeSettings().setCropDescription(description);
    imageView()->configureForOriginalImageWithSize(canvasSize);
    QSizeF size = description.cropRect().size();
    // An empty crop rectangle would give the view a frame without area, so the full canvas size
    // stands in.
    if (size.isEmpty())
        size = canvasSize;
    // The scale is kept only for a picture of the frame the view holds: a crop not shown yet
    // leaves the uncropped frame there, and the cropped working picture would be stretched into it.
    const bool preserveScale = state && !state->shouldFitReconfiguredImageToScreen
        && imageView()->croppedImageLayer().oBounds().size() == size;
    // For example, a view still holding a 6000 by 4000 frame gets preserveScale false when the
    // crop is 3000 by 2000. Both views get the same size, crop and flag so that they stay
    // comparable.
    imageView()->configureForImage(processor->originalCroppedLowResImage(), size, nullptr, description, false, preserveScale);
    compareImageView()->configureForImage(processor->originalCroppedImageForCompare(), size, nullptr, description, false,
                                          preserveScale);
    // The kept backgrounds show the document's own image, so they are not put under any other
    // processor's picture.
    if (isDocumentProcessor(processor)) {
        if (m_savedCroppedBackground)
            imageView()->setProcessedCroppedLowRes(m_savedCroppedBackground);
        if (m_notCroppedLowResImage)
            imageView()->setProcessedNotCroppedLowResImage(m_notCroppedLowResImage);
    }
    // Set after preserveScale was worked out, so it does not affect this call but makes a later
    // one refit the picture.
    if (state && !modeFor(state->toMode()).keepsZoomOnNewProcessor())
        state->shouldFitReconfiguredImageToScreen = true;
}

void QXPreviewViewController::observeNotificationsFromImageProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    // Clearing first keeps a handler from running twice for one notification.
    m_processorObservers.clear();
    const void* sender = processor.get();
    auto add = [&](const QString& name, void (QXPreviewViewController::*handler)(const QXNotification&)) {
        // The sender limits each observer to this processor, and whileAlive drops calls that
        // arrive after the controller has gone.
        m_processorObservers.emplace_back(name, sender, whileAlive(this, [handler](QXPreviewViewController* self, const QXNotification& n) {
            (self->*handler)(n);
        }));
    };
    add(QXRavxProcessor::kQXImageProcessorStateDidChange, &QXPreviewViewController::stateChanged);
    add(QXRavxProcessor::kQXImageProcessorCropDescriptionWillChange, &QXPreviewViewController::cropDescriptionWillChange);
    add(QXRavxProcessor::kQXImageProcessorCropDescriptionDidChange, &QXPreviewViewController::cropDescriptionDidChange);
    add(QXRavxProcessor::kQXImageProcessorDidStartProcessingNotification, &QXPreviewViewController::imageProcessorDidStartProcessing);
    add(QXRavxProcessor::kQXImageProcessorDidEndProcessingNotification, &QXPreviewViewController::imageProcessorDidEndProcessing);
    add(QXRavxProcessor::kQXImageProcessorEditedLayerDidChange, &QXPreviewViewController::editedLayerDidChange);
    add(QXRavxProcessor::kQXImageProcessorMaskVisibilityDidChange, &QXPreviewViewController::maskVisibilityDidChange);
    add(QXRavxProcessor::kQXImageProcessorImageOrientationDidChange, &QXPreviewViewController::orientationDidChange);
    add(QXHDRProcessor::kQXImageProcessorMiddleBracketDataUpdated, &QXPreviewViewController::imageProcessorMiddleBracketDataUpdated);
    // Decided once, from the target mode at this moment. The flag records the choice, and it
    // changes only when observation stops or starts again.
    m_observesHistoryRestore = modeFor(toMode()).followsHistoryRestore();
    if (m_observesHistoryRestore) {
        add(kQXHistoryStateWillRestoreNotification, &QXPreviewViewController::onHistoryStateWillRestore);
        add(kQXHistoryStateDidRestoreNotification, &QXPreviewViewController::onHistoryStateDidRestore);
    }
}

void QXPreviewViewController::stopObservingNotificationsFromImageProcessor()
{
    m_processorObservers.clear();
    m_observesHistoryRestore = false;
}

// Swaps one helper processor for another and stops the old one's work. With takeOverlay the
// overlay type moves over first, so the user's overlay survives the change. A null processor just
// stops and clears the field.
void QXPreviewViewController::replaceCopy(std::shared_ptr<QXRavxProcessor>& field,
                                          const std::shared_ptr<QXRavxProcessor>& processor, bool takeOverlay)
{
    if (processor == field)
        return;
    if (field) {
        if (processor && takeOverlay)
            processor->setOverlayPixelsType(field->overlayPixelsType());
        // Without this the old processor would go on computing a picture that is no longer wanted.
        field->cancelProcessingQueue();
    }
    field = processor;
}

void QXPreviewViewController::setLowResPreviewProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    replaceCopy(m_lowResPreviewProcessor, processor, true);
}

void QXPreviewViewController::setCroppedBackgroundProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    replaceCopy(m_croppedBackgroundProcessor, processor, true);
}

void QXPreviewViewController::setNotCroppedBackgroundProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    replaceCopy(m_notCroppedBackgroundProcessor, processor, true);
}

// Unlike the other setters, this one does not carry the overlay type over to the new processor.
void QXPreviewViewController::setLensPreviewProcessor(const std::shared_ptr<QXRavxProcessor>& processor)
{
    if (processor == m_lensPreviewProcessor)
        return;
    if (m_lensPreviewProcessor)
        m_lensPreviewProcessor->cancelProcessingQueue();
    m_lensPreviewProcessor = processor;
}

// ---- progress indicator

void QXPreviewViewController::setProcessing(bool processing)
{
    if (processing == m_processing)
        return;
    m_processing = processing;
    // Scheduling again under the same name restarts the delay, and the check reads m_processing
    // only when it runs. Work that starts and ends within kProgressDelay therefore never brings up
    // the indicator.
    perform(QStringLiteral("validateProgressInfoVisibility"),
            weakly([](QXPreviewViewController& self) { self.validateProgressInfoVisibility(); }), kProgressDelay);
}

void QXPreviewViewController::validateProgressInfoVisibility()
{
    // Needs processing to be under way and a current mode that allows progress. Even then the
    // indicator stays hidden if the target mode shows its own.
    if (!m_processing || !modeFor(currentMode()).showsProgress())
        setProgressInfoVisible(false);
    else
        setProgressInfoVisible(!modeFor(toMode()).showsOwnProgress());
}

void QXPreviewViewController::setProgressInfoVisible(bool visible)
{
    // The indicator is reached through static calls, so the guard keeps show and hide in pairs.
    if (visible == m_progressInfoVisible)
        return;
    m_progressInfoVisible = visible;
    if (visible)
        QXProgressInfoIndicator::showProgressForView(this, QXSLocalization::localizedStringForKey(kImageProcessingTitleKey));
    else
        QXProgressInfoIndicator::hideProgress();
}

void QXPreviewViewController::imageProcessorDidStartProcessing(const QXNotification&)
{
    if (!m_workingProcessor)
        return;
    // In any loaded state other than 4, a start counts as processing, whatever isProcessing()
    // says.
    if (m_workingProcessor->loadedImageState() != 4)
        setProcessing(true);
    else
        setProcessing(m_workingProcessor->isProcessing());
}

void QXPreviewViewController::imageProcessorDidEndProcessing(const QXNotification&)
{
    // An end in another state is ignored, so the indicator stays up until an end arrives in state
    // 4.
    if (m_workingProcessor && m_workingProcessor->loadedImageState() == 4)
        setProcessing(m_workingProcessor->isProcessing());
}

// ---- image view observation

void QXPreviewViewController::imageViewPropertyDidChange(QXImageView& view, const QString& key)
{
    // The compare view has this controller as delegate too, but only the main view's values may
    // reach the app state.
    if (&view != m_imageView.data())
        return;
    if (key == QXImageView::IsFitKey) {
        validateFitStatus();
    } else if (key == QXImageView::IsZoomInAvailableKey) {
        validateZoomInStatus();
    } else if (key == QXImageView::IsZoomOutAvailableKey) {
        validateZoomOutStatus();
    } else if (key == QXImageView::ImageScaleKey) {
        // The app state gets the new scale before the notification goes out, so receivers that
        // read it there do not see the old one.
        validateImageScale();
        if (const auto document = m_document.lock())
            QXNotificationCenter::defaultCenter().post(QXZoomChangeNotification, document->documentObject());
    }
}

// This method and the three after it copy one value from the view to the app state, and do nothing
// without a document.
void QXPreviewViewController::validateZoomInStatus()
{
    if (const auto state = appState())
        state->zoomInAvailable = imageView()->isZoomInAvailable();
}

void QXPreviewViewController::validateZoomOutStatus()
{
    if (const auto state = appState())
        state->zoomOutAvailable = imageView()->isZoomOutAvailable();
}

void QXPreviewViewController::validateImageScale()
{
    if (const auto state = appState())
        state->imageScale = imageView()->imageScale();
}

void QXPreviewViewController::validateFitStatus()
{
    if (const auto state = appState())
        state->fitToScreen = imageView()->isFit();
}

// ---- views

QXImageView* QXPreviewViewController::imageView()
{
    // Made on first use and without a parent; configureCompareViewController hands it to the
    // compare controller.
    if (!m_imageView) {
        m_imageView = new QXImageView(QXImageView::shouldUseFloatPreviewLayer());
        m_imageView->setObjectName(QStringLiteral("QXPreviewImageView"));
        m_imageView->setDelegate(this);
    }
    return m_imageView;
}

QXSCompareViewController* QXPreviewViewController::compareViewController()
{
    if (!m_compareViewController)
        m_compareViewController = new QXSCompareViewController(m_imageViewsContainer);
    return m_compareViewController;
}

void QXPreviewViewController::configureCompareViewController()
{
    compareViewController()->setParent(m_imageViewsContainer);
    compareViewController()->setGeometry(m_imageViewsContainer->rect());
    // Qt hides a widget when its parent changes, so the show comes after setParent.
    compareViewController()->show();
    compareViewController()->setMainView(imageView());
    compareViewController()->setCompareView(compareImageView());
}

QXImageView* QXPreviewViewController::compareImageView()
{
    if (!m_compareImageView) {
        m_compareImageView = new QXImageView(false);
        m_compareImageView->setObjectName(QStringLiteral("QXPreviewCompareImageView"));
        m_compareImageView->setDelegate(this);
        // imageView() makes the main view if need be, so there is always one to sync with.
        m_compareImageView->setSyncView(imageView());
    }
    return m_compareImageView;
}

void QXPreviewViewController::showEvent(QShowEvent* event)
{
    QXViewController::showEvent(event);
    // Comes after the base class has handled the event, so a label left from before does not greet
    // the user.
    hideImageScale();
}

void QXPreviewViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    // The overlays are placed before the frame change is handled, so that code finds the views at
    // their new size.
    layoutOverlays();
    frameDidChangeNotification();
}

void QXPreviewViewController::setTopOverlayHeight(int height)
{
    if (height == m_topOverlayHeight)
        return;
    // A negative height is kept as 0, which stops the label from moving above the canvas.
    m_topOverlayHeight = std::max(0, height);
    layoutOverlays();
}

void QXPreviewViewController::layoutOverlays()
{
    // Places everything from the current size, so it can be called again at any time. Overlays
    // made on demand are skipped while they do not exist and get their geometry when they are
    // made.
    m_imageViewsContainer->setGeometry(rect());
    compareViewController()->setGeometry(m_imageViewsContainer->rect());
    compareViewController()->setTopInset(m_topOverlayHeight);
    if (m_gridView)
        m_gridView->setGeometry(rect());
    if (m_beginDrawController)
        m_beginDrawController->setGeometry(rect());
    // A toolbar that reports no height has nothing to show and keeps its old place.
    if (m_previewAdditionalToolbar && m_previewAdditionalToolbar->heightController() > 0) {
        // Centred along the canvas's bottom edge, at the size of the toolbar it shows.
        const QSize size = m_previewAdditionalToolbar->sizeHint();
        m_previewAdditionalToolbar->setGeometry((width() - size.width()) / 2, height() - size.height(), size.width(),
                                                size.height());
        m_previewAdditionalToolbar->raise();
    }
    layoutToolOverlays();
    if (m_scaleLabelBackground) {
        // The label must fit its current text before its width is used for centring. In a canvas
        // 1000 wide, a label of 120 starts at 440.
        m_scaleLabelBackground->adjustSize();
        const QSize size = m_scaleLabelBackground->size();
        // Top centre, below what covers the canvas's top: the hints sit at the bottom.
        m_scaleLabelBackground->move((width() - size.width()) / 2, m_topOverlayHeight + kScaleLabelTop);
        // Raised last, so the scale stays above the toolbar and the tool overlays.
        m_scaleLabelBackground->raise();
    }
}

// ---- helpers

std::shared_ptr<QXAppStateService> QXPreviewViewController::appState() const
{
    // Null when there is no document or it has gone, so callers test the result each time.
    const auto document = m_document.lock();
    return document ? document->appState() : nullptr;
}

quint64 QXPreviewViewController::currentMode() const
{
    const auto state = appState();
    // Without an app state the unknown mode is reported, and modeFor still gives an object for it.
    return state ? state->currentMode() : QXModeUnknown;
}

quint64 QXPreviewViewController::toMode() const
{
    const auto state = appState();
    return state ? state->toMode() : QXModeUnknown;
}

bool QXPreviewViewController::isDocumentProcessor(const std::shared_ptr<QXRavxProcessor>& processor) const
{
    const auto document = m_document.lock();
    // The first test matters: without it a null processor would match a document that has none
    // yet.
    return processor && document && document->imageProcessor() == processor;
}

QWidget* QXPreviewViewController::progressWindow() const
{
    return const_cast<QXPreviewViewController*>(this)->window();
}

void QXPreviewViewController::perform(const QString& name, std::function<void()> work, double delay)
{
    // This controller is the owner, so equal names used by another canvas do not disturb each
    // other.
    QXPreviewClock::shared().perform(this, name, std::move(work), delay);
}

void QXPreviewViewController::cancel(const QString& name)
{
    QXPreviewClock::shared().cancel(this, name);
}

std::function<void()> QXPreviewViewController::weakly(std::function<void(QXPreviewViewController&)> work)
{
    // The work gets the controller as a reference and is skipped once it has gone, so it needs no
    // check of its own.
    return whileAlive(this, [work = std::move(work)](QXPreviewViewController* self) { work(*self); });
}

// ---- accessories

QXGridView* QXPreviewViewController::gridView()
{
    if (!m_gridView) {
        m_gridView = new QXGridView(this);
        // layoutOverlays sizes only a grid that exists, so a new one takes the present size here.
        // It starts hidden, as asking for it is not yet a wish to show it.
        m_gridView->setGeometry(rect());
        m_gridView->hide();
    }
    return m_gridView;
}

QXBeginDrawViewController* QXPreviewViewController::beginDrawController()
{
    if (!m_beginDrawController) {
        // Made and sized like the grid; the caller sets the message and shows it.
        m_beginDrawController = new QXBeginDrawViewController(this);
        m_beginDrawController->setGeometry(rect());
        m_beginDrawController->hide();
    }
    return m_beginDrawController;
}

void QXPreviewViewController::configureBackground()
{
    const qint64 index = QXBackgroundColors::savedSelectedColorIndex();
    if (const auto state = appState())
        state->selectedBackgroundColorIdx = index;
    // An empty list or an entry without a valid colour falls back to the window colour of the
    // palette.
    const QColor color = QXBackgroundColors::savedSelectedColor().value_or(palette().color(QPalette::Window));
    imageView()->setBackgroundBrush(color);
    compareImageView()->setBackgroundBrush(color);
}

void QXPreviewViewController::colorSelectionMenuDidSelectItem(QObject*, const QXColorSelectionMenuItem& item, qint64 index)
{
    // Updates the app state and both views but stores nothing; saving the index is the menu's
    // part.
    if (const auto state = appState())
        state->selectedBackgroundColorIdx = index;
    const QColor color = item.color().value_or(palette().color(QPalette::Window));
    imageView()->setBackgroundBrush(color);
    compareImageView()->setBackgroundBrush(color);
}

const QXCanvasMode& QXPreviewViewController::modeFor(quint64 mode) const
{
    // A mode without an object of its own gets the plain one, so callers can use the reference
    // without a test.
    const QXCanvasMode* object = m_modes[mode];
    return object ? *object : m_plainMode;
}
