#pragma once

#include <memory>

class QWidget;
class QXAppStateService;
class QXBrushToolSelectionController;
class QXMainModelProtocol;

// What the brush and gradient mask bars' buttons share.
namespace qxmaskbar {

// The mask tool menu for the document's edited layer, made on first use, shown at `sender`.
void showMaskToolMenu(std::shared_ptr<QXBrushToolSelectionController>& menu,
    const std::shared_ptr<QXMainModelProtocol>& document, QWidget* sender);
// Show Mask flips the brush settings' overlay switch.
void toggleShowMask(const std::shared_ptr<QXAppStateService>& state);

} // namespace qxmaskbar
