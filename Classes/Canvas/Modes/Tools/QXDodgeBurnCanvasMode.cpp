#include "Classes/Canvas/Modes/Tools/QXDodgeBurnCanvasMode.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Canvas/Preview/QXPreviewViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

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

double QXDodgeBurnCanvasMode::brushRadius() const
{
    const auto state = appState();
    const auto settings = state ? state->dodgeBurnSettings() : nullptr;
    return settings ? settings->brushRadius() : 0;
}
