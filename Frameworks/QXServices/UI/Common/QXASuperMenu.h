#pragma once

#include "Frameworks/QXServices/UI/Common/QXSuperMenuSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"

// The application-style menu shown in a popover anchored to the control that opens it. Where
// the editor lives inside another program's view (the editing extension's road), the menu shows
// in a system popover, its rows over its own background colour, and watches no mouse moves.
class QXASuperMenu : public QXSuperMenu {
public:
    QXASuperMenu() { setSettings(QXSuperMenuSettingsApplicationStyle::applicationStyle()); }

protected:
    QXSuperPopoverController* popoverControllerForSender(QWidget* sender, QWidget* content) override;
};
