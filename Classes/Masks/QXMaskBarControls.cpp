/*
 * Two helpers behind the mask bars' buttons, each doing nothing when its document or app state is
 * null.
 */
#include "Classes/Masks/QXMaskBarControls.h"

#include "Classes/Masks/QXBrushToolSelectionController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"

namespace qxmaskbar {

void showMaskToolMenu(std::shared_ptr<QXBrushToolSelectionController>& menu,
    const std::shared_ptr<QXMainModelProtocol>& document, QWidget* sender)
{
    if (!document)
        return;
    // Filled in through the caller's pointer, which keeps the menu alive after this call.
    if (!menu)
        menu = QXBrushToolSelectionController::selectionControllerWithMainModel(document);
    menu->show(sender);
}

void toggleShowMask(const std::shared_ptr<QXAppStateService>& state)
{
    if (state)
        state->brushSettings().setShowMask(!state->brushSettings().showMask());
}

} // namespace qxmaskbar
