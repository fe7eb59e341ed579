#pragma once

#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"

#include <memory>

class QXSuperMenu;

// An item of the layer menus: the name of the action it stands for (what validation tells
// items apart by) and, for "Blend", "Image Mapping" and "Mask", the menu it opens. The
// standard form (type 0) keeps the plain item look.
class QXLayerMenuItem : public QXAppStyleMenuItem {
public:
    QXLayerMenuItem(const QString& title, const QString& actionName, bool standardForm)
        : QXAppStyleMenuItem(title)
        , m_actionName(actionName)
    {
        if (standardForm)
            setSettings(QXSuperMenuItemSettings {});
    }

    QString actionName() const { return m_actionName; }
    std::shared_ptr<QXSuperMenu> submenu() const { return m_submenu; }
    void setSubmenu(std::shared_ptr<QXSuperMenu> menu) { m_submenu = std::move(menu); }

private:
    QString m_actionName;
    std::shared_ptr<QXSuperMenu> m_submenu;
};
