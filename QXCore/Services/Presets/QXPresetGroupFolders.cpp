/*
 * Ties group identifiers to folders on disk, looking them up on each call and keeping no state of
 * its own. The shipped entries and the container's folders are listed separately, and
 * locateGroup() searches the shipped ones first. A user group goes by the name its folder yields,
 * so listing and lookup both depend on groupNameFromPlistWithFolderPath().
 */
#include "QXCore/Services/Presets/QXPresetGroupFolders.h"

#include "Frameworks/QXClasses/QXFileManagerAdditions.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"

#include <QDir>
#include <QFileInfo>

QString QXPresetGroupFolders::basicPath()
{
    return qxfile::containerDirectory() + QLatin1Char('/') + kPresetsFolderName;
}

QString QXPresetGroupFolders::userFolder()
{
    return qxfile::findOrCreateDirectory(basicPath() + QLatin1Char('/') + kUserGroupIdentifier);
}

QString QXPresetGroupFolders::groupNameFromPlistWithFolderPath(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // The user's folder is known by its own name and needs no plist. A path ending in a slash has
    // an empty file name and goes on to the plist instead.
    if (QFileInfo(folder).fileName() == kUserGroupIdentifier)
        return kUserGroupIdentifier;
    const auto info = QXPropertyList::readFile(folder + QLatin1Char('/') + kPresetsInfoFileName);
    if (!info || info->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant name = info->toMap().value(kGroupNameKey);
    // Checked by type because toString() would turn a number into a name: 5 would become "5".
    return name.typeId() == QMetaType::QString ? name.toString() : QString();
}

QList<std::pair<QString, QString>> QXPresetGroupFolders::validUserGroupFolders()
{
    QList<std::pair<QString, QString>> folders;
    for (const QString& entry : filesSortedByModDateFromDir(basicPath())) {
        if (!QFileInfo(entry).isDir())
            continue;
        const QString name = groupNameFromPlistWithFolderPath(entry);
        if (!name.isEmpty())
            folders.append({ entry, name });
    }
    return folders;
}

QList<QVariantMap> QXPresetGroupFolders::bundleGroupEntries()
{
    QList<QVariantMap> entries;
    const QString infoPath = QXBundle::appBundle().pathForResource(kBundleGroupInfoName, QStringLiteral("plist"));
    const auto info = infoPath.isEmpty() ? std::nullopt : QXPropertyList::readFile(infoPath);
    if (!info)
        return entries;
    for (const QVariant& entry : info->toList())
        if (entry.typeId() == QMetaType::QVariantMap)
            entries.append(entry.toMap());
    return entries;
}

QString QXPresetGroupFolders::bundleEntryFolder(const QVariantMap& entry)
{
    const QString path = entry.value(kPathKey).toString();
    // An empty path counts as relative too; without the first test an entry that gives no "Path"
    // would get the whole resource folder instead of an empty one.
    if (!path.isEmpty() && QDir::isRelativePath(path))
        return QXBundle::appBundle().resourcePath() + QLatin1Char('/') + path;
    return path;
}

std::optional<QXPresetGroupFolders::Location> QXPresetGroupFolders::locateGroup(const QString& identifier)
{
    for (const QVariantMap& entry : bundleGroupEntries())
        if (entry.value(kIdentifierKey).toString() == identifier)
            return Location { entry, bundleEntryFolder(entry), {} };
    // Matched on the group name: a folder "Film" whose plist says "Analog" is found as "Analog",
    // not as "Film".
    for (const auto& [folder, name] : validUserGroupFolders()) {
        if (name != identifier)
            continue;
        if (name == kUserGroupIdentifier)
            userFolder();
        return Location { {}, folder, name };
    }
    return std::nullopt;
}

bool QXPresetGroupFolders::isInContainers(const QString& folder)
{
    return !folder.isEmpty() && qxfile::isInsideFolder(folder, basicPath());
}
