#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItemSettings.h"

// The application's looks for super-menu items; each call answers a new object.
struct QXSuperMenuItemSettingsApplicationStyle {
    static QXSuperMenuItemSettings applicationStyle();
    static QXSuperMenuItemSettings applicationToolBarStyle();
};
