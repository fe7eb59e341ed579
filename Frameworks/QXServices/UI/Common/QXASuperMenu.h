#pragma once

#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"

// The application-style menu shown in a popover anchored to the control that opens it.
class QXASuperMenu : public QXSuperMenu {
public:
    QXASuperMenu() { setSettings(QXSuperMenuSettingsApplicationStyle::applicationStyle()); }
};
