#pragma once

#include <QAction>
#include <QMenu>

// Menu items carry a numeric tag (as the main menu's File item 200 and its anchor
// 208) in the action property "qxTag".
namespace qxmenu {

inline constexpr const char* kTagProperty = "qxTag";

inline qint64 tag(const QAction* item)
{
    return item ? item->property(kTagProperty).toLongLong() : 0;
}

inline void setTag(QAction* item, qint64 value)
{
    if (item)
        item->setProperty(kTagProperty, value);
}

inline int indexOfItemWithTag(const QMenu* menu, qint64 value)
{
    if (!menu)
        return -1;
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i)
        if (tag(items[i]) == value)
            return i;
    return -1;
}

inline QAction* itemWithTag(const QMenu* menu, qint64 value)
{
    const int index = indexOfItemWithTag(menu, value);
    return index < 0 ? nullptr : menu->actions()[index];
}

// A title as a menu item shows it: "&" is a mnemonic marker to a menu, so a title's own
// ampersands are doubled ("Clone & Stamp" stays "Clone & Stamp").
inline QString itemText(const QString& title)
{
    QString text = title;
    return text.replace(u'&', QStringLiteral("&&"));
}

// Inserts the item at `index` (appended past the end).
inline void insertItem(QMenu* menu, QAction* item, int index)
{
    const QList<QAction*> items = menu->actions();
    menu->insertAction(index >= 0 && index < items.size() ? items[index] : nullptr, item);
}

} // namespace qxmenu
