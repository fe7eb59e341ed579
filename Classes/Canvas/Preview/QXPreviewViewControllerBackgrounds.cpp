// The two low-resolution pictures behind the sharp region (the cropped one and the one without
// the crop), each refreshed by its own coalescing delay from its own synchronised copy, and the
// canvas's answer to a crop change and to an undo or redo in erase mode.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXUUID.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QFileInfo>

// One crop change waiting for its picture. Finishing it shows the picture when there is one and
// always ends the "Applying Crop..." overlay and gives back the crop tool's hold, exactly once,
// on the app state and window of the document it was made for.
struct QXPreviewViewController::PendingCropShow {
    // Held weakly, like the window below, so a crop still waiting does not keep a closed
    // document's state alive. finish() skips whichever of the two is gone.
    std::weak_ptr<QXAppStateService> state;
    QPointer<QWidget> window;
    QString tag;
    // Both the show step and finishPendingCropShow() may call finish() on the same object. The
    // flag turns the second call into a no-op, and also tells a late picture that its crop has
    // been given up.
    bool done = false;

    void finish()
    {
        if (done)
            return;
        // Set before the calls below, so a finish() reached again from inside one of them returns
        // at once.
        done = true;
        if (window)
            QXProgress::endProgressForWindow(window);
        if (const auto appState = state.lock())
            appState->transitRelease(tag);
    }
};

void QXPreviewViewController::updateCroppedBackground(double delay)
{
    // Cleared at once, not when the delay runs out, so the old picture does not count as current
    // while the request waits.
    if (const auto state = appState())
        state->setCroppedBackgroundValid(false);
    perform(QStringLiteral("updateCroppedBackground"),
            weakly([](QXPreviewViewController& self) { self.updateCroppedBackgroundTimerFunction(); }), delay);
}

void QXPreviewViewController::cancelUpdatingCroppedBackground()
{
    // A crop waiting for this background shows without it rather than hold its mode change.
    finishPendingCropShow();
    // The key must stay the same string that updateCroppedBackground() passes to perform(), or the
    // waiting call would still run. This stops a request that has not started; the processor call
    // below deals with work already under way.
    cancel(QStringLiteral("updateCroppedBackground"));
    if (m_croppedBackgroundProcessor)
        m_croppedBackgroundProcessor->cancelImageProcessingOperations();
}

void QXPreviewViewController::updateNotCroppedBackground()
{
    perform(QStringLiteral("updateNotCroppedBackground"),
            weakly([](QXPreviewViewController& self) { self.updateNotCroppedBackgroundTimerFunction(); }),
            kNotCroppedBackgroundDelay);
}

void QXPreviewViewController::cancelUpdatingNotCroppedBackground()
{
    cancel(QStringLiteral("updateNotCroppedBackground"));
    if (m_notCroppedBackgroundProcessor)
        m_notCroppedBackgroundProcessor->cancelImageProcessingOperations();
}

void QXPreviewViewController::updateCroppedBackgroundTimerFunction()
{
    const auto state = appState();
    if (state)
        state->setCroppedBackgroundValid(false);
    const QString identifier = qxNewUUIDString();
    // The newest identifier wins. It is replaced before the mode check, so a picture still on its
    // way from an earlier request is dropped even if the current mode renders nothing here.
    // Without an app state the mode check is skipped and rendering goes on.
    m_updateCroppedBackgroundRequestID = identifier;
    if (state && !modeFor(state->currentMode()).rendersCroppedBackground())
        return;
    dropCopiesThatStoppedFollowing();
    // A copy adopted earlier is reused. A new one is requested from the working processor only
    // when none is held.
    if (m_croppedBackgroundProcessor) {
        renderCroppedBackground(identifier);
        return;
    }
    if (!m_workingProcessor)
        return;
    m_workingProcessor->obtainSyncronizedCopy(
        whileAlive(this, [identifier](QXPreviewViewController* self, std::shared_ptr<QXRavxProcessor> copy) {
            // The copy arrives through a callback, and a newer request may have started meanwhile.
            // Only the newest one may install its copy, so overlapping requests do not replace
            // each other's processor.
            if (self->m_updateCroppedBackgroundRequestID == identifier)
                self->adoptCopyAsBackground(true, identifier, std::move(copy));
        }),
        true);
}

void QXPreviewViewController::updateNotCroppedBackgroundTimerFunction()
{
    const QString identifier = qxNewUUIDString();
    m_updateNotCroppedBackgroundRequestID = identifier;
    dropCopiesThatStoppedFollowing();
    if (m_notCroppedBackgroundProcessor) {
        renderNotCroppedBackground(identifier);
        return;
    }
    if (!m_workingProcessor)
        return;
    m_workingProcessor->obtainSyncronizedCopy(
        whileAlive(this, [identifier](QXPreviewViewController* self, std::shared_ptr<QXRavxProcessor> copy) {
            if (self->m_updateNotCroppedBackgroundRequestID == identifier)
                self->adoptCopyAsBackground(false, identifier, std::move(copy));
        }),
        true);
}

// Ends the first-time path of both timer functions: configures the fresh copy, stores it, then
// starts the render under the same identifier. The order matters, because the render methods use
// the stored member and need the overlay type and resolution mode already set.
void QXPreviewViewController::adoptCopyAsBackground(bool cropped, const QString& identifier, std::shared_ptr<QXRavxProcessor> copy)
{
    if (!copy) {
        // No copy could be made: the background stays as it was, but a waiter (a crop being
        // applied) still hears that nothing is coming, so it never waits for ever.
        if (cropped)
            croppedBackgroundArrived(identifier, nullptr, nullptr);
        else if (auto waiter = std::exchange(m_waitNotCroppedBackgroundHandler, {}))
            waiter(nullptr);
        return;
    }
    if (const auto state = appState())
        copy->setOverlayPixelsType(state->overlayPixelsManager().overlayPixelsType());
    if (cropped)
        setCroppedBackgroundProcessor(copy);
    else
        setNotCroppedBackgroundProcessor(copy);
    // The not-cropped picture is what crop mode shows whole at the view's scale: it samples the
    // full-resolution source (its size is already bounded, so the work hardly grows).
    copy->setLowResMode(cropped);
    if (cropped)
        renderCroppedBackground(identifier);
    else
        renderNotCroppedBackground(identifier);
}

// The processor must be set; both callers make sure of it. The identifier travels with the render
// so that croppedBackgroundArrived() can tell whether the result is still wanted.
void QXPreviewViewController::renderCroppedBackground(const QString& identifier)
{
    ++m_counters.croppedBackgroundRenders;
    m_croppedBackgroundProcessor->processLowResAndClampResultWithCompletionHandler(
        whileAlive(this, [identifier](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image, auto,
                             std::shared_ptr<QXIPImage> original, auto, auto, auto) {
            self->croppedBackgroundArrived(identifier, std::move(image), std::move(original));
        }));
}

void QXPreviewViewController::renderNotCroppedBackground(const QString& identifier)
{
    ++m_counters.notCroppedBackgroundRenders;
    m_notCroppedBackgroundProcessor->processOriginalLowResAndClampResultWithCompletionHandler(
        whileAlive(this, [identifier](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image, auto, auto, auto, auto,
                             auto) {
            if (self->m_updateNotCroppedBackgroundRequestID == identifier && image) {
                self->imageView()->setProcessedNotCroppedLowResImage(image);
                // Kept so that cropDescriptionDidChange() can cut the next crop straight out of it
                // without waiting for a render.
                self->m_notCroppedLowResImage = image;
            }
            // The waiter takes the first picture that comes, current or not.
            if (auto waiter = std::exchange(self->m_waitNotCroppedBackgroundHandler, {}))
                waiter(image);
        }));
}

void QXPreviewViewController::croppedBackgroundArrived(const QString& identifier, std::shared_ptr<QXIPImage> image,
                                                       std::shared_ptr<QXIPImage> compare)
{
    // A stale result leaves the waiting handler in place, for the newer request to answer.
    if (identifier != m_updateCroppedBackgroundRequestID)
        return;
    // The mode may have changed during the render, so it is asked again here. A picture the mode
    // does not show can still be saved and handed to the delegate below.
    if (image && modeFor(currentMode()).showsCroppedBackground())
        imageView()->setProcessedCroppedLowRes(image);
    if (compare)
        setCompareCroppedBackgroundImage(compare);
    // The picture is saved and reported as the document's preview only while the canvas works on
    // the document's own processor.
    if (image && isDocumentProcessor(m_workingProcessor)) {
        m_savedCroppedBackground = image;
        if (m_delegate)
            if (const auto document = m_document.lock())
                m_delegate->previewViewControllerDidObtainHiResPreview(*this, image, document->originalImagePath());
    }
    // Set even when no picture came: it says that the latest request has ended, not that an image
    // exists.
    if (const auto state = appState())
        state->setCroppedBackgroundValid(true);
    // The handler is taken out of the member before it is called, so it runs once and a handler
    // installed during the call is not lost.
    if (auto waiter = std::exchange(m_waitCroppedBackgroundHandler, {}))
        waiter(image, compare);
}

// ---- crop changes

void QXPreviewViewController::cropDescriptionWillChange(const QXNotification&)
{
    // The overlay started here is ended by PendingCropShow::finish(), once the crop has been shown
    // or given up.
    if (QWidget* window = progressWindow())
        QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kApplyingCropTitleKey));
}

void QXPreviewViewController::finishPendingCropShow()
{
    if (auto pending = std::exchange(m_pendingCropShow, nullptr))
        pending->finish();
}

void QXPreviewViewController::cropDescriptionDidChange(const QXNotification&)
{
    const auto processor = m_workingProcessor;
    if (!processor)
        return;
    const auto state = appState();
    // With no crop set, one built from the canvas size stands in, and it is also written to the
    // crop mode settings so that both agree.
    std::optional<QXTCropDescription> current = processor->cropDescription();
    if (!current) {
        current = QXTCropDescription::descriptionForImageSize(processor->canvasSize());
        if (state)
            state->cropModeSettings().setCropDescription(QXTCropDescription::descriptionForImageSize(processor->canvasSize()));
    }
    const QXTCropDescription description = *current;

    // An earlier crop still waiting gives its hold back now: the newer one shows instead.
    finishPendingCropShow();
    auto pending = std::make_shared<PendingCropShow>();
    pending->state = state;
    pending->window = progressWindow();
    pending->tag = QStringLiteral("[%1 %2]:%3").arg(QFileInfo(QStringLiteral(__FILE__)).baseName(),
                                                    QStringLiteral("cropDescriptionDidChange"))
                       .arg(__LINE__);
    m_pendingCropShow = pending;

    // The closure shares ownership of the pending object, so it can still be finished after the
    // member has moved on to a newer crop. The done test keeps an older crop from drawing over
    // that newer one.
    auto show = [self = QPointer<QXPreviewViewController>(this), description, pending](
                    const std::shared_ptr<QXImageProtocol>& image, const std::shared_ptr<QXImageProtocol>& compare) {
        if (self && image && !pending->done) {
            self->imageView()->configureForImage(image, description.cropRect().size(), image, description, true, false);
            self->compareImageView()->configureForImage(compare, description.cropRect().size(), compare, description, false,
                                                        false);
        }
        // Without a picture the canvas keeps what it shows; the overlay and the hold end anyway.
        pending->finish();
        // Cleared only if it is still this crop's object; a newer crop may already be stored
        // there.
        if (self && self->m_pendingCropShow == pending)
            self->m_pendingCropShow.reset();
    };

    const auto notCropped = std::dynamic_pointer_cast<QXIPImage>(m_notCroppedLowResImage);
    const QSizeF canvas = processor->canvasSize();
    // The size test also protects the divisions below from a zero canvas.
    if (notCropped && canvas.width() > 0 && canvas.height() > 0) {
        // Picture pixels per canvas unit, averaged over both axes. A 1000 x 750 picture of a 4000
        // x 3000 canvas gives k = 0.25, so a crop at (400, 200) sized 2000 x 1000 is cut at (100,
        // 50) sized 500 x 250.
        const double k = (double(notCropped->imageWidth()) / canvas.width()
                          + double(notCropped->imageHeight()) / canvas.height())
            / 2;
        const QRectF rect = description.cropRect();
        const auto image = notCropped->imageWithCropRect(
            QRectF(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k), description.rotation());
        // The crop appears at once from the cut picture, which also ends the overlay. The request
        // after it then renders the proper cropped background.
        show(image, processor->originalCroppedImageForCompare());
        updateCroppedBackground();
        return;
    }
    const std::weak_ptr<QXMainModelProtocol> documentThen = m_document;
    // Slow path: the handler must be in place before updateCroppedBackground() is called below, so
    // that the arriving result finds it.
    setWaitCroppedBackgroundHandler([self = QPointer<QXPreviewViewController>(this), documentThen, show](
                                        std::shared_ptr<QXImageProtocol> image, std::shared_ptr<QXImageProtocol> compare) {
        // The expired() test is needed because two dead weak pointers both lock to null and would
        // compare equal. If the document changed, show() gets no picture and only ends the overlay
        // and the hold.
        const bool sameDocument = self && !documentThen.expired() && self->m_document.lock() == documentThen.lock();
        show(sameDocument ? image : nullptr, sameDocument ? compare : nullptr);
        // Prepares the uncropped picture, so the next crop change can take the fast path above.
        if (self && sameDocument)
            self->updateNotCroppedBackground();
    });
    updateCroppedBackground();
}

// ---- undo and redo in erase mode

void QXPreviewViewController::onHistoryStateWillRestore(const QXNotification&)
{
    // Notifications stay off while the history state is being restored; onHistoryStateDidRestore()
    // turns them on again and refreshes the canvas once.
    if (m_workingProcessor)
        m_workingProcessor->setNotify(false);
}

void QXPreviewViewController::onHistoryStateDidRestore(const QXNotification&)
{
    if (!m_workingProcessor)
        return;
    m_workingProcessor->setNotify(true);
    const auto edited = m_workingProcessor->editedLayer();
    // With no edited layer or an empty mask there is no mask to draw, so the picture is updated
    // first and the old mask preview is removed in its completion.
    if (!edited || edited->isMaskEmpty()) {
        m_updateLowResRequestID.clear();
        updatePreviewWithQualityScale(1.0, true, m_workingProcessor, weakly([](QXPreviewViewController& self) {
            self.imageView()->setMaskPreview(nullptr, QRectF());
            self.shouldUpdateMaskPreview();
        }));
        return;
    }
    // With a mask present the order is reversed: the mask preview is rebuilt first and the images
    // follow in its completion.
    updateMaskPreview(weakly([](QXPreviewViewController& self) { self.updateImagesWithInfo(std::nullopt); }));
}
