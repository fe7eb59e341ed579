#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuSettings.h"

// The application's named looks for super menus and popovers; each call
// answers a new object the caller may change freely.
struct QXSuperMenuSettingsApplicationStyle {
    static QXSuperMenuSettings applicationStyle();
    static QXSuperMenuSettings applicationToolBarStyle();
    static QXSuperMenuSettings applicationToolBarStyleWithArrowUp();
    static QXSuperMenuSettings popoverWithApplicationStyleSettings();
    static QXSuperMenuSettings popoverWithPresetsStyleSettings();
    static QXSuperMenuSettings popoverWithHistoryStyleSettings();
    static QXSuperMenuSettings popoverWithDarkStyleSettings();

    // Spelled as the rest of the application knows them.
    static QColor popoverBackbroundColor();
    static QColor presetPopoverBackbroundColor();
};
