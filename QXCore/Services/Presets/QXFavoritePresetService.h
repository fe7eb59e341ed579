#pragma once

#include <QString>
#include <QVariantMap>

class QXUserDefaults;

// Favourite marks of presets, by uuid, in "Favorites/FavoritePresets.plist" of
// the container: uuid → boolean. Clearing a mark stores NO. Read on every
// question and rewritten whole (atomically) on every change.
class QXFavoritePresetService {
public:
    static inline const QString kFavoritesFolderName = QStringLiteral("Favorites");
    static inline const QString kFavoritesFileName = QStringLiteral("FavoritePresets.plist");
    // The older home of the marks, in the defaults shared with the Photos extension.
    static inline const QString kLegacyFavoritesKey = QStringLiteral("QXPresetFavoriteKey");

    static bool setFavorite(bool favorite, const QString& presetUUID);
    static bool isFavoritePresetWithUUID(const QString& presetUUID);

    static QString favoritesPlistPath();
    // The marks; empty when the file does not read. The first call in a process
    // first moves the older marks in.
    static QVariantMap favoriteItems();
    static bool saveFavoriteItems(const QVariantMap& items);
    // Moves the older marks of `defaults` into the file, keeping the marks the
    // file already has; the key leaves the defaults only once the file is written.
    static void migrateFavoritesFromDefaults(QXUserDefaults& defaults);
};
