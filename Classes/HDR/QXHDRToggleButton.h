#pragma once

#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <functional>

namespace qxhdr {

// A button used as a check box: each click flips its pushed state, then `toggled` runs.
QXButton* makeToggleButton(QWidget* parent, const QString& title, std::function<void()> toggled);

} // namespace qxhdr
