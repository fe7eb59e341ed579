// The refresh pipeline: every state change of the working processor becomes a low-resolution
// pass on a synchronised copy and, 0.2 s after its answer, a full-quality pass of the visible
// region; answers that no longer fit the view, the pass, the document or the processor are
// dropped.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Compare/QXPreviewAdditionalToolbar.h"
#include "Classes/Canvas/Compare/QXSCompareViewController.h"
#include "Classes/Canvas/Tools/QXFocusBlurControllerProtocol.h"

#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Classes/Service/Models/QXZevDebugModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUUID.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXImageEffectID.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QWidget>

#include <cmath>

namespace {

// Together with the midpoint below, this is one of the two lens-correction parameters that keep a
// change out of quick preview mode in updateImagesWithInfo.
const QString kLensVignette = QStringLiteral("Vignette");
const QString kLensVignetteMidpoint = QStringLiteral("Vignette Midpoint");
constexpr qint64 kOptionalDataFilePath = 4;

// Compares region edges that went through floating-point arithmetic, so exact equality would be
// too strict. A gap of 0.0005 counts as equal and one of 0.01 does not.
bool near(double a, double b)
{
    return std::abs(a - b) <= 0.001;
}

} // namespace

// The change types that get the two-step refresh. updateImagesWithInfo sends a type found here
// through the synchronised low-resolution copy. For any other type it drops the copies and goes
// straight to the full pass, so adding or removing an entry changes which path a change takes.
const QSet<QString>& QXPreviewViewController::lowResInvalidatingChangeTypes()
{
    static const QSet<QString> types {
        kQXImageProcessorLoadStateDidChangeNotification,
        kQXParameterStateInfoType,
        kQXImageLayerAmountDidChange,
        kQXImageLayerEffectsAmountDidChange,
        kQXLayerDidChangeTransformNotification,
        kQXLayerDidChangeSublayersNotification,
        kQXImageLayerBlendModeDidChange,
        kQXImageProcessorActiveLayerDidChange,
        QXRavxProcessor::kQXImageProcessorImageOrientationDidChange,
        kQXImageLayerPositionDidChange,
        kQXImageProcessorLayersListDidChange,
        kQXImageProcessorSelectPreset,
        kQXImageLayerEnableStateDidChange,
    };
    return types;
}

// Entry point for processor notifications. It acts only on the current working processor, once the
// document's own processor is loaded and while no clone-and-stamp processor is active;
// notifications from a replaced processor or from a copy fall out here.
void QXPreviewViewController::stateChanged(const QXNotification& notification)
{
    const auto document = m_document.lock();
    const auto documentProcessor = document ? document->imageProcessor() : nullptr;
    if (!documentProcessor || !documentProcessor->isLoaded() || !m_workingProcessor
        || notification.sender != m_workingProcessor.get() || cloneAndStampProcessor())
        return;
    const auto state = appState();
    // The stack changed: the last picture is no longer one to move.
    forgetRegionPicture();
    const QXCanvasMode& mode = modeFor(m_segmentMode);
    // Without a low-resolution pass there is nothing to wait for, so the full pass is requested at
    // once and the backgrounds are left alone. This test comes before the
    // refreshesOnProcessorChange one, so such a mode refreshes whatever that one answers.
    if (mode.skipsLowResolutionPass() || (state && !state->debugModel().enableLowRes())) {
        updatePreview();
        return;
    }
    if (!mode.refreshesOnProcessorChange())
        return;
    updateImagesWithInfo(notification.userInfo);
}

// Chooses between three routes: copies dropped and a direct full pass, a low-resolution pass
// followed by a delayed full one, or a direct full pass with the copies kept. Absent info is read
// as an empty map, so every lookup below falls back to its default.
void QXPreviewViewController::updateImagesWithInfo(const std::optional<QVariantMap>& info)
{
    const QVariantMap userInfo = info.value_or(QVariantMap());
    const QString changeType = userInfo.value(kQXChangeTypeStateInfoKey).toString();
    const QString effect = userInfo.value(kQXEffectIDUserInfoKey).toString();
    if (changeType == kQXParameterStateInfoType && effect == QXImageEffectID::textureOverlay()
        && userInfo.value(kQXParameterOptionalDataTypeKey).toLongLong() == kOptionalDataFilePath)
        setProcessing(true);
    const bool maskChange = userInfo.contains(kQXLayerMaskDidChangeNotification);
    // In a mode that draws its own preview, the backgrounds, and for mask changes the preview too,
    // are refreshed more sparingly below.
    const bool erase = modeFor(m_segmentMode).drawsOwnPreview();

    // The sender can also force this branch for a listed type by setting the skip flag. All four
    // copies go together, and the next low-resolution pass has to obtain a new one.
    if (!lowResInvalidatingChangeTypes().contains(changeType) || userInfo.value(kQXParameterSkipUpdateLowResKey).toBool()) {
        setLowResPreviewProcessor(nullptr);
        setLensPreviewProcessor(nullptr);
        setCroppedBackgroundProcessor(nullptr);
        setNotCroppedBackgroundProcessor(nullptr);
        if (maskChange) {
            // While a stroke is running, its mask changes cause no render unless the mode asks for
            // that. The mask overlay is still refreshed in a mode that draws its own preview,
            // because only updatePreview is held back there.
            if (!m_strokeInProgress || modeFor(currentMode()).refreshesDuringStroke()) {
                if (!erase)
                    updatePreview();
                if (m_workingProcessor && m_workingProcessor->showMask())
                    updateMaskPreview();
            }
        } else {
            updatePreview();
        }
        if (!erase)
            updateNotCroppedBackground();
        if (!(erase && maskChange))
            updateCroppedBackground();
        return;
    }

    // A preset replaces the work in progress, so the completions are cancelled along with the
    // operations on both processors. cancelUpdatingPreview, by contrast, cancels only image
    // processing operations and the delayed pass.
    if (changeType == kQXImageProcessorSelectPreset) {
        if (m_lowResPreviewProcessor)
            m_lowResPreviewProcessor->cancelProcessingOperationsAndCompletions();
        if (m_workingProcessor)
            m_workingProcessor->cancelProcessingOperationsAndCompletions();
    }
    dropCopiesThatStoppedFollowing();

    const QString parameter = userInfo.value(kQXParameterIDKey).toString();
    // Quick mode is for lens correction alone, except its two vignette parameters: changing the
    // vignette gives false, changing another lens parameter gives true. The flag also triggers the
    // cache clearing below and is handed to the low-resolution copy.
    const bool quick = effect == QXImageEffectID::lensCorrection() && parameter != kLensVignette
        && parameter != kLensVignetteMidpoint;
    if (quick || changeType == kQXImageProcessorLayersListDidChange || changeType == kQXImageLayerEnableStateDidChange
        || changeType == kQXLayerDidChangeTransformNotification) {
        perform(QStringLiteral("clearMemory"), weakly([](QXPreviewViewController& self) { self.clearMemory(); }), 0);
    }
    // Only below this magnification does the low-resolution pass come first. At or above it, and
    // for a layer being switched on or off, the code falls through to the full pass directly.
    if (imageView()->croppedImageLayerSizeScale() < kQuickRenderMagnification
        && changeType != kQXImageLayerEnableStateDidChange) {
        const QString identifier = qxNewUUIDString();
        // Stored before the request goes out, so that a later change overwrites it. If two changes
        // arrive quickly, the answer to the first finds the second's identifier and schedules no
        // full pass.
        m_updateHighResRequestID = identifier;
        // Full work still pending for the previous state would compete with the low-resolution
        // pass and be out of date, so the preview and both backgrounds are stopped first.
        cancelUpdatingPreview();
        cancelUpdatingCroppedBackground();
        cancelUpdatingNotCroppedBackground();
        updateLowResPreviewAndUseQuickPreviewMode(quick, weakly([identifier](QXPreviewViewController& self) {
            if (self.m_updateHighResRequestID != identifier)
                return;
            // Scheduled under the name that cancelUpdatingPreview cancels, so another change
            // within the delay removes this pass and a series of slider moves ends in one full
            // render.
            self.perform(QStringLiteral("updatePreview"), self.weakly([](QXPreviewViewController& s) { s.updatePreview(); }),
                         kFullPassDelay);
            self.updateCroppedBackground();
            self.updateNotCroppedBackground();
        }));
        return;
    }
    if (!erase)
        updateNotCroppedBackground();
    if (erase && maskChange) {
        updatePreview();
    } else {
        updateCroppedBackground();
        updatePreview();
    }
}

// Invalid copies no longer mirror the working processor, and a pass on one would show an old
// state. Clearing the pointer makes updateLowResPreviewAndUseQuickPreviewMode obtain a new copy.
void QXPreviewViewController::dropCopiesThatStoppedFollowing()
{
    if (m_lowResPreviewProcessor && m_lowResPreviewProcessor->isInvalid())
        setLowResPreviewProcessor(nullptr);
    if (m_lensPreviewProcessor && m_lensPreviewProcessor->isInvalid())
        setLensPreviewProcessor(nullptr);
    if (m_croppedBackgroundProcessor && m_croppedBackgroundProcessor->isInvalid())
        setCroppedBackgroundProcessor(nullptr);
    if (m_notCroppedBackgroundProcessor && m_notCroppedBackgroundProcessor->isInvalid())
        setNotCroppedBackgroundProcessor(nullptr);
}

// Clearing the identifier makes showRegionPicture drop a low-resolution answer still on its way,
// so it can't replace the full picture with a coarser one. It also stops a copy still being
// obtained from starting its pass.
void QXPreviewViewController::updatePreview()
{
    m_updateLowResRequestID.clear();
    updatePreviewWithQualityScale(1.0, true, m_workingProcessor, {});
}

// For a view that moved while the stack stayed the same: it first tries to reuse the last picture
// and render only the uncovered strips, and asks for the whole region when renderMovedRegion
// returns false.
void QXPreviewViewController::updatePreviewAndCompare()
{
    if (!renderMovedRegion())
        updatePreviewWithQualityScale(1.0, true, m_workingProcessor, {});
}

// Stops both halves of a full pass: the delayed call that has not started, by name, and the
// operations already running on the working processor.
void QXPreviewViewController::cancelUpdatingPreview()
{
    cancel(QStringLiteral("updatePreview"));
    if (m_workingProcessor)
        m_workingProcessor->cancelImageProcessingOperations();
}

void QXPreviewViewController::clearMemory()
{
    ++m_counters.clearMemory;
    if (m_workingProcessor)
        m_workingProcessor->clearRavxCache();
}

// Turns what the view shows into a request. It is called again when an answer arrives, to check
// that the answer still fits, so its result must depend only on the current view, the scale and
// the debug settings.
QXUpdatePreviewRequestParameters QXPreviewViewController::obtainPreviewRequestParametersForScale(double scale)
{
    QXUpdatePreviewRequestParameters parameters;
    const QRectF region = m_imageView ? m_imageView->croppedImageRegion() : QRectF();
    const QSizeF shown = m_imageView ? m_imageView->croppedImageSize() : QSizeF();
    double w = shown.width() * scale, h = shown.height() * scale;
    // More pixels than the region holds are never requested. A 1000 by 500 region shown at 2000 by
    // 1000 with scale 1 gives a size of 1000 by 500 and a sizeScale of 2 by 2. Only the width
    // decides, and a region rounding to zero gives a factor of 1.
    if (w > region.width()) {
        const double w2 = std::round(region.width()), h2 = std::round(region.height());
        parameters.sizeScale = QPointF(w2 > 0 ? w / w2 : 1, h2 > 0 ? h / h2 : 1);
        w = w2;
        h = h2;
    }
    parameters.roi = region;
    const auto state = appState();
    parameters.size = scale < 1 && state ? state->debugModel().properSizeFromSize(QSizeF(w, h)) : QSizeF(w, h);
    return parameters;
}

// Requests one pass and checks its answer. A scale below 1 marks it as low resolution. The
// completion runs only if the picture is really shown, so no caller may count on it after an early
// return or a dropped answer.
void QXPreviewViewController::updatePreviewWithQualityScale(double scale, bool updateCompareImage,
                                                            const std::shared_ptr<QXRavxProcessor>& processor,
                                                            std::function<void()> completion)
{
    if (!processor || !processor->isLoaded())
        return;
    const QXUpdatePreviewRequestParameters parameters = obtainPreviewRequestParametersForScale(scale);
    // A view that shows no part of the image has nothing to ask for.
    if (parameters.roi.isEmpty() || parameters.size.isEmpty())
        return;
    const bool lowRes = scale < 1;
    ++(lowRes ? m_counters.lowResRequests : m_counters.fullRequests);
    // Whatever this answers, a move of the view waits for it before reusing a picture.
    forgetRegionPicture();
    // Weak references keep a waiting answer from prolonging the life of a closed document or a
    // replaced processor.
    const std::weak_ptr<QXMainModelProtocol> weakDocument = m_document;
    const std::weak_ptr<QXRavxProcessor> weakProcessor = processor;
    processor->processImageRect(
        parameters.roi, parameters.size, updateCompareImage, true,
        whileAlive(this, [weakDocument, weakProcessor, scale, completion = std::move(completion)](
                             QXPreviewViewController* self, std::shared_ptr<QXIPImage> preview, std::shared_ptr<QXIPImage> thumbnail,
                             std::shared_ptr<QXIPImage> originalRegion, std::optional<QString> hash, QSizeF fitSize, QRectF rect) {
            const auto document = weakDocument.lock();
            const auto processor = weakProcessor.lock();
            // The answer counts only if the controller still has the same document and the
            // processor is still the current working one or the current low-resolution copy.
            if (!document || !processor || self->m_document.lock() != document
                || (processor != self->m_lowResPreviewProcessor && processor != self->m_workingProcessor)) {
                ++self->m_counters.dropped;
                return;
            }
            // The thumbnail is stored before the preview is tested, so it is kept even when no
            // preview came or the view has moved on. During a stroke it is held back.
            if (thumbnail && !self->m_strokeInProgress)
                document->setProcessedThumbnail(thumbnail);
            if (!preview)
                return;
            self->showRegionPicture(*document, processor, scale, preview, originalRegion, hash, rect, fitSize, completion);
        }));
}

// Last gate before the screen, for whole-region passes and for pictures joined after a move. It
// checks the fit, shows the picture with its unedited counterpart, and only then runs the
// completion and previewShown.
void QXPreviewViewController::showRegionPicture(QXMainModelProtocol& document,
    const std::shared_ptr<QXRavxProcessor>& processor, double scale, const std::shared_ptr<QXIPImage>& preview,
    const std::shared_ptr<QXIPImage>& originalRegion, const std::optional<QString>& hash, const QRectF& rect,
    const QSizeF& fitSize, const std::function<void()>& completion)
{
    const bool lowRes = scale < 1;
    const QSizeF imageSize = processor->imageSize();
    // A full pass covering the whole image goes to the delegate before the fit is checked, since
    // it is valid for the document even if the view has since moved.
    if (!lowRes && m_delegate && near(rect.x(), 0) && near(rect.y(), 0) && near(rect.width(), imageSize.width())
        && near(rect.height(), imageSize.height()))
        m_delegate->previewViewControllerDidObtainHiResPreview(*this, preview, document.originalImagePath());
    const QXUpdatePreviewRequestParameters now = obtainPreviewRequestParametersForScale(scale);
    // The request is computed afresh from the view as it is now; an answer for another region or
    // size would be drawn in the wrong place. An empty identifier means updatePreview has
    // overtaken the low-resolution pass.
    if (!now.matches(rect, fitSize) || (lowRes && m_updateLowResRequestID.isEmpty())) {
        ++m_counters.dropped;
        return;
    }
    imageView()->setPreviewImage(preview);
    setComparePreviewImage(originalRegion);
    m_lowResPreview = lowRes;
    // Only a full picture of the working processor with a state hash is kept for moves. The hash
    // lets renderMovedRegion tell whether new strips belong to the same state.
    if (!lowRes && processor == m_workingProcessor && hash)
        m_regionPicture = RegionPicture { processor, preview, originalRegion, now, *hash };
    // The picture is painted in this pass of the loop: the full decode the document's
    // read held back may take the cores after it.
    if (const auto held = document.imageProcessor(); held && held->holdsLoadCompletion())
        qxdispatch::asyncMain(whileAlive(held, [](const std::shared_ptr<QXRavxProcessor>& processor) {
            processor->startHeldLoadCompletion();
        }));
    ++(lowRes ? m_counters.lowResShown : m_counters.fullShown);
    if (completion)
        completion();
    if (previewShown)
        previewShown(lowRes);
}

// Runs the low-resolution pass on the existing copy or, when there is none, obtains one first and
// continues in its callback. Without a working processor the completion is not called.
void QXPreviewViewController::updateLowResPreviewAndUseQuickPreviewMode(bool quick, std::function<void()> completion)
{
    const QString identifier = qxNewUUIDString();
    m_updateLowResRequestID = identifier;
    dropCopiesThatStoppedFollowing();
    if (m_lowResPreviewProcessor) {
        m_lowResPreviewProcessor->setQuickPreviewMode(quick);
        m_lowResPreviewProcessor->setLowResMode(true);
        updatePreviewWithQualityScale(lowresPreviewWithQualityScale(), true, m_lowResPreviewProcessor, std::move(completion));
        return;
    }
    if (!m_workingProcessor)
        return;
    const std::weak_ptr<QXRavxProcessor> weakWorking = m_workingProcessor;
    m_workingProcessor->obtainSyncronizedCopy(whileAlive(this, [identifier, quick, weakWorking, completion = std::move(completion)](
                                                                   QXPreviewViewController* self, std::shared_ptr<QXRavxProcessor> copy) {
        const auto working = weakWorking.lock();
        // While the copy was being made, a newer request, an updatePreview or a new working
        // processor may have come along; each makes this copy useless.
        if (!copy || self->m_updateLowResRequestID != identifier || working != self->m_workingProcessor)
            return;
        // Display settings are taken over from the working processor and the app state, so that
        // the coarse picture marks the same pixels as the full one.
        copy->setShowHotPixels(working->showHotPixels());
        copy->setShowColdPixels(working->showColdPixels());
        if (const auto state = self->appState())
            copy->setOverlayPixelsType(state->overlayPixelsManager().overlayPixelsType());
        // Must come before the request, because the answer is accepted only from the processor
        // stored here.
        self->setLowResPreviewProcessor(copy);
        copy->setLowResMode(true);
        copy->setQuickPreviewMode(quick);
        self->updatePreviewWithQualityScale(self->lowresPreviewWithQualityScale(), true, copy, completion);
    }));
}

// Picks the scale by the pixel ratio of the current window, or of this view when there is no
// window: a ratio of 2 gives the retina scale, a ratio of 1 the other. Without app state the
// default non-retina scale is used.
double QXPreviewViewController::lowresPreviewWithQualityScale()
{
    const auto state = appState();
    if (!state)
        return QXZevDebugModel::DefaultLowResNonRetinaScale;
    const auto* window = qobject_cast<QWidget*>(state->currentWindow.data());
    const double backing = window ? window->devicePixelRatioF() : devicePixelRatioF();
    return backing > 1 ? state->debugModel().lowresRetinaScale() : state->debugModel().lowresNonRetinaScale();
}

void QXPreviewViewController::croppedLowResShouldBeUpdatedASAP(const QXNotification&)
{
    if (!m_workingProcessor)
        return;
    m_workingProcessor->processLowResAndClampResultWithCompletionHandler(
        whileAlive(this, [](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image, auto, auto, auto, auto, auto) {
            // A missing result leaves the previous cropped image in place.
            if (image)
                self->imageView()->setProcessedCroppedLowRes(image);
        }));
}

// ---- compare

void QXPreviewViewController::validateSegmentMode(quint64 mode)
{
    // Only the focus-area tool's strip goes with a mode change; another tool's stays.
    if (m_previewAdditionalToolbar && m_focusBlurController && m_previewAdditionalToolbar->shownView()
        && m_previewAdditionalToolbar->shownView() == m_focusBlurController->focusBlurAdditionalToolbarView())
        m_previewAdditionalToolbar->hide();
    // The compare mode is settled first, so the mode objects told below already find it up to
    // date.
    validateCompareMode(mode);
    for (const auto& object : m_modes.objects)
        object->segmentModeChanged(mode);
}

// Comparing is on only in the hand mode with compare enabled in the app state; every other case
// gives 0.
void QXPreviewViewController::validateCompareMode(quint64 mode)
{
    const auto state = appState();
    changeCompareModeTo(mode == QXModeHand && state && state->compareEnabled() ? 1 : 0);
}

void QXPreviewViewController::changeCompareModeTo(quint64 mode)
{
    m_compareMode = mode;
    compareViewController()->setCompareMode(mode);
    updateCompareViewImage();
}

// In mode 1 the compare view gets the current picture. In other modes only its removal is passed
// on, and changeCompareModeTo calls this again so that a picture that arrived meanwhile appears on
// entering mode 1.
void QXPreviewViewController::updateCompareViewImage()
{
    if (m_compareMode == 1)
        compareImageView()->setPreviewImage(m_comparePreviewImage);
    else if (!m_comparePreviewImage)
        compareImageView()->setPreviewImage(nullptr);
}

void QXPreviewViewController::setComparePreviewImage(const std::shared_ptr<QXImageProtocol>& image)
{
    // Compares pointers, not pixels. A null image is a valid value and clears the quick compare
    // image as well as the compare view.
    if (image == m_comparePreviewImage)
        return;
    m_comparePreviewImage = image;
    imageView()->setQuickCompareImage(image);
    updateCompareViewImage();
}

void QXPreviewViewController::setCompareCroppedBackgroundImage(const std::shared_ptr<QXImageProtocol>& image)
{
    if (image == m_compareCroppedBackgroundImage)
        return;
    m_compareCroppedBackgroundImage = image;
    compareImageView()->setProcessedCroppedLowRes(image);
}
