/*
 * Turns strokes on the canvas into updates of the dodge and burn settings, which own the layer
 * being painted. preEnter makes that layer the edited one, prepares it and puts the image view
 * into draw mode; preEscape clears the edited layer and the canvas's radial and gradient modes.
 * Between the two, drawStroke forwards the points and registers the history. The sublayer listener
 * started on entry has to be stopped on leaving.
 */
#include "Classes/Canvas/Modes/Tools/QXDodgeBurnCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

namespace {

// Gives the history title for the brush state held by the settings; a state outside 0 to 2 yields
// a null string.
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

void QXDodgeBurnCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold>)
{
    const auto state = appState();
    const auto model = document();
    if (!state || !model)
        return;
    state->setFilterCatalogVisible(false);
    const auto dodgeBurn = state->dodgeBurnSettings();
    if (const auto processor = canvas().workingProcessor())
        processor->setEditedLayer(dodgeBurn ? dodgeBurn->dodgeBurnLayer() : nullptr);
    // prepareDodgeLayer may change the document, so it runs in this block to keep entering the
    // tool from adding an undo step.
    if (dodgeBurn)
        model->runBlockWithoutHistoryRegistration([&] { dodgeBurn->prepareDodgeLayer(); });
    canvas().brushSettingsStateDidChange({});
    imageView()->setMode(QXImageViewModeDraw);
    canvas().startListenLayerDidChangeSublayersNotification();
}

void QXDodgeBurnCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    if (const auto processor = canvas().workingProcessor())
        processor->setEditedLayer(nullptr);
    canvas().resetRadialMode();
    canvas().resetModeGradient();
    canvas().stopListenLayerDidChangeSublayersNotification();
}

// Gives 0 when there is no app state or no dodge and burn settings.
double QXDodgeBurnCanvasMode::brushRadius() const
{
    const auto state = appState();
    const auto settings = state ? state->dodgeBurnSettings() : nullptr;
    return settings ? settings->brushRadius() : 0;
}

bool QXDodgeBurnCanvasMode::drawStroke(const QPointF& point, double scale, qint64 drawingState)
{
    const auto state = appState();
    const auto dodgeBurn = state ? state->dodgeBurnSettings() : nullptr;
    const auto model = document();
    const auto processor = canvas().workingProcessor();
    // Still answers true when a piece is missing, the same result as for a drawn stroke.
    if (!dodgeBurn || !model || !processor)
        return true;
    // Only a call with drawingState 0 registers a step, and it does so before the layer is
    // updated. One call with 0 followed by five with other values therefore makes a single history
    // entry.
    if (drawingState == 0)
        if (const auto history = model->historyManager())
            history->registerHistoryWithActionName(dodgeBurnStepName(dodgeBurn->state()));
    canvas().setUpdateLowResRequestID({});
    // The pressure is not the tool's.
    dodgeBurn->updateWithValues(
        { drawingState, point, scale, processor->canvasSize(), canvas().isLowResPreview() });
    return true;
}
