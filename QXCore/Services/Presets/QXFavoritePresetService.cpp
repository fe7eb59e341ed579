/*
 * Keeps the favourite marks in one property list that is read for every question and written back
 * whole for every change. Queries and edits both go through favoriteItems(), which first gives the
 * older marks in the shared defaults one chance per process to move into the file. An edit is a
 * read, a change of one entry and a write, with no lock held between them.
 */
#include "QXCore/Services/Presets/QXFavoritePresetService.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <mutex>

QString QXFavoritePresetService::favoritesPlistPath()
{
    // Without a folder the path is empty, which readItems() takes as no marks and
    // saveFavoriteItems() as a failure.
    const QString folder = qxfile::findOrCreateDirectory(qxfile::containerDirectory() + QLatin1Char('/')
                                                         + kFavoritesFolderName);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kFavoritesFileName;
}

namespace {

// The migration reads through this and not through favoriteItems(), which would enter the same
// once_flag from inside its own call.
QVariantMap readItems()
{
    const QString path = QXFavoritePresetService::favoritesPlistPath();
    const auto content = path.isEmpty() ? std::nullopt : QXPropertyList::readFile(path);
    return content && content->typeId() == QMetaType::QVariantMap ? content->toMap() : QVariantMap();
}

} // namespace

void QXFavoritePresetService::migrateFavoritesFromDefaults(QXUserDefaults& defaults)
{
    const QVariantMap legacy = defaults.value(kLegacyFavoritesKey).toMap();
    if (legacy.isEmpty())
        return;
    // Marks already in the file (set by the other program sharing the
    // container) win over the older ones.
    QVariantMap merged = legacy;
    const QVariantMap current = readItems();
    // Legacy {A: true, B: true} and file {A: false} give {A: false, B: true}: a mark cleared later
    // stays cleared because clearing stores false.
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        merged.insert(it.key(), it.value());
    // After a failed write the old key stays, so the next process can try again.
    if (!saveFavoriteItems(merged))
        return;
    defaults.remove(kLegacyFavoritesKey);
    defaults.synchronize();
}

QVariantMap QXFavoritePresetService::favoriteItems()
{
    static std::once_flag migrated;
    std::call_once(migrated, [] { migrateFavoritesFromDefaults(QXPresetService::presetsSharedDefaults()); });
    return readItems();
}

bool QXFavoritePresetService::saveFavoriteItems(const QVariantMap& items)
{
    const QString path = favoritesPlistPath();
    QXError error;
    if (path.isEmpty() || !QXPropertyList::writeFile(path, items, QXPropertyList::Format::Xml, &error)) {
        QXLOG(QStringLiteral("![NSDictionary writeToFile:%1 atomically:YES] %2").arg(path, error.localizedDescription()));
        return false;
    }
    return true;
}

bool QXFavoritePresetService::setFavorite(bool favorite, const QString& presetUUID)
{
    if (presetUUID.isEmpty())
        return false;
    QVariantMap items = favoriteItems();
    items.insert(presetUUID, favorite);
    return saveFavoriteItems(items);
}

bool QXFavoritePresetService::isFavoritePresetWithUUID(const QString& presetUUID)
{
    return !presetUUID.isEmpty() && favoriteItems().value(presetUUID).toBool();
}
