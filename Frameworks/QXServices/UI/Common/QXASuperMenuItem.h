#pragma once

#include "Frameworks/QXServices/UI/Menus/QXSuperMenuItem.h"

#include <memory>

// The application's super-menu item, the base of entries with a view or pictures of their own
// (denoise strengths, workspaces). A plain one is a plain super-menu item to the menu's code
// that compares item classes; subclasses stay their own class.
class QXASuperMenuItem : public QXSuperMenuItem {
public:
    using QXSuperMenuItem::QXSuperMenuItem;

    static std::shared_ptr<QXASuperMenuItem> separatorItem()
    {
        auto item = std::make_shared<QXASuperMenuItem>();
        item->markAsSeparator();
        return item;
    }

    std::type_index itemClass() const override
    {
        return typeid(*this) == typeid(QXASuperMenuItem) ? std::type_index(typeid(QXSuperMenuItem))
                                                         : std::type_index(typeid(*this));
    }
};
