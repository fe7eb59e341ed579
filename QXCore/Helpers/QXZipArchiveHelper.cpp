/*
 * Turns a document folder into one zip at the same path, and unpacks archives into either a new
 * private temporary folder or a folder the caller names. QXZipArchive does the packing, unpacking
 * and renaming, while the code here picks the paths, orders the steps and undoes them on failure.
 * No state is kept between calls.
 */
#include "QXZipArchiveHelper.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXUUID.h"
#include "QXCore/Helpers/QXZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

QString newName()
{
    return qxNewUUIDString();
}

} // namespace

bool QXZipArchiveHelper::zipDocumentAtURL(const QString& packagePath)
{
    const QFileInfo package(packagePath);
    if (!package.isDir())
        return false;
    // Written beside the package so the final rename stays on one file system.
    const QString base = package.absolutePath() + "/." + package.fileName() + "." + newName();
    // For /work/Trip the two names are /work/.Trip.ID.zip and /work/.Trip.ID.package, with a new
    // ID on each call.
    const QString zipPath = base + ".zip";
    const QString asidePath = base + ".package";
    QXError error;
    if (!QXZipArchive::createFromFolder(package.absoluteFilePath(), zipPath, &error)) {
        QXLOG(QStringLiteral("zip of %1 into %2 failed: %3")
                  .arg(packagePath, zipPath, error.localizedDescription()));
        return false;
    }
    // A file cannot be renamed over a folder, so the package has to leave its path before the zip
    // can take it.
    if (!QXZipArchive::movePath(package.absoluteFilePath(), asidePath)) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] removeItemAtURL:%1 error:%2]")
                  .arg(packagePath, QStringLiteral("cannot move the package aside")));
        QFile::remove(zipPath);
        return false;
    }
    if (!QXZipArchive::movePath(zipPath, package.absoluteFilePath())) {
        QXLOG(QStringLiteral("![[NSFileManager defaultManager] moveItemAtURL:%1 toURL:%2 error:%3]")
                  .arg(zipPath, packagePath, QStringLiteral("rename failed")));
        QXZipArchive::movePath(asidePath, package.absoluteFilePath());
        QFile::remove(zipPath);
        return false;
    }
    // Deleted last, once the zip holds the path; the answer stays true even if some of it cannot
    // be deleted.
    QDir(asidePath).removeRecursively();
    return true;
}

std::optional<QString> QXZipArchiveHelper::unzipDocumentAtURL(const QString& zipPath)
{
    // Made 0700 by the system in one step, so no other local user can read the project meanwhile.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + "/" + newName() + ".XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    // mkdtemp wrote the final name over the X's in the buffer. On success the caller owns this
    // folder and has to delete it.
    const QString folder = QFile::decodeName(pattern);
    if (!QXZipArchive::extract(zipPath, folder, nullptr, QXZipArchive::kPrivateProjectLimits)) {
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    return folder;
}

bool QXZipArchiveHelper::unzipFileAtPath(const QString& zipPath, const QString& destination,
                                         const QXZipArchive::Limits& limits)
{
    // The folders made here, deepest first, so a failure can take them away again.
    QStringList made;
    // Has to run before mkpath, while the folders are still missing. With only /a present, /a/b/c
    // lists /a/b/c, then /a/b.
    for (QString folder = QFileInfo(destination).absoluteFilePath(); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).absolutePath())
        made << folder;
    QXError error;
    if (!QDir().mkpath(destination) || !QXZipArchive::extract(zipPath, destination, &error, limits)) {
        QXLOG(QStringLiteral("unzip of %1 into %2 failed: %3")
                  .arg(zipPath, destination, error.localizedDescription()));
        // rmdir takes only empty folders, so a parent can go only after its child.
        for (const QString& folder : made)
            QDir().rmdir(folder);
        return false;
    }
    return true;
}
