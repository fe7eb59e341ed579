// Strokes of the image view's drawing mode on the edited layer's mask (brush, mode 1, and the
// erase selection, mode 5, on the erase tool's processor), with the brush size, opacity and pen
// pressure the current mode asks for, Shift-joined straight lines, and the live previews a stroke
// installs. A mode drawing its strokes itself (dodge and burn) takes them first.
#include "Classes/Canvas/Preview/QXPreviewViewController.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <cmath>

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
    if (!modeFor(m_segmentMode).drawsOwnPreview())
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
    if (imageView()->isShowMask() && modeFor(currentMode()).showsMaskPreviewWhileDrawing()) {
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
    if (!layer || layer->hasMask() || !document || modeFor(m_segmentMode).makesOwnMask())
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
    if (QXCanvasMode* object = m_modes[currentMode()];
        object && object->drawStroke(point, scale, drawingState))
        return;

    m_updateLowResRequestID.clear();
    const auto mask = editedMask();
    if (!mask)
        return;
    const auto& brush = state->brushSettings();
    const QXStrokeBrush stroke
        = modeFor(m_segmentMode)
              .strokeBrush()
              .value_or(
                  QXStrokeBrush { brush.isEraseBrush(), double(brush.brushRadius()), double(brush.softness()),
                      double(brush.opacity()), brush.penAdjustOpacity(), brush.penAdjustRadius(), true });
    const bool eraser = stroke.eraser;
    if (!stroke.usesPressure)
        pressure = 0;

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
        float relativeRadius = float(stroke.radius / shorter / scale);
        const float strokeOpacity
            = stroke.adjustOpacity ? float(m_lastPressure * stroke.opacity) : float(stroke.opacity);
        if (stroke.adjustRadius)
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
        mask->updateAtRelativePoint(point, relativeRadius, strokeOpacity, stroke.softness);
        return;
    }
    case 2:
        mask->applyFeatherAndDensity();
        return;
    default:
        return;
    }
}
