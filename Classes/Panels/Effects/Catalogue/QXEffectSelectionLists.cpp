// The catalogue's list files and its search: the class operations of QXEffectSelectionController.
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <mutex>

namespace {
// The recents as read once per process (per container: tests use their own).
struct RecentsCache {
    // Held through the file read or write as well as the cache update, so two threads cannot leave
    // the file and the cached list out of step.
    std::mutex lock;
    // The file that items belongs to; when the container changes, the paths differ and the list is
    // read again.
    QString path;
    QVariantList items;
    bool loaded = false;
};
RecentsCache& recentsCache()
{
    static RecentsCache cache;
    return cache;
}

// Outside data: only dictionaries holding "Identifier" and "Name" as strings are kept, as those two.
QVariantList readListFile(const QString& path)
{
    const auto read = QXPropertyList::readFile(path);
    QVariantList entries;
    // A missing or unreadable file and a root that is not a list all end up as an empty list, so
    // callers cannot tell them from a list with no entries.
    if (!read || read->typeId() != QMetaType::QVariantList)
        return entries;
    for (const QVariant& value : read->toList()) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = value.toMap();
        const QVariant identifier = entry.value(QXEffectSelectionController::kIdentifierKey);
        const QVariant name = entry.value(QXEffectSelectionController::kNameKey);
        // The stored type is compared because toString() would quietly turn a number into text and
        // let the entry through.
        if (identifier.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString)
            continue;
        entries.append(QVariantMap { { QXEffectSelectionController::kIdentifierKey, identifier },
            { QXEffectSelectionController::kNameKey, name } });
    }
    return entries;
}

// The entry's text serves as the localization key; a missing or empty value comes back empty
// without a lookup.
QString localized(const QVariantMap& entry, const QString& key)
{
    const QString text = entry.value(key).toString();
    return text.isEmpty() ? text : QXSLocalization::localizedStringForKey(text);
}

bool entryContains(const QVariantMap& entry, const QString& text)
{
    // Matching runs on the localized text, so a search follows what the user reads and not the
    // stored keys.
    return localized(entry, QXEffectSelectionController::kNameKey).contains(text, Qt::CaseInsensitive)
        || localized(entry, QXEffectSelectionController::kInfoDescriptionKey).contains(text, Qt::CaseInsensitive);
}
} // namespace

QString QXEffectSelectionController::plistPathForName(const QString& name)
{
    // The name is used for both folder and file, as in Favorites/Favorites.plist.
    const QString folder = QStringLiteral("%1/%2").arg(qxfile::containerDirectory(), name);
    // mkpath also succeeds when the folder already exists. A failure is only logged and the path
    // is still returned, leaving the later read or write to report it.
    if (!QDir().mkpath(folder))
        QXLOG(kCreateFolderFailedFormat.arg(folder, QStringLiteral("cannot create folder")));
    return QStringLiteral("%1/%2.plist").arg(folder, name);
}

QVariantList QXEffectSelectionController::getFavoriteItems()
{
    return readListFile(plistPathForName(kFavoritesName));
}

QVariantList QXEffectSelectionController::getRecentItems()
{
    const QString path = plistPathForName(kRecentsName);
    RecentsCache& cache = recentsCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.loaded || cache.path != path) {
        cache.items = readListFile(path);
        cache.path = path;
        cache.loaded = true;
    }
    // The copy is made before the guard releases the lock, and later cache changes do not reach
    // it.
    return cache.items;
}

bool QXEffectSelectionController::setRecentItems(const QVariantList& items)
{
    const QString path = plistPathForName(kRecentsName);
    RecentsCache& cache = recentsCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    QXError error;
    // The write comes before the cache update, so after a failure getRecentItems still returns the
    // previous list.
    if (!QXPropertyList::writeFile(path, items, QXPropertyList::Format::Xml, &error)) {
        QXLOG(kWriteFailedFormat.arg(QStringLiteral("%1 recents").arg(items.size()), path));
        return false;
    }
    cache.items = items;
    cache.path = path;
    cache.loaded = true;
    return true;
}

bool QXEffectSelectionController::setFavoriteItems(const QVariantList& items)
{
    const QString path = plistPathForName(kFavoritesName);
    if (!QXPropertyList::writeFile(path, items)) {
        QStringList names;
        for (const QVariant& item : items)
            names << item.toMap().value(kIdentifierKey).toString();
        QXLOG(kWriteFailedFormat.arg(QStringLiteral("(%1)").arg(names.join(QStringLiteral(", "))), path));
        return false;
    }
    m_favorites = items;
    return true;
}

QString QXEffectSelectionController::categoryNameForId(quint64 category)
{
    switch (category) {
    case All: return QStringLiteral("All");
    case Favorites: return QStringLiteral("Favorites");
    case Recent: return QStringLiteral("Recent");
    case Essential: return QStringLiteral("Essential");
    case IssueFixers: return QStringLiteral("Issue Fixers");
    case Creative: return QStringLiteral("Creative");
    case Professional: return QStringLiteral("Professional");
    case Utility: return QStringLiteral("Utility");
    case Zevrane2019: return QStringLiteral("Zevrane 2019");
    case Develop: return QStringLiteral("Develop");
    // Separator lands here too, since it has no title of its own: the id is logged and a null
    // string returned.
    default:
        QXLOG(kNoCategoryNameFormat.arg(category));
        return QString();
    }
}

QVariantList QXEffectSelectionController::filteredArrayUsingSearchString(const QVariantList& list, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return list;
    // "  soft   light " gives the words "soft" and "light" and the phrase "soft light".
    const QStringList words = trimmed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString phrase = words.join(QLatin1Char(' '));
    QVariantList result;
    QVariantList rest;
    // Each entry goes to exactly one of the two lists, so the word pass below cannot add a phrase
    // match twice.
    for (const QVariant& value : list)
        (entryContains(value.toMap(), phrase) ? result : rest).append(value);
    for (const QVariant& value : rest) {
        const QVariantMap entry = value.toMap();
        // Each word may match in either field, so "soft light" finds an entry with "soft" in its
        // name and "light" in its description. With a single word this adds nothing, as the phrase
        // was that word.
        if (std::all_of(words.begin(), words.end(), [&](const QString& word) { return entryContains(entry, word); }))
            result.append(value);
    }
    return result;
}

int QXEffectSelectionController::tooltipTop(int panelHeight, int rowTop, int rowHeight, int tooltipHeight)
{
    // Centred on the row; never past the panel's bottom.
    int top = int(std::lround(rowTop + (rowHeight - tooltipHeight) * 0.5));
    // With a panel of 400, a row of 40 at 350 and a tooltip of 100, centring gives 320; only 80
    // remain below that, so the top moves up to 300.
    if (tooltipHeight > panelHeight - top)
        top = panelHeight - tooltipHeight;
    return top;
}
