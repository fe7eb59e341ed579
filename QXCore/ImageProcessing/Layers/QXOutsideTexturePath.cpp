/*
 * Picks one candidate from the path's form, then accepts it only as an existing file strictly
 * below the resources folder.
 */
#include "QXCore/ImageProcessing/Layers/QXOutsideTexturePath.h"

#include "Frameworks/QXClasses/QXWindowsPath.h"
#include "Platform/QXFileManager.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> QXOutsideTexturePath::resolvedPath(const QString& path, const QString& resourcesFolder)
{
    if (path.isEmpty() || resourcesFolder.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    QString candidate;
    if (isWinPath(path)) {
        const QString name = lastWinPathComponent(path);
        if (!qxfile::isPlainFileName(name))
            return std::nullopt;
        candidate = QDir(resourcesFolder).filePath(name);
    } else if (QDir::isAbsolutePath(path)) {
        candidate = path;
    } else {
        candidate = QDir(resourcesFolder).filePath(path);
    }
    // Folds ".." before the containment test: with folder /r, "a/../../x" becomes /x and is
    // refused.
    candidate = QDir::cleanPath(candidate);
    if (candidate == QDir::cleanPath(resourcesFolder) || !qxfile::isInsideFolder(candidate, resourcesFolder)
        || !QFileInfo(candidate).isFile())
        return std::nullopt;
    return candidate;
}
