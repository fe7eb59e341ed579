#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Orders the files of an exposure bracket by exposure value through the engine and
// remembers each answer for the rest of the process, keyed by the set of paths, so
// asking again for the same files in any order costs nothing. The answer stays even
// if the files change on disk afterwards.
namespace qxsortbyevs {

// Cache entry keys.
inline const QString URLsKey = QStringLiteral("urls");
inline const QString EVValuesKey = QStringLiteral("evValues");

using URLsCompletion
    = std::function<void(const std::optional<QList<QUrl>>& urls, const std::optional<QList<double>>& evs)>;
using PathsCompletion = std::function<void(const QStringList& paths, const QList<double>& evs)>;

// Runs `completion` before returning: (none, none) when the list is empty or a file
// is missing; else the sorted files and their values, from the cache or the engine;
// not at all when no values could be found.
void sortUrlsByEvsWithCompletion(const QList<QUrl>& urls, const URLsCompletion& completion);
// Asks the engine; a path that is not UTF-8 is skipped, a value that is not a number becomes 0.
void sortPathsByEvsWithCompletion(const QList<QUrl>& urls, const PathsCompletion& completion);

std::vector<std::string> cPaths(const QList<QUrl>& urls);
// The paths sorted and joined with nothing between them.
QString pathsKey(const QList<QUrl>& urls);
// True when the list is not empty and every file exists.
bool validateFilesExists(const QList<QUrl>& urls);
void getCachedSortedUrlsAndEvs(
    const QList<QUrl>& urls, const std::function<void(const QList<QUrl>&, const QList<double>&)>& completion);
void cacheSortedURLs(const QList<QUrl>& urls, const QList<QUrl>& sorted, const QList<double>& evs);

QStringList pathsArray(const QList<QUrl>& urls);
QList<QUrl> URLsArray(const QStringList& paths);

} // namespace qxsortbyevs
