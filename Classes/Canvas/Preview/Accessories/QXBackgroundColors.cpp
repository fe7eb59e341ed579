/*
 * Turns a bundled property list into colour items and keeps the user's choice as an index into
 * them in the user defaults. The list is parsed on first use and then shared by the lookups. A
 * saved index is written as given and checked against the list only when it is read back.
 */
#include "Classes/Canvas/Preview/Accessories/QXBackgroundColors.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"

namespace {

// A missing or unreadable file gives an empty list. Entries that are not dictionaries are skipped,
// so indexes count only the entries kept.
QList<QXColorSelectionMenuItem> readColorItems()
{
    QList<QXColorSelectionMenuItem> items;
    const QString path = QXBundle::appBundle().pathForResource(QXBackgroundColors::kResourceName, QStringLiteral("plist"));
    if (path.isEmpty())
        return items;
    const std::optional<QVariant> list = QXPropertyList::readFile(path);
    if (!list)
        return items;
    for (const QVariant& entry : list->toList())
        if (entry.canConvert<QVariantMap>())
            items.append(QXColorSelectionMenuItem(entry.toMap()));
    return items;
}

// Returned by reference so that the reload can replace the cached list in place.
QList<QXColorSelectionMenuItem>& cachedItems()
{
    static QList<QXColorSelectionMenuItem> items = readColorItems();
    return items;
}

} // namespace

const QList<QXColorSelectionMenuItem>& QXBackgroundColors::colorItems()
{
    return cachedItems();
}

void QXBackgroundColors::reloadColorItemsForTesting()
{
    cachedItems() = readColorItems();
}

std::optional<QXColorSelectionMenuItem> QXBackgroundColors::itemAtIndex(qint64 index)
{
    const auto& items = colorItems();
    if (index < 0 || index >= items.size())
        return std::nullopt;
    return items.at(index);
}

qint64 QXBackgroundColors::validIndex(qint64 index)
{
    // With an empty list this still gives 0, which names no colour, so itemAtIndex checks the
    // range again.
    return index >= 0 && index < colorItems().size() ? index : 0;
}

qint64 QXBackgroundColors::savedSelectedColorIndex()
{
    const QVariant stored = QXUserDefaults::standard().value(kQXSavedBackgroundColorIndexKey);
    bool ok = false;
    const qint64 index = stored.toLongLong(&ok);
    // A stored index beyond the list (an older, longer list) falls back to the first colour.
    return ok ? validIndex(index) : 0;
}

std::optional<QColor> QXBackgroundColors::savedSelectedColor()
{
    const auto item = itemAtIndex(savedSelectedColorIndex());
    return item ? item->color() : std::nullopt;
}

void QXBackgroundColors::saveSelectedColorIndex(qint64 index)
{
    QXUserDefaults::standard().setValue(kQXSavedBackgroundColorIndexKey, index);
    QXUserDefaults::standard().synchronize();
}
