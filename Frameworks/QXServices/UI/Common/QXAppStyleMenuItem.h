#pragma once

#include "Frameworks/QXServices/UI/Common/QXSuperMenuItemSettingsApplicationStyle.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"

// A super-menu item in the application's look; nearly every item of the application's menus is one.
class QXAppStyleMenuItem : public QXSuperMenuItem {
public:
    QXAppStyleMenuItem(const QString& title = QString(), const QPixmap& image = QPixmap(), Action action = {})
        : QXSuperMenuItem(title, image, std::move(action))
    {
        setSettings(QXSuperMenuItemSettingsApplicationStyle::applicationStyle());
    }
};
