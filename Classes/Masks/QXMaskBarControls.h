#pragma once

#include <QString>

#include <memory>

class QHBoxLayout;
class QWidget;
class QXAppStateService;
class QXBrushToolSelectionController;
class QXButton;
class QXMainModelProtocol;

// The controls the mask tools' option bars share, so the three bars look alike.
namespace qxmaskbar {

constexpr int kBarHeight = 44;

// A text button of the bar; `toggle` buttons show their pushed state.
QXButton* textButton(QWidget* parent, const QString& title, int minimumWidth = 0);
// The bar's background and height, and its row of controls.
QHBoxLayout* styleBar(QWidget* bar);
// The mask tool menu for the document's edited layer, made on first use, shown at `sender`.
void showMaskToolMenu(std::shared_ptr<QXBrushToolSelectionController>& menu,
    const std::shared_ptr<QXMainModelProtocol>& document, QWidget* sender);
// Show Mask flips the brush settings' overlay switch.
void toggleShowMask(const std::shared_ptr<QXAppStateService>& state);

} // namespace qxmaskbar
