/*
 * Each accessor takes a fresh strong hold on the document, asks it for one service and lets go on
 * return, so a caller has to test the answer on every call.
 */
#include "Classes/Commands/QXMainModelContent.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

std::shared_ptr<QXAppStateService> QXMainModelContent::appState() const
{
    const auto model = mainModel();
    return model ? model->appState() : nullptr;
}

std::shared_ptr<QXRavxProcessor> QXMainModelContent::processor() const
{
    const auto model = mainModel();
    return model ? model->imageProcessor() : nullptr;
}

std::shared_ptr<QXHistoryManagerProtocol> QXMainModelContent::historyManager() const
{
    const auto model = mainModel();
    return model ? model->historyManager() : nullptr;
}

std::shared_ptr<QXIPLayer> QXMainModelContent::activeLayer() const
{
    const auto current = processor();
    // The cast gives null both for no active layer and for one that is not a QXIPLayer.
    return current ? std::dynamic_pointer_cast<QXIPLayer>(current->activeLayer()) : nullptr;
}

quint64 QXMainModelContent::currentMode() const
{
    const auto state = appState();
    // Without an app state the mode reads as unknown, so mode comparisons need no null check.
    return state ? state->currentMode() : quint64(QXModeUnknown);
}
