// What the canvas shows beyond the edited picture: the edited layer's mask overlay, the image
// view's input mode and the hints, following the processor's, app state's and tools' news.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Canvas/Preview/Accessories/QXBeginDrawViewController.h"
#include "Classes/Canvas/Tools/QXControlTurn.h"
#include "Classes/Canvas/Tools/QXFocusBlurControllerProtocol.h"
#include "Classes/Canvas/Tools/QXGradientControlProtocol.h"
#include "Classes/Canvas/Tools/QXRadialGradientControlProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"


// ---- mask overlay

void QXPreviewViewController::shouldUpdateMaskPreview()
{
    // Each call restarts the delay, so a burst of changes asks for one mask. While the mask is
    // shown the old one stays up until then, unless the caller has cleared it.
    cancel(QStringLiteral("updateMaskPreview"));
    if (imageView()->isShowMask()) {
        perform(QStringLiteral("updateMaskPreview"), weakly([](QXPreviewViewController& self) { self.updateMaskPreview(); }),
                kMaskPreviewDelay);
        return;
    }
    imageView()->setMaskPreview(nullptr, QRectF());
    imageView()->updateLowResMaskPreviewWithImage(nullptr, QRectF());
}

void QXPreviewViewController::updateMaskPreview(std::function<void()> completion)
{
    // The region and size are taken now and sent with the request, so that the answer can be
    // checked against the canvas as it is by then.
    const QXUpdatePreviewRequestParameters parameters = obtainPreviewRequestParametersForScale(1.0);
    const auto layer = m_workingProcessor ? m_workingProcessor->editedLayer() : nullptr;
    // With no edited layer or an empty region the request is dropped, and completion is not
    // called.
    if (!layer || parameters.roi.isEmpty())
        return;
    // Held weakly, so a pending request does not keep a removed layer alive.
    const std::weak_ptr<QXIPLayer> weakLayer = layer;
    layer->obtainMaskPreviewAtRoi(
        parameters.roi, parameters.size,
        whileAlive(this, [weakLayer, completion = std::move(completion)](QXPreviewViewController* self,
                             std::shared_ptr<QXIPImage> mask, std::shared_ptr<QXIPImage> lowRes, QRectF region, QSizeF size) {
            const auto layer = weakLayer.lock();
            // The answer may come after another layer was chosen for editing; its mask would then
            // lie over the wrong picture.
            if (!layer || !self->m_workingProcessor || self->m_workingProcessor->editedLayer() != layer)
                return;
            // The view may have scrolled or zoomed since the request. An answer for another region
            // or size is thrown away, since it would be drawn in the wrong place.
            const QXUpdatePreviewRequestParameters now = self->obtainPreviewRequestParametersForScale(1.0);
            if (!now.matches(region, size))
                return;
            // Either picture may be missing, and a missing one leaves what is shown in its place.
            if (mask)
                self->imageView()->setMaskPreview(mask, QRectF());
            if (lowRes)
                self->imageView()->updateLowResMaskPreviewWithImage(lowRes, QRectF());
            // Reached only for an answer that still fits, even if it brought neither picture, so a
            // caller cannot count on being called back.
            if (completion)
                completion();
        }));
}

// ---- handlers

void QXPreviewViewController::overlayPixelsTypeDidChange(const QXNotification& notification)
{
    // A notification without the key reads as type 0.
    const quint64 type = notification.userInfo.value(QStringLiteral("QXOverlayPixelsTypeDidChangeToTypeKey")).toULongLong();
    for (const auto& copy : { m_notCroppedBackgroundProcessor, m_croppedBackgroundProcessor, m_lowResPreviewProcessor })
        if (copy)
            copy->setOverlayPixelsType(type);
    // The low-resolution picture is redone for every type, the full preview only when the type
    // goes back to 0.
    updateLowResPreview();
    if (type == 0)
        updatePreview();
}

void QXPreviewViewController::brushSettingsStateDidChange(const QXNotification&)
{
    const auto state = appState();
    // Asked of toMode(), so the input mode is already right while the brush mode is still being
    // entered.
    if (!state || state->toMode() != QXModeBrush)
        return;
    imageView()->setMode(state->brushSettings().drawState() == 2 ? QXImageViewModeNormal : QXImageViewModeDraw);
}

void QXPreviewViewController::layerMaskDidChange(const QXNotification&)
{
    if (!modeFor(currentMode()).usesMaskBrushController() || !m_workingProcessor)
        return;
    // The mask may have been replaced by another object, so a brush controller is made on the one
    // the layer holds now.
    if (const auto layer = m_workingProcessor->editedLayer())
        if (const auto mask = layer->mask())
            mask->createBrushController();
}

void QXPreviewViewController::editedLayerDidChange(const QXNotification&)
{
    const auto state = appState();
    const auto edited = m_workingProcessor ? m_workingProcessor->editedLayer() : nullptr;
    const QXCanvasMode& mode = modeFor(currentMode());
    // The hint goes by the mode being entered, while the brush controller and the steps after it
    // go by the current one.
    if (edited && state && modeFor(state->toMode()).followsEditedMask())
        updateEditedMask();
    if (edited && mode.usesMaskBrushController())
        if (const auto mask = edited->mask())
            mask->createBrushController();
    // A mode that cannot work without an edited layer is left for Hand.
    if (!edited && state && mode.leavesWhenEditedLayerGoes())
        state->transitStartWithRelease(QXModeHand);
    if (mode.keepsMaskPreviewDuringHistory()) {
        const auto document = m_document.lock();
        const auto history = document ? document->historyManager() : nullptr;
        // While a history level is being applied such a mode keeps the mask it shows, and no
        // refresh is asked for.
        if (history && history->applyingHistoryLevel())
            return;
    }
    imageView()->setMaskPreview(nullptr, QRectF());
    shouldUpdateMaskPreview();
}

void QXPreviewViewController::maskVisibilityDidChange(const QXNotification&)
{
    // Set before the refresh, which reads the flag back from the view to choose between asking for
    // a mask and clearing it. Without a processor the mask counts as hidden.
    imageView()->setShowMask(m_workingProcessor && m_workingProcessor->showMask());
    shouldUpdateMaskPreview();
}

void QXPreviewViewController::orientationDidChange(const QXNotification&)
{
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (!processor)
        return;
    // The image turned under the controls. The sun's origin is kept in the image's stored
    // orientation: placed again through the new orientation, it stays on the same image point.
    // The mask controls and the focus area keep theirs over the shown image: they are turned
    // with it first, then laid out over the turned image.
    const quint64 from = imageView()->orientation(), to = processor->orientation();
    if (auto* gradient = gradientControlView())
        qxcontrolturn::turnGradientControl(*gradient, from, to);
    if (auto* radial = radialControlView())
        qxcontrolturn::turnRadialControl(*radial, from, to);
    if (m_focusBlurController)
        m_focusBlurController->turnFocusArea(from, to);
    // The turning above needs the old orientation, so the view takes the new one only now; set
    // earlier, from and to would be equal and the controls would not follow the picture. The
    // layout below needs the new one.
    imageView()->setOrientation(to);
    layoutToolOverlays();
    configureSunLightRaysControlView();
    if (m_focusBlurController)
        m_focusBlurController->updateRadialGradientViewFrame();
}

void QXPreviewViewController::imageProcessorMiddleBracketDataUpdated(const QXNotification&)
{
    if (m_workingProcessor && m_workingProcessor->activeLayer())
        setComparePreviewImage(m_workingProcessor->originalCroppedImageForCompare());
}

void QXPreviewViewController::frameDidChangeNotification()
{
    setComparePreviewImage(nullptr);
}

void QXPreviewViewController::invalidateCursor(const QXNotification&)
{
    if (m_imageView)
        m_imageView->setCursor(m_imageView->cursorForCurrentState());
}

void QXPreviewViewController::cropDescParamDidChange(const QXNotification&)
{
    // This is the way from the settings to the view; imageViewDidModifyCropDescription is the way
    // back.
    if (const auto state = appState())
        imageView()->setCropDescription(state->cropModeSettings().cropDescription());
}

void QXPreviewViewController::updateEditedMask()
{
    // The gradient and radial controls lay themselves out when they exist; the hint shows in
    // every case.
    beginDrawController()->show();
    // Raised after showing, so that the hint lies above the other overlays in the same parent.
    beginDrawController()->raise();
}

void QXPreviewViewController::startListenLayerDidChangeSublayersNotification()
{
    // The old observers go first, so a repeated call does not stack them, and without an active
    // layer none remain.
    m_sublayersObservers.clear();
    const auto document = m_document.lock();
    const auto processor = document ? document->imageProcessor() : nullptr;
    const auto active = processor ? processor->activeIPLayer() : nullptr;
    if (!active)
        return;
    // Bound to the layer that is active now; when another becomes active this has to be called
    // again to follow it.
    m_sublayersObservers.emplace_back(kQXLayerDidChangeSublayersNotification, static_cast<const QXIPLayer*>(active.get()),
                                      whileAlive(this, [](QXPreviewViewController* self, const QXNotification& notification) {
                                          self->layerNotification(notification);
                                      }));
}

void QXPreviewViewController::stopListenLayerDidChangeSublayersNotification()
{
    m_sublayersObservers.clear();
}

void QXPreviewViewController::layerNotification(const QXNotification& notification)
{
    // Only a removal matters here; a notification without the key counts as some other change.
    if (!notification.userInfo.value(kQXRemoveLayerKey).toBool())
        return;
    if (const auto state = appState())
        state->transitStartWithRelease(state->modeService().navigationMode());
}

QSizeF QXPreviewViewController::lockedTransformSize(QSizeF size, double ratio, bool locked, const QVariantMap& info)
{
    double w = size.width(), h = size.height();
    if (info.contains(QStringLiteral("width"))) {
        w = info.value(QStringLiteral("width")).toDouble();
        // The ratio is width over height: a width of 300 at ratio 1.5 gives a height of 200. A
        // ratio of zero or less turns the lock off, which also avoids dividing by zero.
        if (locked && ratio > 0) {
            h = std::round(w / ratio);
            // A width of 1 at ratio 4 rounds the height 0.25 down to 0; the size becomes 4 by 1
            // instead, which keeps the ratio with no empty side.
            if (h == 0) {
                w = ratio;
                h = 1;
            }
        }
    }
    // Handled second, so when both sides are given under the lock the height wins: width 300 and
    // height 100 at ratio 1.5 end as 150 by 100. Unlocked, each side is taken as given.
    if (info.contains(QStringLiteral("height"))) {
        h = info.value(QStringLiteral("height")).toDouble();
        if (locked && ratio > 0) {
            w = std::round(h * ratio);
            // The mirrored case: a height of 1 at ratio 0.25 rounds the width to 0, and the size
            // becomes 1 by 4.
            if (w == 0) {
                w = 1;
                h = 1 / ratio;
            }
        }
    }
    return { w, h };
}
