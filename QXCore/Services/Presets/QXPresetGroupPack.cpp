// Installation of preset packs, a part of QXPresetGroup.
#include "QXCore/Services/Presets/QXPresetGroup.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"
#include "QXCore/Helpers/QXZipArchiveHelper.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"

#include <QDir>
#include <QFileInfo>

namespace {

QXError packError(qint64 code, const QString& text)
{
    return QXError(QXPresetGroup::ErrorDomain, code, text);
}

// Joins the preset file to the pack's group under a new uuid. A plain preset
// keeps only resource values inside the pack's folder, a package's own values
// are package-relative already. False when the file is no preset dictionary.
bool adoptPreset(const QString& entryPath, const QString& folder, const QString& groupName)
{
    const bool isPackage = QFileInfo(entryPath).isDir();
    const QString file = isPackage ? QStringLiteral("%1/%2/%3.%4").arg(entryPath, QXPreset::kContentsFolderName,
                                                                      QXPreset::kPresetFileBaseName,
                                                                      QXPresetConstants::presetFileExtension())
                                   : entryPath;
    // Tested before the read, because the same path is written at the end: neither step may touch
    // a file outside the unpacked pack.
    if (!qxfile::isInsideFolder(file, folder))
        return false;
    const auto content = QXPropertyList::readFile(file);
    if (!content || content->typeId() != QMetaType::QVariantMap)
        return false;
    QVariantMap dictionary = content->toMap();
    dictionary.insert(QXPreset::kGroupIdentifierKey, groupName);
    // The uuid in the pack may already belong to a stored preset, and
    // QXPresetService::extractPresetWithUUID() returns the first match, so a shared uuid would
    // hide one of the two.
    dictionary.insert(QXPreset::kUuidKey, qxNewUUIDString());
    if (!isPackage && dictionary.contains(QXPreset::kCachedResourcesKey)) {
        QVariantMap kept;
        const QVariantMap cached = dictionary.value(QXPreset::kCachedResourcesKey).toMap();
        for (auto it = cached.cbegin(); it != cached.cend(); ++it)
            if (qxfile::isInsideFolder(it.value().toString(), folder))
                kept.insert(it.key(), it.value());
        dictionary.insert(QXPreset::kCachedResourcesKey, kept);
    }
    // A failed write counts as not adopted, and the caller then removes the entry.
    return QXPropertyList::writeFile(file, dictionary);
}

void removeEntry(const QFileInfo& entry)
{
    // isDir() follows links, so a link to a folder passes it. Without the second test
    // removeRecursively() would empty the link's target; this way the link alone is deleted.
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                             : QFile::remove(entry.absoluteFilePath());
    if (!removed)
        QXLOG(QStringLiteral("![NSFileManager removeItemAtPath:%1] failed").arg(entry.absoluteFilePath()));
}

} // namespace

QString QXPresetGroup::packFolderNameForPath(const QString& packPath)
{
    // From the local file name, never from a URL text: no percent escapes to undo.
    const QString fileName = QFileInfo(packPath).fileName();
    // Cut at the first point, not the last: "Film.v2.zip" gives "Film", and ".zip" gives an empty
    // name, which is refused below.
    const qsizetype point = fileName.indexOf(QLatin1Char('.'));
    const QString name = point < 0 ? fileName : fileName.left(point);
    // Case is ignored because on a file system that does the same, "custom" would be the user's
    // own folder.
    if (name.isEmpty() || name.compare(kUserGroupIdentifier, Qt::CaseInsensitive) == 0
        || !qxfile::isPlainFileName(name))
        return {};
    return name;
}

bool QXPresetGroup::installGroupFromPackURL(const QString& packPath, QXError* error)
{
    const QString name = packFolderNameForPath(packPath);
    if (name.isEmpty()) {
        QXError::assign(error, packError(BadPackName, QStringLiteral("%1 names no preset group").arg(packPath)));
        return false;
    }
    const QString root = qxfile::findOrCreateDirectory(basicPath());
    const QString destination = root + QLatin1Char('/') + name;
    // exists() follows links and is false for a dangling one, so a link in the way needs its own
    // test.
    if (root.isEmpty() || QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        QXError::assign(error, packError(PackFolderExists, QStringLiteral("%1 is already installed").arg(name)));
        return false;
    }

    // Unpacked into a hidden folder of the store (the listing skips it), so a
    // half-installed pack is never a group and the final move is one rename.
    const QString staging = QStringLiteral("%1/.%2.%3.installing").arg(root, name, qxNewUUIDString());
    // Failures from here on must leave through this, so that the staging folder goes away with
    // whatever was unpacked into it. It returns false, so its result can be returned directly.
    auto fail = [&](qint64 code, const QString& text) {
        QDir(staging).removeRecursively();
        QXError::assign(error, packError(code, text));
        return false;
    };
    if (!QXZipArchiveHelper::unzipFileAtPath(packPath, staging))
        return fail(UnpackFailed, QStringLiteral("%1 could not be unpacked").arg(packPath));

    const QString extension = QXPresetConstants::presetFileExtension();
    // Without Hidden and System the listing would omit dot files and dangling links, and they
    // would move into the group folder unnoticed.
    const QFileInfoList entries
        = QDir(staging).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A preset may be a file or a package folder, so only images and the plist have to be
        // plain files. Suffixes compare by case: a file "Cover.png" stays, while "Cover.PNG" and a
        // folder "Cover.png" go.
        const bool kept = !entry.isSymLink()
            && ((entry.isFile() && (entry.suffix() == kPngExtension || entry.fileName() == kPresetsInfoFileName))
                || entry.suffix() == extension);
        if (!kept)
            removeEntry(entry);
    }

    // The staging folder's own name is never "Custom", so the name can come only from the plist. A
    // pack naming "Custom" there is refused, since its presets would claim the user's own group.
    const QString groupName = groupNameFromPlistWithFolderPath(staging);
    if (groupName.isEmpty() || groupName == kUserGroupIdentifier)
        return fail(NoGroupName, QStringLiteral("%1 names no group of its own").arg(packPath));

    int presets = 0;
    // Listed anew, since `entries` still holds what was just removed.
    for (const QFileInfo& entry : QDir(staging).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.suffix() != extension)
            continue;
        if (adoptPreset(entry.absoluteFilePath(), staging, groupName))
            ++presets;
        else
            removeEntry(entry);
    }
    if (presets == 0)
        return fail(NoPresets, QStringLiteral("%1 holds no presets").arg(packPath));

    if (!QDir().rename(staging, destination))
        return fail(CannotInstall, QStringLiteral("%1 could not be moved into place").arg(destination));
    return true;
}
