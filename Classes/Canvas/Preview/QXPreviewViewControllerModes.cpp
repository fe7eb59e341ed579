// The canvas's part of every mode change: at each transit step it takes down what the mode
// being left put on the canvas and builds what the mode being entered needs. Where a step cannot
// finish at once (a background must be rendered again, a tool prepares its processor) it holds
// the step with a QXTransitHold that the waiting closure or the tool's configurator owns, so the
// hold comes back exactly once on every road, a configurator that fails or goes away included.
#include "Classes/Canvas/Compare/QXPreviewAdditionalToolbar.h"
#include "Classes/Canvas/Compare/QXSCompareViewController.h"
#include "Classes/Canvas/Modes/QXCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXDenoiseCanvasMode.h"
#include "Classes/Canvas/Modes/Tools/QXEraseCanvasMode.h"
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
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Frameworks/QXServices/UI/Progress/QXBlurProgressView.h"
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

template <class Protocol> std::shared_ptr<Protocol> makeTool(const std::shared_ptr<QXMainModelProtocol>& document)
{
    return QXInjectorService::shared().makeInstanceByProtocol<Protocol>(document);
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

// ---- holds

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
    // A mode change waits on it: asked for at once, not after the delay that gathers edits.
    if (!m_workingProcessor)
        setWaitCroppedBackgroundHandler({});
    else
        updateCroppedBackground(0);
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
    // Hand and the modes without an object of their own put nothing up to take down.
    if (QXCanvasMode* object = m_modes[mode])
        object->preEscape(mode, std::move(hold));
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
    if (QXCanvasMode* object = m_modes[mode]) {
        object->preEnter(mode, std::move(hold));
        return;
    }
    // Hand, 1004 and any other mode: the plain view, no layer edited.
    imageView()->setMode(QXImageViewModeNormal);
    if (m_workingProcessor)
        m_workingProcessor->setEditedLayer(nullptr);
}

void QXPreviewViewController::appTransitPostEnter(const QXNotification&)
{
    if (QXCanvasMode* object = m_modes[toMode()])
        object->postEnter(toMode());
}

void QXPreviewViewController::appTransitEnd(const QXNotification&)
{
    blurView()->hideView();
    QXNotificationCenter::defaultCenter().post(QXBaseSettings::QXCursorDidChangeNotification, nullptr);
}

// ---- rendered pictures (clone processor, brush strokes)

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
    forgetRegionPicture();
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

void QXPreviewViewController::forgetRenderedPicture()
{
    m_renderedPictureShown = {};
}

// ---- erase overlay

QXEraseCanvasMode* QXPreviewViewController::eraseMode() const
{
    return dynamic_cast<QXEraseCanvasMode*>(m_modes[QXModeErase]);
}

void QXPreviewViewController::openEraseMode()
{
    if (auto* erase = eraseMode())
        erase->open();
}

void QXPreviewViewController::closeEraseMode()
{
    if (auto* erase = eraseMode())
        erase->close();
}

void QXPreviewViewController::eraseSettingsModeDidChangeNotification(const QXNotification&)
{
    if (auto* erase = eraseMode())
        erase->drawModeDidChange();
}

std::shared_ptr<QXToolConfiguratorProtocol> QXPreviewViewController::eraseConfigurator() const
{
    const auto* erase = eraseMode();
    return erase ? erase->configurator() : nullptr;
}

std::shared_ptr<QXEraseModeControllerProtocol> QXPreviewViewController::eraseModeController() const
{
    const auto* erase = eraseMode();
    return erase ? erase->overlay() : nullptr;
}

std::shared_ptr<QXToolConfiguratorProtocol> QXPreviewViewController::denoiseConfigurator() const
{
    const auto* denoise = dynamic_cast<const QXDenoiseCanvasMode*>(m_modes[QXModeDenoise]);
    return denoise ? denoise->configurator() : nullptr;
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
        if (QXCanvasMode* object = m_modes[currentMode()])
            object->compareWillShow();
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
    if (m_pipetLensController)
        m_pipetLensController->hideLens();
    m_pipetLensController.reset();
    for (const auto& object : m_modes.objects)
        object->reset();
    m_segmentMode = 0;
}

void QXPreviewViewController::layoutToolOverlays()
{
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
    for (const auto& object : m_modes.objects)
        object->visibleRegionMoved();
    if (QXCanvasMode* object = m_modes[state->currentMode()])
        object->followRegion(state->currentMode());
}
