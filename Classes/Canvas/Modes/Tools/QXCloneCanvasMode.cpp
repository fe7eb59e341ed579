/*
 * Runs clone mode on the canvas: it obtains a processor from the configurator, lays a drawing
 * overlay over the canvas and keeps the two in step. Entering observes the settings and asks for
 * the processor; setProcessor() wires its callbacks and notifications, then adjustView() gives it
 * the visible region and places its points on the overlay. Settings news goes to the overlay and,
 * for erase and hand mode, to the processor, whose own news updates the overlay. The overlay is
 * made lazily and outlives each processor, so handlers check the two pointers separately.
 */
#include "Classes/Canvas/Modes/Tools/QXCloneCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewProtocol.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"
#include "Classes/Canvas/Tools/QXToolConfiguratorProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessor.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QWidget>

namespace {

const QString kSettingsGroup = QStringLiteral("cloneSettings");
const QString kProcessorGroup = QStringLiteral("cloneProcessor");

} // namespace

// ---- transit

void QXCloneCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold> hold)
{
    m_configurator.reset();
    stopObservingSettings();
    // Done before the whole stack is asked for: with the processor gone, rendersOwnRegion() is
    // false and the old processor has no callback left to show a picture with.
    setProcessor(nullptr);
    // The canvas ignored the document's changes while it showed the clone processor's pictures
    // (the applied layer among them): the whole stack is shown again, sharp.
    canvas().updateImagesWithInfo(std::nullopt);
    releaseAfterCroppedBackground(std::move(hold));
}

void QXCloneCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold> hold)
{
    const auto state = appState();
    // The hold belongs to this call, so an early return destroys it instead of keeping it for a
    // processor that will not be requested.
    if (!state || !document())
        return;
    imageView()->setMode(QXImageViewModeNormal);
    if (const auto processor = canvas().workingProcessor())
        processor->setEditedLayer(nullptr);
    auto& clone = state->cloneAndStampSettings();
    imageView()->setIgnoresInvalidateCursor(!clone.isHandMode());
    observeSettings();
    // An overlay kept from an earlier visit may still be in mode 1 or 2. Mode 0 is the state
    // without a clone point, in which viewMoveToPoint() asks for no preview.
    if (m_view)
        m_view->setMode(0);
    // Comes after observeSettings(), so a change notice caused by this reset reaches
    // eraseModeDidChange() and through it a kept overlay.
    clone.setEraseMode(false);
    m_configurator = makeTool<QXCloneConfiguratorProtocol>();
    if (!m_configurator)
        return; // no clone tool in this build: the mode opens without a processor
    // A lambda capturing a unique_ptr could only be moved; a shared pointer keeps the callback
    // copyable while the hold lives as long as the callback does.
    std::shared_ptr<QXTransitHold> shared = std::move(hold);
    m_configurator->configure(whileAlive(&canvas(),
        [this, shared](
            QXPreviewViewController*, std::shared_ptr<QXCloneAndStampProcessorProtocol> processor) {
            if (processor) {
                setProcessor(processor);
                showBeginDrawHint(QXBeginDrawViewController::kCloneSourceMessageKey);
            }
            // Released with or without a processor, so the step goes on even when the configurator
            // hands over none.
            shared->release();
        }));
}

void QXCloneCanvasMode::postEnter(quint64)
{
    // Creates the overlay if nothing has yet; when the processor arrived earlier, setProcessor()
    // has already done so.
    adjustView();
}

void QXCloneCanvasMode::followRegion(quint64)
{
    performLater(
        QStringLiteral("adjustCloneAndStampView"), [this] { adjustView(); },
        QXPreviewViewController::kCloneViewRelayoutDelay);
}

void QXCloneCanvasMode::layout()
{
    // Only the widget's frame follows here. The working region, the points and the rendered region
    // are brought up to date by adjustView().
    if (m_view)
        m_view->view()->setGeometry(canvasWidget()->rect());
}

void QXCloneCanvasMode::reset()
{
    // Drops the same things as preEscape() but asks for no new picture and has no hold to pass on.
    // The overlay stays in m_view for the next visit.
    m_configurator.reset();
    setProcessor(nullptr);
    stopObservingSettings();
}

void QXCloneCanvasMode::spaceBar(bool down)
{
    if (const auto state = appState())
        state->cloneAndStampSettings().setTemporaryHandMode(down);
}

void QXCloneCanvasMode::zoomWillAnimate()
{
    if (m_view)
        m_view->setForceHideEchopin(true);
}

void QXCloneCanvasMode::zoomDidAnimate()
{
    if (!m_view)
        return;
    m_view->setForceHideEchopin(false);
    // The zoom can end after the mode has changed, hence the check. The pointer has not moved but
    // the image under it has, so the preview is asked for again at the same overlay position.
    if (canvas().segmentMode() == QXModeClone)
        viewMoveToPoint(*m_view, m_view->currentPosition());
}

// ---- processor

void QXCloneCanvasMode::setProcessor(const std::shared_ptr<QXCloneAndStampProcessorProtocol>& processor)
{
    // Setting the same processor again must not throw away its rendered picture. This also makes a
    // repeated null harmless, as when reset() follows preEscape().
    if (processor == m_processor)
        return;
    forgetRenderedPicture();
    // Other owners can keep the old processor alive after this mode lets go of it, so its
    // callbacks are cleared explicitly; otherwise its pictures could still land on the canvas.
    if (m_processor) {
        m_processor->setResultCallback({});
        m_processor->setOriginalCallback({});
        m_processor->setPreviewCallback({});
    }
    m_processor = processor;
    const auto model = document();
    const auto state = appState();
    if (processor) {
        const auto history = model ? model->alternateHistoryManager() : nullptr;
        processor->setHistoryManager(history);
        // The history manager reports to the processor itself. The cast gives null if the
        // processor does not implement the delegate interface.
        if (history)
            history->setDelegate(std::dynamic_pointer_cast<QXHistoryManagerDelegate>(processor));
        // The setting may have changed before the processor arrived, when eraseModeDidChange() had
        // no processor to tell.
        if (state)
            processor->setEraseMode(state->cloneAndStampSettings().isEraseMode());
    }
    // Stands before the null return, so that detaching a processor also ends the observation of
    // its notifications.
    stopObserving(kProcessorGroup);
    if (!processor)
        return;
    // The processor posts as its own class; the sender is the whole object's address.
    const void* sender = dynamic_cast<const void*>(processor.get());
    observe(kProcessorGroup, QXCloneAndStampProcessor::kQXCloneAndStampClonePointUpdated, sender,
        [this](const QXNotification&) { clonePointUpdated(); });
    observe(kProcessorGroup, QXCloneAndStampProcessor::kQXCloneAndStampStampPointUpdated, sender,
        [this](const QXNotification& n) { stampPointUpdated(n.sender); });
    observe(kProcessorGroup, QXCloneAndStampProcessor::kQXCloneAndStampHistoryUpdated, sender,
        [this](const QXNotification& n) { historyUpdated(n.sender); });
    observe(kProcessorGroup, QXCloneAndStampProcessor::kQXCloneAndStampBeginDraw, sender,
        [this](const QXNotification& n) { beginDraw(n.sender); });
    // The pictures arrive from the render queue: shown only while the canvas lives and asks for
    // the region they are of.
    processor->setResultCallback(whileAlive(&canvas(),
        [this](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image, QRectF roi, QSizeF size,
            QRectF changed) {
            const auto state = appState();
            if (state && state->quickCompareEnabled())
                return;
            if (self->obtainPreviewRequestParametersForScale(1.0).matches(roi, size))
                showRenderedPicture(image, roi, size, changed);
        }));
    processor->setOriginalCallback(whileAlive(&canvas(),
        [](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image, QRectF roi, QSizeF size) {
            if (self->obtainPreviewRequestParametersForScale(1.0).matches(roi, size))
                self->setComparePreviewImage(image);
        }));
    processor->setPreviewCallback(
        whileAlive(&canvas(), [](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image, QRectF) {
            // A missing or empty preview is skipped, which leaves the picture already set in
            // place.
            if (image && image->imageWidth() > 0 && image->imageHeight() > 0)
                self->imageView()->setProcessedCroppedLowRes(image);
        }));
    // Must come last: it calls updateResult(), and the callbacks have to be in place before a
    // picture is requested. A null processor never gets this far.
    adjustView();
}

bool QXCloneCanvasMode::isProcessor(const void* sender) const
{
    // The cast to void yields the address of the complete object, the same form setProcessor()
    // uses for the sender. A plain protocol pointer may differ from it under multiple inheritance.
    // News from a replaced processor does not match and is ignored.
    return m_processor && sender == dynamic_cast<const void*>(m_processor.get());
}

// ---- the overlay

QXCloneAndStampViewProtocol* QXCloneCanvasMode::view()
{
    if (!m_view) {
        m_view = QXInjectorService::shared().makeInstanceByProtocol<QXCloneAndStampViewProtocol>();
        if (!m_view)
            return nullptr; // no clone tool in this build
        m_view->view()->setParent(canvasWidget());
        m_view->view()->setGeometry(canvasWidget()->rect());
        // The canvas answers the overlay (its doors lead back here).
        m_view->setDelegate(&canvas());
        // This calls back into view() when the overlay should show. It ends there because m_view
        // is already set; moving the call before that assignment would recurse without end.
        validateViewVisibility();
    }
    return m_view.get();
}

void QXCloneCanvasMode::validateViewVisibility()
{
    const auto state = appState();
    const bool visible
        = state && state->toMode() == QXModeClone && !state->cloneAndStampSettings().isHandMode();
    // Calling view() creates the overlay when it has to be shown. The hiding branch looks only at
    // m_view, so an overlay is not made just to be hidden.
    if (visible && view()) {
        m_view->view()->show();
        m_view->view()->raise();
    } else if (m_view) {
        m_view->view()->hide();
    }
}

void QXCloneCanvasMode::observeSettings()
{
    const auto state = appState();
    if (!state)
        return;
    // Clearing the group first lets this be called repeatedly without a handler running twice for
    // one change.
    stopObservingSettings();
    const void* settings = &state->cloneAndStampSettings();
    using S = QXCloneAndStampSettings;
    const auto on = [&](const QString& name, void (QXCloneCanvasMode::*handler)()) {
        observe(
            kSettingsGroup, name, settings, [this, handler](const QXNotification&) { (this->*handler)(); });
    };
    on(S::QXCloneAndStampBrushRadiusDidChange, &QXCloneCanvasMode::brushRadiusDidChange);
    on(S::QXCloneAndStampSoftnessDidChange, &QXCloneCanvasMode::softnessDidChange);
    on(S::QXCloneAndStampOpacityDidChange, &QXCloneCanvasMode::opacityDidChange);
    on(S::kQXBrushControlPresetButtonPressedNotification, &QXCloneCanvasMode::brushPresetPressed);
    on(S::QXCloneAndStampDidApply, &QXCloneCanvasMode::didApply);
    on(S::QXCloneAndStampEraseModeDidChange, &QXCloneCanvasMode::eraseModeDidChange);
    on(S::QXCloneAndStampHandModeDidChange, &QXCloneCanvasMode::handModeDidChange);
}

void QXCloneCanvasMode::stopObservingSettings()
{
    stopObserving(kSettingsGroup);
}

QPointF QXCloneCanvasMode::viewPointToCroppedImage(const QPointF& point)
{
    // Goes from the overlay to the image view and from there to the cropped image, the coordinates
    // in which the processor is given its points. croppedImagePointToView() takes the same two
    // steps backwards.
    const QWidget* overlay = m_view ? m_view->view() : nullptr;
    return imageView()->transformPointToCroppedImageCoordinateSystem(
        qxoverlay::convertPoint(point, overlay, imageView()));
}

QPointF QXCloneCanvasMode::croppedImagePointToView(const QPointF& point)
{
    const QWidget* overlay = m_view ? m_view->view() : nullptr;
    return qxoverlay::convertPoint(
        imageView()->transformPointFromCroppedImageCoordinateSystem(point), imageView(), overlay);
}

void QXCloneCanvasMode::adjustView()
{
    const auto state = appState();
    auto* overlay = view();
    if (!state || !overlay)
        return;
    // The frame is set first because the conversions below are relative to the overlay's position.
    overlay->view()->setGeometry(canvasWidget()->rect());
    overlay->setWorkingRegion(
        qxoverlay::convertRect(imageView()->frameForImageVisiblePart(), imageView(), overlay->view()));
    overlay->setBrushRadius(state->cloneAndStampSettings().brushRadius());
    overlay->setSoftness(state->cloneAndStampSettings().softness());
    if (!m_processor)
        return;
    overlay->setClonePoint(croppedImagePointToView(m_processor->clonePoint()));
    overlay->setStampPoint(croppedImagePointToView(m_processor->stampPoint()));
    // Region and size must be set before updateResult(): the result callback shows a picture only
    // if both match what the canvas is asking for at that moment.
    m_processor->setRoi(imageView()->croppedImageRegion());
    m_processor->setSize(imageView()->croppedImageSize());
    m_processor->updateResult();
}

// ---- clone settings

void QXCloneCanvasMode::brushRadiusDidChange()
{
    if (const auto state = appState(); state && m_view)
        m_view->setBrushRadius(state->cloneAndStampSettings().brushRadius());
}

void QXCloneCanvasMode::softnessDidChange()
{
    if (const auto state = appState(); state && m_view)
        m_view->setSoftness(state->cloneAndStampSettings().softness());
}

void QXCloneCanvasMode::opacityDidChange()
{
    if (const auto state = appState(); state && m_view)
        m_view->setOpacity(state->cloneAndStampSettings().opacity());
}

void QXCloneCanvasMode::brushPresetPressed()
{
    if (m_view)
        m_view->showBrushCursor();
}

void QXCloneCanvasMode::eraseModeDidChange()
{
    const auto state = appState();
    if (!state)
        return;
    const bool erase = state->cloneAndStampSettings().isEraseMode();
    if (m_view)
        m_view->setEraseMode(erase);
    if (m_processor)
        m_processor->setEraseMode(erase);
}

void QXCloneCanvasMode::handModeDidChange()
{
    const auto state = appState();
    if (!state)
        return;
    // In hand mode the overlay is hidden and the image view takes over the cursor, which is why
    // the flag below is the inverse of hand mode, as in preEnter().
    validateViewVisibility();
    imageView()->setIgnoresInvalidateCursor(!state->cloneAndStampSettings().isHandMode());
    imageView()->setCursor(imageView()->cursorForCurrentState());
    // A preview left from hovering would otherwise have no overlay to cancel or move it.
    if (m_processor)
        m_processor->cancelPreview();
}

// ---- processor news

void QXCloneCanvasMode::clonePointUpdated()
{
    if (!m_processor || !m_view)
        return;
    const QPointF point = m_processor->clonePoint();
    // A point counts as unset only when both coordinates are zero: (0, 0) puts the overlay back to
    // mode 0, while (0, 5) is a chosen source and gives mode 1.
    if (!point.isNull()) {
        m_view->setClonePoint(croppedImagePointToView(point));
        m_view->setMode(1);
    } else {
        m_view->setClonePoint({});
        m_view->setMode(0);
    }
}

void QXCloneCanvasMode::stampPointUpdated(const void* sender)
{
    if (!m_view || !isProcessor(sender))
        return;
    const QPointF point = m_processor->stampPoint();
    if (!point.isNull()) {
        m_view->setStampPoint(croppedImagePointToView(point));
        m_view->setMode(2);
    } else {
        m_view->setStampPoint({});
        // Losing the stamp point steps back to mode 1, not 0, since the clone point may still be
        // set. historyUpdated() goes down to 0 once both are gone.
        m_view->setMode(1);
    }
}

void QXCloneCanvasMode::historyUpdated(const void* sender)
{
    if (!m_view || !isProcessor(sender))
        return;
    // With just one of the points gone nothing happens here; the two point handlers choose between
    // modes for that.
    if (m_processor->clonePoint().isNull() && m_processor->stampPoint().isNull()) {
        m_view->setClonePoint({});
        m_view->setStampPoint({});
        m_view->setMode(0);
    }
}

void QXCloneCanvasMode::beginDraw(const void* sender)
{
    if (m_view && isProcessor(sender))
        m_view->setMode(2);
}
