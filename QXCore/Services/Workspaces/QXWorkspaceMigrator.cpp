/*
 * Renames the ".plist" files of one folder so that the workspace service, which lists a single
 * extension, can find them. It runs before each reading of the user folder; a moved file no longer
 * has the old extension, so a repeated run passes over it. Names and identifiers inside the files
 * are left for the service to bring into line afterwards.
 */
#include "QXCore/Services/Workspaces/QXWorkspaceMigrator.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void QXWorkspaceMigrator::migrateWithPath(const QString& path)
{
    QXWorkspaceMigrator(path).migrate();
}

void QXWorkspaceMigrator::migrate() const
{
    // An empty path has to be refused by itself, because QDir takes it for the working folder,
    // which exists.
    const QDir folder(m_path);
    if (m_path.isEmpty() || !folder.exists())
        return;
    const QFileInfoList entries
        = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().toLower() != QXWorkspaceService::kLegacyWorkspaceExtension)
            continue;

        // The file's own name is the fallback, so a file that cannot be read is moved too.
        QString baseName = entry.completeBaseName();
        const auto content = QXPropertyList::readFile(entry.filePath());
        if (content && content->typeId() == QMetaType::QVariantMap) {
            const QVariant name = content->toMap().value(QXWorkspace::kNameKey);
            const QString fromName = QXWorkspaceService::fileNameForWorkspaceName(name.toString());
            // A name that cannot be a file name in this folder keeps the file's own name.
            if (name.typeId() == QMetaType::QString && !fromName.isEmpty())
                baseName = QFileInfo(fromName).completeBaseName();
        }

        const QString extension = QXWorkspaceService::kWorkspaceExtension;
        QString target = QStringLiteral("%1/%2.%3").arg(m_path, baseName, extension);
        // Counts up to the first free name: with "Foo.zvws" and "Foo 1.zvws" present, the file
        // becomes "Foo 2.zvws".
        for (qint64 number = 1; QFileInfo::exists(target); ++number)
            target = QStringLiteral("%1/%2 %3.%4").arg(m_path, baseName).arg(number).arg(extension);
        if (!qxfile::isPlainFileName(QFileInfo(target).fileName()) || !qxfile::isInsideFolder(target, m_path))
            continue;
        // rename() never replaces an existing file, so a name taken meanwhile is safe too.
        if (!QFile::rename(entry.filePath(), target))
            QXLOG(QStringLiteral("cannot move %1 to %2").arg(entry.filePath(), target));
    }
}
