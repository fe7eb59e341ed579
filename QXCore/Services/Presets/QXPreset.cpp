/*
 * Turns preset dictionaries into objects and back, and stores them as a plain property list or as
 * a package folder with its own copies of the resources. Loading goes from presetWithPath()
 * through presetDictionaryFromPath() to the constructor; saving goes from save() through
 * serialize() to one of the two writers. The place on disk is not stored but worked out by path()
 * from the group and the identifier, so changing either one moves where the next save lands.
 * Resource values are absolute paths in memory and relative to "Contents" inside a package, and
 * both loading and saveAsBundle() convert between the two.
 */
#include "QXCore/Services/Presets/QXPreset.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "Platform/QXUUID.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetGroupFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

QXError fileError(const QString& text)
{
    return QXError(qxfile::ErrorDomain, qxfile::CannotWrite, text);
}

QString presetFileName()
{
    return QStringLiteral("%1.%2").arg(QXPreset::kPresetFileBaseName, QXPresetConstants::presetFileExtension());
}

// A JPEG of at most kThumbnailSize on its longer side; false when the file is no image.
bool writeThumbnail(const QString& imagePath, const QString& thumbnailPath)
{
    // Empty data means no picture could be made from the file, so nothing is written and the
    // caller records no thumbnail.
    const QByteArray jpeg = QXImageUtils::thumbnailJPEGDataFromImageAtPath(imagePath, QXPreset::kThumbnailSize);
    return !jpeg.isEmpty() && qxfile::atomicWrite(thumbnailPath, jpeg);
}

QString newStagingPath(const QString& folder, const QString& fileName, const char* what)
{
    // For "Warm.zvp" and "saving" this gives ".Warm.zvp.<uuid>.saving". The uuid keeps two saves
    // apart, and the leading point and the other extension keep the entry out of the group's
    // listing.
    return QStringLiteral("%1/.%2.%3.%4").arg(folder, fileName, qxNewUUIDString(), QLatin1String(what));
}

} // namespace

QXPreset::QXPreset(const QVariantMap& dictionary)
    : m_amount(1.0f)
{
    // A missing identifier stays a null string, which serialize() leaves out.
    m_identifier = dictionary.contains(kIdentifierKey) ? dictionary.value(kIdentifierKey).toString() : QString();
    // A uuid made here lives only in memory until the preset is saved; loading the same dictionary
    // again makes another one.
    m_uuid = dictionary.contains(kUuidKey) ? dictionary.value(kUuidKey).toString() : qxNewUUIDString();
    m_displayName = dictionary.value(kDisplayNameKey).toString();
    m_groupIdentifier = dictionary.contains(kGroupIdentifierKey) ? dictionary.value(kGroupIdentifierKey).toString()
                                                                  : kDefaultGroupIdentifier;
    // Only the low eight bits are kept, as the stored field is one byte.
    m_priority = static_cast<quint8>(dictionary.value(kPriorityKey).toULongLong() & 0xFF);
    m_layersInfo.insert(kCachedResourcesKey, dictionary.value(kCachedResourcesKey));
    m_layersInfo.insert(kAdjustmentLayersKey, dictionary.value(kAdjustmentLayersKey));
    // An absent key must leave no entry behind, not even an invalid one: save() picks the package
    // form by the presence of "CachedResources", whatever its value.
    if (!dictionary.contains(kCachedResourcesKey))
        m_layersInfo.remove(kCachedResourcesKey);
    if (!dictionary.contains(kAdjustmentLayersKey))
        m_layersInfo.remove(kAdjustmentLayersKey);
}

std::shared_ptr<QXPreset> QXPreset::presetWithPath(const QString& path)
{
    const auto dictionary = presetDictionaryFromPath(path);
    if (!dictionary)
        return nullptr;
    auto preset = std::make_shared<QXPreset>(*dictionary);
    // The name on disk wins over the identifier stored in the file, so a preset renamed outside
    // the program is still found under its present name.
    preset->setIdentifier(QFileInfo(path).fileName());
    return preset;
}

// Tries the file as a property list first and as Base64 text of one second. Both ways must end in
// a dictionary; a list or a single value counts as unreadable.
std::optional<QVariantMap> QXPreset::presetDictionaryFromPath(const QString& path)
{
    const QFileInfo info(path);
    const bool isPackage = info.isDir();
    const QString contents = path + QLatin1Char('/') + kContentsFolderName;
    const QString file = isPackage ? contents + QLatin1Char('/') + presetFileName() : path;

    std::optional<QVariant> content = QXPropertyList::readFile(file);
    if (!content || content->typeId() != QMetaType::QVariantMap) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Strict: line breaks or any other character outside the alphabet refuse the text.
        const auto decoded = QByteArray::fromBase64Encoding(source.readAll(), QByteArray::AbortOnBase64DecodingErrors);
        // An empty file decodes without error to no bytes, so the result is tested for emptiness
        // as well.
        if (!decoded || decoded.decoded.isEmpty())
            return std::nullopt;
        content = QXPropertyList::read(decoded.decoded);
        if (!content || content->typeId() != QMetaType::QVariantMap)
            return std::nullopt;
    }
    QVariantMap dictionary = content->toMap();
    if (isPackage && dictionary.contains(kCachedResourcesKey)) {
        // Package values are package-relative; anything that would resolve
        // outside the package's resources is dropped rather than followed.
        const QString resources = contents + QLatin1Char('/') + kResourcesFolderName;
        QVariantMap resolved;
        const QVariantMap stored = dictionary.value(kCachedResourcesKey).toMap();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            // Stored "/resources/a.png" becomes "<path>/Contents/resources/a.png". Cleaning the
            // path before the test matters: "/resources/../../x" turns into "<path>/x", which is
            // outside the resources and is dropped.
            const QString joined = QDir::cleanPath(contents + QLatin1Char('/') + it.value().toString());
            if (it.value().typeId() == QMetaType::QString && joined != QDir::cleanPath(resources)
                && qxfile::isInsideFolder(joined, resources))
                resolved.insert(it.key(), joined);
        }
        // The key is put back even when no value was kept, so the preset is still saved as a
        // package.
        dictionary.insert(kCachedResourcesKey, resolved);
    }
    return dictionary;
}

bool QXPreset::removePresetAtPath(const QString& path, QXError* error)
{
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link be removed too.
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
        QXError::assign(error, QXError(ErrorDomain, NothingToDelete, kNothingToDeleteText));
        return false;
    }
    // A link to a folder is removed as a link. Removing it recursively would empty the folder it
    // points to.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        QXError::assign(error, fileError(QStringLiteral("Could not remove %1").arg(path)));
    return removed;
}

QString QXPreset::name() const
{
    if (!m_displayName.isEmpty())
        return m_displayName;
    // Only the last extension goes, and a leading point does not start one: "Warm.v2.zvp" gives
    // "Warm.v2", while ".zvp" stays whole.
    const qsizetype point = m_identifier.lastIndexOf(QLatin1Char('.'));
    return point > 0 ? m_identifier.left(point) : m_identifier;
}

QVariantMap QXPreset::serialize() const
{
    // The layers go in first so that the identity values written after them win over entries of
    // the same key. The amount and the favourite mark are not written; the mark is kept by uuid in
    // the favourites list.
    QVariantMap dictionary = m_layersInfo;
    if (!m_identifier.isNull())
        dictionary.insert(kIdentifierKey, m_identifier);
    if (!m_uuid.isNull())
        dictionary.insert(kUuidKey, m_uuid);
    if (!m_groupIdentifier.isNull())
        dictionary.insert(kGroupIdentifierKey, m_groupIdentifier);
    dictionary.insert(kPriorityKey, qint64(m_priority));
    if (!m_displayName.isEmpty())
        dictionary.insert(kDisplayNameKey, m_displayName);
    return dictionary;
}

QString QXPreset::path() const
{
    // The identifier may come from a foreign file; it names one entry of the
    // group folder or nothing.
    if (!qxfile::isPlainFileName(m_identifier))
        return {};
    // The group is looked up on every call, so the answer follows the group's present folder and
    // can change between two calls.
    const auto group = QXPresetGroupFolders::locateGroup(m_groupIdentifier);
    if (!group || group->folder.isEmpty())
        return {};
    const QString joined = group->folder + QLatin1Char('/') + m_identifier;
    return qxfile::isInsideFolder(joined, group->folder) ? joined : QString();
}

// Equal uuids, compared without case, are enough; otherwise the identifiers decide. These are
// decomposed first, so that an accented letter stored as one character matches the same letter
// stored as base plus accent, since file systems may return either form.
bool QXPreset::isEqualTo(const QXPreset& other) const
{
    if (m_uuid.toLower() == other.m_uuid.toLower())
        return true;
    return m_identifier.normalized(QString::NormalizationForm_D).toLower()
        == other.m_identifier.normalized(QString::NormalizationForm_D).toLower();
}

bool QXPreset::isAssociatedWithName(const QString& name) const
{
    return this->name().compare(name, Qt::CaseInsensitive) == 0;
}

bool QXPreset::isInContainersGroup() const
{
    const auto group = QXPresetGroupFolders::locateGroup(m_groupIdentifier);
    return group && QXPresetGroupFolders::isInContainers(group->folder);
}

void QXPreset::generateNewUUID()
{
    m_uuid = qxNewUUIDString();
}

QString QXPreset::identifierForName(const QString& name)
{
    return QStringLiteral("%1.%2").arg(qxfile::plainFileNameFrom(name), QXPresetConstants::presetFileExtension());
}

void QXPreset::updateIdentifierWithName(const QString& name)
{
    m_identifier = identifierForName(name);
    // The display name is cleared when the typed name is already a plain file name; an earlier one
    // left in place would hide the new identifier in name().
    m_displayName = qxfile::plainFileNameFrom(name) == name ? QString() : name;
}

bool QXPreset::save(QXError* error)
{
    return m_layersInfo.contains(kCachedResourcesKey) ? saveAsBundle(error) : saveAsFile(error);
}

bool QXPreset::saveAsFile(QXError* error)
{
    const QString target = path();
    if (target.isEmpty()) {
        QXError::assign(error, QXError(ErrorDomain, NoPlace, kNoPlaceText));
        return false;
    }
    return saveAsFileAtPath(target, error);
}

bool QXPreset::saveAsFileAtPath(const QString& path, QXError* error)
{
    const QVariantMap dictionary = serialize();
    if (dictionary.isEmpty()) {
        QXError::assign(error, QXError(ErrorDomain, SerializationFailed, kSerializationFailedText));
        return false;
    }
    return QXPropertyList::writeFile(path, dictionary, QXPropertyList::Format::Xml, error);
}

// Writes the plain form into the caller's folder without asking for the group's. Files named under
// "CachedResources" are not copied along.
bool QXPreset::saveAtFolder(const QString& folder, QXError* error)
{
    if (!qxfile::isPlainFileName(m_identifier)) {
        QXError::assign(error, QXError(ErrorDomain, NoPlace, kNoPlaceText));
        return false;
    }
    return saveAsFileAtPath(folder + QLatin1Char('/') + m_identifier, error);
}

// Builds a complete package in a staging folder, swaps it with the one at path(), then points the
// resources in memory at the new copies. Until the swap, each failure removes the staging folder
// and leaves the old package where it was.
bool QXPreset::saveAsBundle(QXError* error)
{
    QVariantMap dictionary = serialize();
    if (dictionary.isEmpty()) {
        QXError::assign(error, QXError(ErrorDomain, SerializationFailed, kSerializationFailedText));
        return false;
    }
    const QString target = path();
    if (target.isEmpty()) {
        QXError::assign(error, QXError(ErrorDomain, NoPlace, kNoPlaceText));
        return false;
    }
    // mkdir() below creates one level only, so the group folder has to exist already.
    const QString groupFolder = QFileInfo(target).absolutePath();
    if (!QFileInfo(groupFolder).isDir()) {
        QXError::assign(error, fileError(QStringLiteral("The folder %1 does not exist").arg(groupFolder)));
        return false;
    }

    // Built beside the old package: its resources stay readable while they are
    // copied, and the old package is replaced only by a whole new one.
    const QString staging = newStagingPath(groupFolder, m_identifier, "saving");
    const QString contents = staging + QLatin1Char('/') + kContentsFolderName;
    const QString resources = contents + QLatin1Char('/') + kResourcesFolderName;
    // Shared exit for failures after staging has begun: it removes what was built, reports the
    // error and gives the false to return.
    auto fail = [&](const QXError& failure) {
        QDir(staging).removeRecursively();
        QXError::assign(error, failure);
        return false;
    };
    if (!QDir().mkdir(staging) || !QDir().mkdir(contents))
        return fail(fileError(QStringLiteral("Could not create the package folder %1").arg(staging)));

    const QXBundle& bundle = QXBundle::appBundle();
    const QString infoTemplate = bundle.pathForResource(QStringLiteral("Info"), QStringLiteral("plist"),
                                                        kPresetBundleInfoFolder);
    // The template is optional: without a readable one the package gets no Info.plist and the save
    // goes on. PkgInfo below is required, and its absence ends the save.
    if (const auto info = infoTemplate.isEmpty() ? std::nullopt : QXPropertyList::readFile(infoTemplate);
        info && info->typeId() == QMetaType::QVariantMap) {
        QVariantMap infoDictionary = info->toMap();
        const QVariantMap application = QXPresetConstants::applicationInfoDictionary();
        // The application's own version values replace those of the template; a key the
        // application lacks keeps the template's value.
        for (const QString& key : { kShortVersionKey, kVersionKey })
            if (application.contains(key))
                infoDictionary.insert(key, application.value(key));
        QXPropertyList::writeFile(contents + QLatin1Char('/') + kInfoPlistName, infoDictionary);
    }
    const QString pkgInfo = bundle.pathForResource(kPkgInfoName, {}, kDocumentBundleInfoFolder);
    if (pkgInfo.isEmpty() || !QFile::copy(pkgInfo, contents + QLatin1Char('/') + kPkgInfoName))
        return fail(fileError(QStringLiteral("Could not copy %1").arg(kPkgInfoName)));
    if (!QDir().mkdir(resources))
        return fail(fileError(QStringLiteral("Could not create %1").arg(resources)));

    // Resource key to path relative to "Contents", only for files that really reached the package.
    // This map replaces the absolute paths in the written dictionary.
    QVariantMap packaged;
    QMap<QString, QString> copiedFrom; // file name in the package → its source
    const QVariantMap cached = dictionary.value(kCachedResourcesKey).toMap();
    for (auto it = cached.cbegin(); it != cached.cend(); ++it) {
        const QString source = it.value().toString();
        // A loaded package lists its thumbnails among its resources. Copying them like the rest
        // would make thumbnails of thumbnails, such as "a_tumb_tumb.jpeg" from "a_tumb.jpeg".
        if (source.endsWith(kThumbnailFileSuffix))
            continue; // made again below
        const QFileInfo sourceInfo(source);
        const QString fileName = sourceInfo.fileName();
        // An entry whose file is gone is left out of the new package and of its dictionary; the
        // save does not fail over it.
        if (!sourceInfo.isFile() || !qxfile::isPlainFileName(fileName))
            continue;
        const QString copy = resources + QLatin1Char('/') + fileName;
        // Keys "a" and "b" that both name /x/t.png share one copy and both get an entry. If "b"
        // names /y/t.png instead, "a" comes first in key order and keeps the name. Canonical paths
        // are compared so that two routes to one file count as the same.
        if (copiedFrom.contains(fileName)) {
            if (copiedFrom.value(fileName) != sourceInfo.canonicalFilePath())
                continue; // another file of the same name is already there
        } else if (!QFile::copy(source, copy)) {
            continue;
        }
        copiedFrom.insert(fileName, sourceInfo.canonicalFilePath());
        const QString prefix = QLatin1Char('/') + kResourcesFolderName + QLatin1Char('/');
        // For key "mask" and file "t.png" the entries are "mask" with "/resources/t.png" and
        // "mask_tumb" with "/resources/t_tumb.jpeg". A resource that is no image gets just the
        // first.
        packaged.insert(it.key(), prefix + fileName);
        const QString thumbnailName = QFileInfo(fileName).completeBaseName() + kThumbnailFileSuffix;
        if (writeThumbnail(copy, resources + QLatin1Char('/') + thumbnailName))
            packaged.insert(it.key() + kThumbnailSuffix, prefix + thumbnailName);
    }
    dictionary.insert(kCachedResourcesKey, packaged);
    // The writer has already filled in the error, so the staging folder is removed here directly;
    // fail() would replace that error with another.
    if (!QXPropertyList::writeFile(contents + QLatin1Char('/') + presetFileName(), dictionary,
                                   QXPropertyList::Format::Xml, error)) {
        QDir(staging).removeRecursively();
        return false;
    }

    const QFileInfo existing(target);
    // A link with a missing target still occupies the name and has to be moved aside as well.
    const bool hadOld = existing.exists() || existing.isSymLink();
    const QString aside = newStagingPath(groupFolder, m_identifier, "old");
    // A folder cannot be renamed onto a folder that has contents, so the old package steps aside
    // first and is deleted only once the new one is in place.
    if (hadOld && !QDir().rename(target, aside))
        return fail(fileError(QStringLiteral("Could not move %1 aside").arg(target)));
    if (!QDir().rename(staging, target)) {
        // Puts the old package back under its name before the staging folder is dropped.
        if (hadOld)
            QDir().rename(aside, target);
        return fail(fileError(QStringLiteral("Could not move the package to %1").arg(target)));
    }
    if (hadOld) {
        const QFileInfo asideInfo(aside);
        if (asideInfo.isDir() && !asideInfo.isSymLink())
            QDir(aside).removeRecursively();
        else
            QFile::remove(aside);
    }
    // The dictionary in memory follows the files now in the package.
    QVariantMap resolved;
    // The values start with a slash, so "/resources/t.png" becomes
    // "<target>/Contents/resources/t.png". The former paths may lead into the package just
    // deleted, and the next save copies from the paths kept here.
    for (auto it = packaged.cbegin(); it != packaged.cend(); ++it)
        resolved.insert(it.key(), target + QLatin1Char('/') + kContentsFolderName + it.value().toString());
    m_layersInfo.insert(kCachedResourcesKey, resolved);
    return true;
}

bool QXPreset::remove(QXError* error)
{
    const QString target = path();
    if (target.isEmpty()) {
        QXError::assign(error, QXError(ErrorDomain, NoPlace, kNoPlaceText));
        return false;
    }
    return removePresetAtPath(target, error);
}

// An empty new name leaves the identifier alone and only saves the preset again.
bool QXPreset::updateName(const QString& newName, QXError* error)
{
    // Taken before the identifier changes, because path() gives the new place from then on.
    const QString oldPath = path();
    const QString oldIdentifier = m_identifier;
    const QString oldDisplayName = m_displayName;
    const bool renaming = !newName.isEmpty();
    if (renaming) {
        updateIdentifierWithName(newName);
        const QString newPath = path();
        // An unchanged path is the preset's own file and not a clash, as when the new name differs
        // from the old one only in characters the file name cannot hold.
        const bool taken = !newPath.isEmpty() && newPath != oldPath && QFileInfo::exists(newPath);
        if (newPath.isEmpty() || taken) {
            // Both fields go back together; name() reads the display name first and the identifier
            // after it, so they must describe the same name.
            m_identifier = oldIdentifier;
            m_displayName = oldDisplayName;
            QXError::assign(error, taken ? QXError(ErrorDomain, NameTaken, kNameTakenText)
                                         : QXError(ErrorDomain, NoPlace, kNoPlaceText));
            return false;
        }
    }
    if (!save(error))
        return false;
    // When the path did not change, the save has already replaced the old file and removing it
    // would delete the preset. A failure here is returned as false although the new file is
    // already written.
    if (renaming && !oldPath.isEmpty() && oldPath != path())
        return removePresetAtPath(oldPath, error);
    return true;
}
