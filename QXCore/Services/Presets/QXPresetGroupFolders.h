#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

// Where preset groups live on disk: the container's "Presets" folder with the user's "Custom"
// folder and installed packs, and the shipped groups listed in the application's resources.
// Presets find their folder here, and the group store builds its groups over it, so a preset
// never asks the group store.
class QXPresetGroupFolders {
public:
    static inline const QString kPresetsFolderName = QStringLiteral("Presets");
    static inline const QString kUserGroupIdentifier = QStringLiteral("Custom");
    static inline const QString kPresetsInfoFileName = QStringLiteral("PresetsInfo.plist");
    static inline const QString kGroupNameKey = QStringLiteral("GroupName");
    static inline const QString kBundleGroupInfoName = QStringLiteral("BundlePresetGroupInfo");
    static inline const QString kIdentifierKey = QStringLiteral("Identifier");
    static inline const QString kPathKey = QStringLiteral("Path");

    // Where one group was found: a shipped group's entry (its folder may be empty), or a user
    // folder with its group name (the entry then is empty).
    struct Location {
        QVariantMap bundleEntry;
        QString folder;
        QString name;
    };

    // The container's preset folder, and the user's "Custom" folder in it (made when missing).
    static QString basicPath();
    static QString userFolder();
    // "Custom" for the user's folder, else the "GroupName" of the folder's "PresetsInfo.plist";
    // empty when it names none.
    static QString groupNameFromPlistWithFolderPath(const QString& folder);
    // Every user-group folder with its group name, oldest folder first.
    static QList<std::pair<QString, QString>> validUserGroupFolders();
    // The entries of "BundlePresetGroupInfo", in order; none when it does not read.
    static QList<QVariantMap> bundleGroupEntries();
    // A shipped entry's folder: a relative "Path" is one of the application's resources.
    static QString bundleEntryFolder(const QVariantMap& entry);
    // Shipped groups win over user folders of the same identifier; of two user folders with
    // one group name the first in listing order is found.
    static std::optional<Location> locateGroup(const QString& identifier);
    static bool isInContainers(const QString& folder);
};
