/*
 * Lists a folder in name order, then sorts it by modification time with a stable sort, which keeps
 * that order for ties.
 */
#include "Frameworks/QXClasses/QXFileManagerAdditions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

QStringList filesSortedByModDateFromDir(const QString& directory)
{
    // QDir takes an empty path as the current directory, which would be listed instead.
    if (directory.isEmpty())
        return {};
    QFileInfoList entries
        = QDir(directory).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    std::stable_sort(entries.begin(), entries.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    QStringList paths;
    paths.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        paths.push_back(entry.absoluteFilePath());
    return paths;
}
