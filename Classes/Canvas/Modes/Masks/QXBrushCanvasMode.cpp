/*
 * Gets a layer ready for mask strokes on entry and closes the drawing on exit. Entry makes sure a
 * layer is being edited before it asks for a mask, so strokes have a target when the user arrived
 * with only an active layer. Radius and softness are read from the app state's brush settings at
 * the time of the call, so this class holds no copy that could go stale.
 */
#include "Classes/Canvas/Modes/Masks/QXBrushCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

void QXBrushCanvasMode::preEnter(quint64, std::unique_ptr<QXTransitHold>)
{
    const auto processor = canvas().workingProcessor();
    if (processor && !processor->editedLayer())
        processor->setEditedLayer(processor->activeIPLayer());
    if (const auto edited = processor ? processor->editedLayer() : nullptr)
        if (const auto mask = edited->mask())
            mask->createBrushController();
    canvas().brushSettingsStateDidChange({});
}

void QXBrushCanvasMode::preEscape(quint64, std::shared_ptr<QXTransitHold>)
{
    const auto model = document();
    const auto processor = model ? model->imageProcessor() : nullptr;
    const auto edited = processor ? processor->editedLayer() : nullptr;
    const auto mask = edited ? edited->mask() : nullptr;
    // The stroke state is read before finishDrawing below ends the drawing. A missing document,
    // layer or mask counts as cancelled.
    fireEvent(mask && mask->strokeInProgress() ? QXEditImageScreenAction::maskingBrushApplied()
                                               : QXEditImageScreenAction::maskingBrushCancelled());
    imageView()->setMode(QXImageViewModeNormal);
    if (const auto working = canvas().workingProcessor())
        working->finishDrawing();
}

double QXBrushCanvasMode::brushRadius() const
{
    const auto state = appState();
    // Without an app state the radius is 0, which draws no cursor ring.
    return state ? state->brushSettings().brushRadius() : 0;
}

double QXBrushCanvasMode::cursorSoftness() const
{
    const auto state = appState();
    return state ? state->brushSettings().softness() : 0;
}
