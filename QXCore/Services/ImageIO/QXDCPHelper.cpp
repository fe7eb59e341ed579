/*
 * Finds camera profiles among the system's and the user's own, and keeps a default profile per
 * camera. System profiles are searched anew on each call, by canonical camera name and its
 * synonyms. User profiles are scanned once and held until reloadUserDCPs() drops the list, as
 * copyDcpAtPath() does after adding a file. Defaults live in a property list in the container
 * folder, with a bundled list standing in until that file exists. One mutex guards the folder
 * override and the held list, and disk work runs outside it.
 */
#include "QXCore/Services/ImageIO/QXDCPHelper.h"

#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex& stateMutex()
{
    // Not recursive: code that holds this lock must not call a method that takes it again, such as
    // reloadUserDCPs().
    static std::mutex mutex;
    return mutex;
}

QString& systemFolderOverride()
{
    static QString path;
    return path;
}

// None means not scanned yet, while an empty list is a finished scan that found nothing and is not
// repeated.
std::optional<QList<QXDCPInfo>>& heldUserDCPs()
{
    static std::optional<QList<QXDCPInfo>> list;
    return list;
}

QXDCPInfo entry(const QString& path, const QString& name)
{
    return { { QXDCPHelper::PathKey, path }, { QXDCPHelper::NameKey, name } };
}

bool isProfileFile(const QString& fileName)
{
    // Only the file's suffix is lowered, so "A.DCP" and "a.dcp" are treated alike as long as the
    // Extension constant itself is lower case.
    return QFileInfo(fileName).suffix().toLower() == QXDCPHelper::Extension;
}

// Names in the folder, in a stable order; none when it cannot be listed.
std::optional<QStringList> listFolder(const QString& path)
{
    const QDir dir(path);
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    // Folders are listed along with files because the per-camera folders are found through this
    // listing too. Sorting by name keeps the order of the results steady.
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

std::optional<QVariantMap> readDefaultsFile(const QString& path)
{
    const auto value = QXPropertyList::readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

QVariantMap readDefaults()
{
    QString path = QXDCPHelper::defaultDCPsPath();
    // The bundled list counts only while the user's file does not exist. A user file that exists
    // but cannot be read gives an empty map, not the bundled defaults.
    if (!QFileInfo::exists(path))
        path = QXBundle::appBundle().pathForResource(QStringLiteral("defaultDCPs"), QStringLiteral("plist"));
    if (path.isEmpty())
        return {};
    return readDefaultsFile(path).value_or(QVariantMap {});
}

// The user's choices must not vanish under a write: a file that cannot be read moves
// aside under a free name, for the user or support to recover. False when it cannot.
bool moveUnreadableDefaultsAside(const QString& path)
{
    // A missing file and a readable one both need no move, so they count as success.
    if (!QFileInfo::exists(path) || readDefaultsFile(path))
        return true;
    const QFileInfo info(path);
    QString aside = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".unreadable.") + info.suffix();
    // Looks for a free name so that an earlier rescued file is not overwritten: for "a.plist" it
    // tries "a.unreadable.plist", then "a.unreadable 2.plist", then "a.unreadable 3.plist".
    for (int number = 2; QFileInfo::exists(aside); ++number)
        aside = QStringLiteral("%1/%2.unreadable %3.%4").arg(info.absolutePath(), info.completeBaseName()).arg(number).arg(info.suffix());
    if (!QFile::rename(path, aside)) {
        QXLOG(QStringLiteral("cannot move the unreadable %1 aside").arg(path));
        return false;
    }
    QXLOG(QStringLiteral("moved the unreadable %1 to %2").arg(path, aside));
    return true;
}

} // namespace

void QXDCPHelper::setSystemDCPsFolder(const QString& path)
{
    std::lock_guard lock(stateMutex());
    systemFolderOverride() = path;
}

QString QXDCPHelper::systemDCPsPath()
{
    QString path;
    {
        // The lock covers only the copy of the override; the environment and the disk are
        // consulted after it is released.
        std::lock_guard lock(stateMutex());
        path = systemFolderOverride();
    }
    if (path.isEmpty())
        path = QString::fromLocal8Bit(qgetenv(SystemFolderEnvironmentVariable));
    // A path that is not a folder counts as no system profiles, which makes
    // getSystemDCPsForCameraName() answer none.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    return QDir::cleanPath(path);
}

QString QXDCPHelper::userDCPsPath()
{
    const QString container = qxfile::containerDirectory();
    if (container.isEmpty() || !QFileInfo(container).isDir()) {
        QXLOG(QStringLiteral("Zev18 group container isn't accessible (![[NSFileManager defaultManager] "
                             "contentsOfDirectoryAtPath:%1 error:%2])")
                  .arg(container, QStringLiteral("not a folder")));
        return {};
    }
    const QString folder = container + u'/' + UserFolderName;
    if (QFileInfo(folder).isDir())
        return folder;
    // Creates one level only; the container was checked above and is not created here.
    if (!QDir().mkdir(folder)) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] createDirectoryAtPath:%1 "
                             "withIntermediateDirectories:NO attributes:nil error:%2]")
                  .arg(folder, QStringLiteral("cannot create")));
        return {};
    }
    return folder;
}

QList<QXDCPInfo> QXDCPHelper::userDCPs()
{
    {
        std::lock_guard lock(stateMutex());
        if (heldUserDCPs())
            return *heldUserDCPs();
    }
    // Scans without the lock so that other callers do not wait for the disk. Two threads may both
    // scan; the first to store its list wins, and both return that one.
    const QList<QXDCPInfo> list = getUserDCPs();
    std::lock_guard lock(stateMutex());
    if (!heldUserDCPs())
        heldUserDCPs() = list;
    return *heldUserDCPs();
}

QList<QXDCPInfo> QXDCPHelper::getUserDCPs()
{
    const QString folder = userDCPsPath();
    if (folder.isEmpty())
        return {};
    const auto names = listFolder(folder);
    if (!names) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] contentsOfDirectoryAtPath:%1 error:%2]")
                  .arg(folder, QStringLiteral("cannot list")));
        return {};
    }
    QList<QXDCPInfo> list;
    for (const QString& name : *names) {
        // Only the last suffix is cut for the shown name, so "A.1.dcp" is listed as "A.1".
        if (isProfileFile(name))
            list.append(entry(folder + u'/' + name, QFileInfo(name).completeBaseName()));
    }
    return list;
}

void QXDCPHelper::reloadUserDCPs()
{
    std::lock_guard lock(stateMutex());
    heldUserDCPs().reset();
}

std::optional<QString> QXDCPHelper::canonizeCameraName(const QString& cameraName, const QString& model)
{
    if (cameraName.isEmpty())
        return std::nullopt;
    // Name and model are joined without a space before canonizing, so "AB" and "C1" go in as
    // "ABC1". Storing and looking up a default both build their key here and must keep doing so,
    // or saved defaults would no longer be found.
    return QXImageUtils::canonizeDcpName(model.isEmpty() ? cameraName : cameraName + model);
}

std::optional<QList<QXDCPInfo>> QXDCPHelper::getSystemDCPsForCameraName(
    const QString& cameraName, const QString& model)
{
    const QString system = systemDCPsPath();
    if (system.isEmpty())
        return std::nullopt;
    const auto canonical = canonizeCameraName(cameraName, model);
    // An unknown or empty camera name leaves no synonyms, so the result is an empty list, as
    // opposed to none when there is no system folder.
    const QStringList synonyms
        = canonical ? QXImageUtils::dcpSynonymsForName(*canonical).value_or(QStringList {}) : QStringList {};
    const QString standardFolder = system + u'/' + AdobeStandardFolderName;
    const QString cameraFolder = system + u'/' + CameraFolderName;
    // The tags go through the same canonizing as the file names, since the two are compared as
    // canonical text below.
    const QString standardTag = QXImageUtils::canonizeDcpName(AdobeStandardFolderName);
    const QString defaultTag = QXImageUtils::canonizeDcpName(CameraDefaultPrefix);
    auto logListing = [](const QString& folder) {
        QXLOG(QStringLiteral("[[NSFileManager defaultManager] contentsOfDirectoryAtPath:%1 error:%2]")
                  .arg(folder, QStringLiteral("cannot list")));
    };

    QList<QXDCPInfo> result;
    // Synonyms are tried in order, each against both folders, and the search ends with the first
    // one that yields a profile. Later synonyms are thus fallbacks, and their profiles are not
    // mixed in.
    for (const QString& synonym : synonyms) {
        if (const auto names = listFolder(standardFolder)) {
            for (const QString& name : *names) {
                if (!isProfileFile(name))
                    continue;
                const QString canonicalFile = QXImageUtils::canonizeDcpName(name);
                // The tag must follow the synonym directly, which keeps out a camera whose longer
                // name merely starts with the synonym. The else-branch keeps a file that carries
                // both tags from being listed twice.
                if (canonicalFile.contains(synonym + standardTag))
                    result.append(entry(
                        standardFolder + u'/' + name, dcpNameWithPrefix(AdobeStandardFolderName, name)));
                else if (canonicalFile.contains(synonym + defaultTag))
                    result.append(
                        entry(standardFolder + u'/' + name, dcpNameWithPrefix(CameraDefaultPrefix, name)));
            }
        } else {
            logListing(standardFolder);
        }

        if (const auto cameras = listFolder(cameraFolder)) {
            for (const QString& camera : *cameras) {
                // Here the folder name as a whole must equal the synonym, unlike the file names
                // above, where containing it is enough.
                if (QXImageUtils::canonizeDcpName(camera) != synonym)
                    continue;
                const QString folder = cameraFolder + u'/' + camera;
                if (const auto names = listFolder(folder)) {
                    for (const QString& name : *names) {
                        if (isProfileFile(name))
                            result.append(
                                entry(folder + u'/' + name, dcpNameWithPrefix(CameraFolderName, name)));
                    }
                } else {
                    logListing(folder);
                }
                // Only the first matching camera folder in name order is read, even if it holds no
                // profiles.
                break;
            }
        } else {
            logListing(cameraFolder);
        }

        if (!result.isEmpty())
            break;
    }
    return result;
}

QString QXDCPHelper::defaultDCPsPath()
{
    return qxfile::containerDirectory() + u'/' + DefaultDCPsFileName;
}

void QXDCPHelper::setAsDefaultDcpInfo(
    const std::optional<QXDCPInfo>& info, const QString& cameraName, const QString& model)
{
    if (!info)
        return;
    const auto key = canonizeCameraName(cameraName, model);
    // Without a usable key the choice is dropped, since cameras with an empty canonical name would
    // otherwise share one entry.
    if (!key || key->isEmpty())
        return;
    // Must come before reading the defaults: an unreadable file would read as empty, and the write
    // below would then replace it with a single entry. Once it is moved, the bundled list is the
    // starting point again.
    if (!moveUnreadableDefaultsAside(defaultDCPsPath()))
        return;
    // On the first save this holds the bundled defaults, so they are written to the user's file
    // together with the new choice. Later changes to the bundled list do not show while that file
    // exists.
    QVariantMap defaults = readDefaults();
    defaults.insert(*key, *info);
    QXError error;
    if (!QXPropertyList::writeFile(defaultDCPsPath(), defaults, QXPropertyList::Format::Xml, &error))
        QXLOG(QStringLiteral("cannot write %1: %2").arg(defaultDCPsPath(), error.localizedDescription()));
}

std::optional<QXDCPInfo> QXDCPHelper::getDefaultDcpInfoForCameraName(
    const QString& cameraName, const QString& model)
{
    const auto key = canonizeCameraName(cameraName, model);
    if (!key || key->isEmpty())
        return std::nullopt;
    const QVariant value = readDefaults().value(*key);
    // A missing key yields an invalid variant, so this one test covers both no entry and an entry
    // of the wrong type.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

QString QXDCPHelper::copyDcpAtPath(const QString& sourcePath, const QString& givenName)
{
    const QString folder = userDCPsPath();
    if (folder.isEmpty())
        return {};
    // The name comes from the user or from a DNG file: it must stay one file in the folder, and
    // one that reads as it is listed.
    const QString name = qxfile::withoutHiddenControls(givenName);
    // Both forms are tested: the given name must be plain as it stands, and removing characters
    // can leave a name that no longer is.
    if (!qxfile::isPlainFileName(givenName) || !qxfile::isPlainFileName(name)) {
        QXLOG(QStringLiteral("refused profile name %1").arg(name));
        return {};
    }
    const QString destination = folder + u'/' + name + u'.' + Extension;
    // Checks the finished path as well, after the folder, name and extension have been joined.
    if (!qxfile::isInsideFolder(destination, folder)) {
        QXLOG(QStringLiteral("refused profile destination %1").arg(destination));
        return {};
    }
    const QFileInfo source(sourcePath);
    const QFileInfo target(destination);
    // Canonical paths resolve links, so the same file reached by another route is recognised. Both
    // must exist first, because canonicalFilePath() is empty for a missing file and two empty
    // paths would compare equal.
    if (target.exists() && source.exists() && source.canonicalFilePath() == target.canonicalFilePath()) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] copyItemAtPath:%1 toPath:%2 error:%3]")
                  .arg(sourcePath, destination, QStringLiteral("the profile is already there")));
        return {};
    }
    QFile input(sourcePath);
    if (!source.isFile() || !input.open(QIODevice::ReadOnly)) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] copyItemAtPath:%1 toPath:%2 error:%3]")
                  .arg(sourcePath, destination, input.errorString()));
        return {};
    }
    // The whole source is read before anything is written, so a read error leaves the destination
    // as it was.
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] copyItemAtPath:%1 toPath:%2 error:%3]")
                  .arg(sourcePath, destination, input.errorString()));
        return {};
    }
    QXError error;
    if (!qxfile::atomicWrite(destination, bytes, &error)) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] copyItemAtPath:%1 toPath:%2 error:%3]")
                  .arg(sourcePath, destination, error.localizedDescription()));
        return {};
    }
    // Done only after a successful write; without it userDCPs() would go on returning a held list
    // that lacks the new profile.
    reloadUserDCPs();
    return destination;
}

QString QXDCPHelper::dcpNameWithPrefix(const QString& prefix, const QString& fileName)
{
    // Takes the last occurrence of the prefix; a name without it comes back unchanged, extension
    // included.
    const qsizetype at = prefix.isEmpty() ? -1 : fileName.lastIndexOf(prefix);
    if (at < 0)
        return fileName;
    // The 4 is the dot and a three-letter extension. For "X1 Camera Neutral.dcp" and prefix
    // "Camera", at is 3 and the size 21, so 14 characters remain: "Camera Neutral". The lower
    // bound of 0 matters when the prefix starts within the last four characters, since mid() takes
    // a negative length as "to the end".
    return fileName.mid(at, std::max<qsizetype>(0, fileName.size() - 4 - at));
}
