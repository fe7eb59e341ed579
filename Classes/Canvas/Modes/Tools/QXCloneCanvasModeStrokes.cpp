// The clone overlay's strokes, which go to the processor, and the apply, which adds the painted
// result as a new layer above the active one.
#include "Classes/Canvas/Modes/Tools/QXCloneCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXCloneAndStampViewProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const QString kProcessingTitleKey = QStringLiteral("Processing...");
const QString kCloneApplyActionName = QStringLiteral("Clone And Stamp: Apply");
const QString kCloneLayerNameKey = QStringLiteral("Clone & Stamp");

} // namespace

void QXCloneCanvasMode::didApply()
{
    // The clone panel holds the change-check step while it asks for the apply and gives its hold
    // back right after; the canvas holds the step itself until the new layer is in.
    std::shared_ptr<QXTransitHold> hold = takeHold("cloneAndStampDidApply:", __LINE__);
    if (!m_processor || !m_processor->enoughChangesForApply())
        return; // released at once
    QWidget* progressWindow = canvasWidget()->window();
    QXProgress::beginProgressForWindow(
        progressWindow, QXSLocalization::localizedStringForKey(kProcessingTitleKey));
    // However the answer comes, the progress ends and the hold goes back.
    m_processor->createResultingLayerWithCompletion(
        [canvas = QPointer<QXPreviewViewController>(&canvas()), hold,
            progressWindow = QPointer<QWidget>(progressWindow)](std::shared_ptr<QXIPLayer> layer) {
            // The canvas may be destroyed while the layer is being made. The guarded pointer is
            // then null and no layer is added, but the code below still ends the progress and
            // releases the hold.
            const auto model = canvas ? canvas->document() : nullptr;
            const auto processor = canvas ? canvas->workingProcessor() : nullptr;
            if (layer && model && processor) {
                model->setAlternateHistoryManager(nullptr);
                // Registered before addLayer(), while the stack still lacks the new layer, and
                // after the alternate history manager has been taken off the model.
                if (const auto history = model->historyManager())
                    history->registerHistoryWithActionName(kCloneApplyActionName);
                // Worked out while the previously active layer is still active; setActiveLayer()
                // below moves on to the new one.
                const quint64 index = QXPreviewViewController::insertIndexAboveLayer(
                    *processor, std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()));
                processor->addLayer(layer, index);
                layer->setName(QXSLocalization::localizedStringForKey(kCloneLayerNameKey));
                if (const auto crop = processor->cropDescription(); crop && !crop->isIdentity())
                    layer->setTextureScaleMode(1, true, false);
                processor->setActiveLayer(layer);
            }
            if (progressWindow)
                QXProgress::endProgressForWindow(progressWindow);
            // Released here rather than left to the closure's destruction, which depends on how
            // long the processor keeps its callback.
            if (hold)
                hold->release();
        });
}

// ---- strokes on the overlay

void QXCloneCanvasMode::viewChooseClonePoint(QXCloneAndStampViewProtocol&, const QPointF& point)
{
    // The hint asks for a source, so choosing one ends it, even if no processor is there to take
    // the point.
    hideBeginDrawHint();
    if (m_processor)
        m_processor->setClonePoint(viewPointToCroppedImage(point));
}

void QXCloneCanvasMode::viewChooseStampPoint(
    QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    // The stamp point has to be known before the stroke begins below. One press thus runs through
    // three steps: set the point, begin the stroke, paint at the same place.
    if (m_processor)
        m_processor->setStampPoint(viewPointToCroppedImage(point));
    viewBeginDrawAtPoint(view, point, pressure);
}

void QXCloneCanvasMode::viewBeginDrawAtPoint(
    QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    if (m_processor)
        m_processor->beginStroke();
    // Paints at the starting point straight away, so a press without any movement still leaves a
    // mark.
    viewDrawToPoint(view, point, pressure);
}

void QXCloneCanvasMode::viewDrawToPoint(
    QXCloneAndStampViewProtocol& view, const QPointF& point, double pressure)
{
    const auto state = appState();
    if (!state || !m_processor)
        return;
    const auto& settings = state->cloneAndStampSettings();
    const QSizeF size = m_processor->canvasSize();
    const double shorter = std::min(size.width(), size.height());
    // Changes of 0.01 or less are treated as noise. With 0.50 stored, 0.505 is ignored and 0.52 is
    // taken. The comparison is with the stored value, not the previous event, so a slow drift
    // still gets through once it adds up.
    if (std::abs(pressure - canvas().lastPressure()) > 0.01)
        canvas().setLastPressure(pressure);
    const double lastPressure = canvas().lastPressure();
    float opacity = float(settings.opacity());
    // Pressure scales the set opacity and does not replace it: an opacity of 0.8 at pressure 0.5
    // paints with 0.4.
    if (settings.penAdjustOpacity())
        opacity = float(lastPressure * settings.opacity());
    const QPointF cropped = viewPointToCroppedImage(point);
    // Each axis is divided by its own side, so on a 4000 by 3000 canvas the point (1000, 1500)
    // becomes (0.25, 0.5).
    const QPointF relative(cropped.x() / size.width(), cropped.y() / size.height());
    // The radius is a fraction of the shorter side, with the display scale divided out so that a
    // brush of the same size on screen covers more image when zoomed out. A radius of 30 on a
    // shorter side of 3000 at scale 0.5 gives 0.02, or 60 image pixels; pen pressure 0.5 would
    // make it 0.01.
    double radius = view.brushRadius() / shorter / imageView()->croppedImageScale();
    if (settings.penAdjustRadius())
        radius *= lastPressure;
    // A zero radius is still sent: the processor decides what it paints.
    m_processor->updateAtRelativePoint(relative, radius, opacity, view.softness());
}

void QXCloneCanvasMode::viewEndDrawAtPoint(QXCloneAndStampViewProtocol&, const QPointF&)
{
    if (m_processor)
        m_processor->endStroke();
}

void QXCloneCanvasMode::viewMoveToPoint(QXCloneAndStampViewProtocol& view, const QPointF& point)
{
    const auto state = appState();
    // There is nothing to preview before a clone point exists (mode 0). While Option is down the
    // preview stays off, in line with viewOptionFlagDidChange().
    if (!state || !m_processor || (view.mode() != 1 && view.mode() != 2) || view.isOptionPressed())
        return;
    const QSizeF size = m_processor->canvasSize();
    const double shorter = std::min(size.width(), size.height());
    const QPointF cropped = viewPointToCroppedImage(point);
    const QPointF relative(cropped.x() / size.width(), cropped.y() / size.height());
    const double radius = view.brushRadius() / shorter / imageView()->croppedImageScale();
    // Point and radius use the same fractions as a stroke, but pen pressure is left out: the
    // preview shows the brush at its set size and opacity.
    m_processor->previewAtRelativePoint(
        relative, radius, state->cloneAndStampSettings().opacity(), view.softness());
}

void QXCloneCanvasMode::viewOptionFlagDidChange(QXCloneAndStampViewProtocol& view, bool pressed)
{
    if (pressed) {
        if (m_processor)
            m_processor->cancelPreview();
        return;
    }
    // Releasing the key need not come with a mouse move, so the cancelled preview is asked for
    // again at the current position.
    viewMoveToPoint(view, view.currentPosition());
}

void QXCloneCanvasMode::viewSmartZoom(QXCloneAndStampViewProtocol& view, QInputEvent*)
{
    // Only this mode's own overlay may zoom the canvas; a call on behalf of another view is
    // ignored.
    if (&view == m_view.get())
        imageView()->smartZoom();
}

void QXCloneCanvasMode::viewDidHideBrushCursor(QXCloneAndStampViewProtocol&)
{
    // The preview belongs to the brush cursor and would otherwise stay on the picture after the
    // cursor has gone. Finished strokes are not touched by this call.
    if (m_processor)
        m_processor->cancelPreview();
}
