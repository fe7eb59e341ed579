// Strokes of the image view's drawing mode: the edited layer's mask (brush, mode 1), the erase
// selection (mode 5, on the erase tool's processor) and dodge and burn (mode 1003), with the
// brush size, opacity and pen pressure each tool asks for, Shift-joined straight lines, and the
// live previews a stroke installs.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <cmath>

namespace {

QString dodgeBurnStepName(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Dodge & Burn: Brush Erase");
    case 1:
        return QStringLiteral("Dodge & Burn: Brush Lighten");
    case 2:
        return QStringLiteral("Dodge & Burn: Brush Darken");
    default:
        return {};
    }
}

} // namespace

std::shared_ptr<QXLayerMask> QXPreviewViewController::editedMask() const
{
    const auto layer = m_workingProcessor ? m_workingProcessor->editedLayer() : nullptr;
    return layer ? layer->mask() : nullptr;
}

void QXPreviewViewController::imageViewDidBeginDrawing(QXImageView&)
{
    if (m_lowResPreview)
        updatePreview();
    m_strokeInProgress = true;
    if (const auto mask = editedMask()) {
        const QXUpdatePreviewRequestParameters params = obtainPreviewRequestParametersForScale(1.0);
        mask->setRoi(params.roi);
        mask->setSize(params.size);
        installMaskPreviewCallbacks(*mask);
    }
    drawAtPoint({}, 1.0, 0, 0, false);
}

void QXPreviewViewController::installMaskPreviewCallbacks(QXLayerMask& mask)
{
    // The erase tool's processor shows its own preview.
    if (m_segmentMode != QXModeErase)
        mask.setUpdatePreviewCallback(whileAlive(this, [](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image,
                                                           QRectF roi, QSizeF size, QRectF changed) {
            if (!self->obtainPreviewRequestParametersForScale(1.0).matches(roi, size))
                return;
            self->showRenderedPicture(image, roi, size, changed);
            if (changed.isNull())
                self->m_lowResPreview = false;
            if (self->previewShown)
                self->previewShown(false);
        }));
    if (imageView()->isShowMask() && currentMode() != QXModeDodgeBurn) {
        mask.setUpdateMaskPreviewCallback(whileAlive(this, [](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image,
                                                               QRectF roi, QSizeF size, QRectF changed) {
            if (self->obtainPreviewRequestParametersForScale(1.0).matches(roi, size))
                self->imageView()->setMaskPreview(image, changed);
        }));
        mask.setUpdateLowResMaskPreviewCallback(whileAlive(this, [](QXPreviewViewController* self, std::shared_ptr<QXIPImage> image,
                                                                     QRectF, QSizeF, QRectF rect) {
            self->imageView()->updateLowResMaskPreviewWithImage(image, rect);
        }));
    } else {
        mask.setUpdateMaskPreviewCallback({});
        mask.setUpdateLowResMaskPreviewCallback({});
    }
}

void QXPreviewViewController::imageViewDidDrawAtRelatedPoint(QXImageView& view, const QPointF& point, double pressure,
                                                             bool pressureSensitiveStroke)
{
    drawAtPoint(point, view.croppedImageScale(), pressure, 1, pressureSensitiveStroke);
}

void QXPreviewViewController::imageViewDidEndDrawing(QXImageView&)
{
    m_strokeInProgress = false;
    if (const auto mask = editedMask()) {
        mask->setUpdatePreviewCallback({});
        mask->setUpdateMaskPreviewCallback({});
    }
    drawAtPoint({}, 1.0, 0, 2, false);
}

void QXPreviewViewController::makeMaskForStrokeIfMissing(bool eraser)
{
    const auto layer = m_workingProcessor ? m_workingProcessor->editedLayer() : nullptr;
    const auto document = m_document.lock();
    // The erase tool makes its own layer's mask.
    if (!layer || layer->hasMask() || !document || m_segmentMode == QXModeErase)
        return;
    // Without a mask the layer's edit shows everywhere. Drawing starts from an empty mask (the
    // edit only where painted), erasing from a full one (everywhere but there). The step is
    // registered before the mask is made, so the stroke and the new mask undo together (the
    // stroke's own registration in this pass joins it).
    if (const auto history = document->historyManager())
        history->registerHistoryWithActionName(QXLayerMask::kBrushStrokeActionFormat.arg(layer->name()));
    layer->createMaskAndFillWith(eraser ? 1.0 : 0.0, true);
    // The stroke's pictures redraw only where it paints: the new mask's change everywhere else
    // is rendered now, or it would show only on the release.
    updatePreview();
}

void QXPreviewViewController::drawAtPoint(const QPointF& point, double scale, double pressure, qint64 drawingState, bool)
{
    const auto state = appState();
    const auto document = m_document.lock();
    if (!state || !document || !m_workingProcessor)
        return;
    if (currentMode() == QXModeDodgeBurn) {
        const auto dodgeBurn = state->dodgeBurnSettings();
        if (!dodgeBurn)
            return;
        if (drawingState == 0)
            if (const auto history = document->historyManager())
                history->registerHistoryWithActionName(dodgeBurnStepName(dodgeBurn->state()));
        m_updateLowResRequestID.clear();
        // The pressure is not the tool's.
        dodgeBurn->updateWithValues({ drawingState, point, scale, m_workingProcessor->canvasSize(), m_lowResPreview });
        return;
    }

    m_updateLowResRequestID.clear();
    const auto mask = editedMask();
    if (!mask)
        return;
    const auto& brush = state->brushSettings();
    bool eraser = brush.isEraseBrush();
    double radius = brush.brushRadius(), softness = brush.softness(), opacity = brush.opacity();
    bool adjustOpacity = brush.penAdjustOpacity(), adjustRadius = brush.penAdjustRadius();
    if (m_segmentMode == QXModeErase) {
        // Erasing paints a selection: full strength, hard edge, no pen.
        const auto& erase = state->eraseSettings();
        eraser = erase.isEraseBrush();
        radius = erase.brushRadius();
        opacity = 100;
        softness = 0;
        pressure = 0;
        adjustOpacity = adjustRadius = false;
    }

    switch (drawingState) {
    case 0:
        m_shiftStrokeRegistered = false;
        // With Shift the new stroke continues the last one: its first point joins the last
        // stroke's end with a straight segment.
        if (mask->strokeInProgress() && mask->eraseMode() == eraser && m_shiftPressed)
            return;
        if (mask->strokeInProgress())
            mask->endStroke();
        makeMaskForStrokeIfMissing(eraser);
        mask->setEraseMode(eraser);
        mask->beginStrokeUpdatePreview(m_lowResPreview);
        return;
    case 1: {
        if (mask->eraseMode() != eraser) {
            // The eraser was toggled during the stroke.
            mask->endStroke();
            mask->setEraseMode(eraser);
            mask->beginStrokeUpdatePreview(m_lowResPreview);
        }
        const QSizeF canvas = m_workingProcessor->canvasSize();
        const float shorter = std::isnan(canvas.width()) ? float(canvas.height())
                                                         : std::min(float(canvas.width()), float(canvas.height()));
        if (std::abs(pressure - m_lastPressure) > 0.01)
            m_lastPressure = pressure;
        float relativeRadius = float(radius / shorter / scale);
        const float strokeOpacity = adjustOpacity ? float(m_lastPressure * opacity) : float(opacity);
        if (adjustRadius)
            relativeRadius = float(m_lastPressure * relativeRadius);
        if (relativeRadius == 0)
            return;
        // A Shift-joined stroke is one step of its own (one per stroke, not one per point).
        if (m_shiftPressed && !m_shiftStrokeRegistered) {
            m_shiftStrokeRegistered = true;
            if (const auto history = document->historyManager())
                history->registerHistoryWithActionName(
                    QXLayerMask::kBrushStrokeActionFormat.arg(m_workingProcessor->editedLayer()->name()));
        }
        mask->updateAtRelativePoint(point, relativeRadius, strokeOpacity, softness);
        return;
    }
    case 2:
        mask->applyFeatherAndDensity();
        return;
    default:
        return;
    }
}
