#pragma once

#include <QString>

class QWidget;
class QXButton;

// The controls the mask tools' option bars share, so the three bars look alike.
namespace qxmaskbar {

constexpr int kBarHeight = 44;

// A text button of the bar; `toggle` buttons show their pushed state.
QXButton* textButton(QWidget* parent, const QString& title, int minimumWidth = 0);
// The bar's background and margins.
void styleBar(QWidget* bar);

} // namespace qxmaskbar
