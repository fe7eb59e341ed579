/*
 * Holds three small modes that mostly set the image view's mode on entry and undo their canvas
 * state on leaving. The vignette and the pipette start the sublayer listener in preEnter and must
 * stop it in preEscape. The pipette also replaces the shared lens controller on each entry that
 * has an app state, with the canvas as its delegate.
 */
#include "Classes/Canvas/Modes/Tools/QXFilterToolCanvasModes.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Canvas/Tools/QXPipetLensControllerProtocol.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

// ---- vignette

void QXVignetteCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold>)
{
    imageView()->setMode(QXImageViewModeVignette);
    forceZoomFit();
    canvas().startListenLayerDidChangeSublayersNotification();
}

void QXVignetteCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    canvas().stopListenLayerDidChangeSublayersNotification();
}

// ---- pipette

void QXPipetteCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold>)
{
    const auto state = appState();
    if (!state)
        return;
    // The current mode is stored before the switch below; read afterwards, it would be the pipette
    // mode itself.
    if (const auto pipet = state->pipetSettings())
        pipet->setImageViewLastMode(imageView()->mode());
    imageView()->setMode(QXImageViewModePipette);
    // A reference, so the assignment below replaces the controller that pipetLens holds and that
    // followRegion later reads. The old lens is hidden first, since after the assignment it can no
    // longer be reached from here.
    auto& lens = pipetLens();
    if (lens)
        lens->hideLens();
    lens = QXInjectorService::shared().makeInstanceByProtocol<QXPipetLensControllerProtocol>(document());
    if (lens)
        lens->setDelegate(&canvas());
    canvas().startListenLayerDidChangeSublayersNotification();
}

void QXPipetteCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    canvas().stopListenLayerDidChangeSublayersNotification();
}

void QXPipetteCanvasMode::followRegion(quint64)
{
    if (const auto& lens = pipetLens())
        lens->showLens();
}

// ---- lens correction and transform filters

void QXLensFilterCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold>)
{
    imageView()->setMode(QXImageViewModeNormal);
    // No layer stays the edited one in this mode; preEscape does not set one again.
    if (const auto processor = canvas().workingProcessor())
        processor->setEditedLayer(nullptr);
}

void QXLensFilterCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    canvas().hideGridView();
}
