/*
 * Sorting a bracket goes through sortUrlsByEvsWithCompletion(): it checks the files, looks in the
 * process-wide cache, asks the engine on a miss and stores the answer. Everything runs on the
 * calling thread. The mutex is held for lookups and inserts but not while the engine works, so two
 * simultaneous first requests for the same files may both reach it.
 */
#include "QXCore/Services/ImageIO/SortByEvs.h"

#include "ravx/hdr/ExposureSorting.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <cmath>
#include <mutex>

namespace qxsortbyevs {

namespace {
struct CacheEntry {
    QList<QUrl> urls;
    QList<double> evs;
};

std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hold cacheMutex() for as long as the returned reference or an iterator into it is in use.
QHash<QString, CacheEntry>& sortedCache()
{
    static QHash<QString, CacheEntry> cache;
    return cache;
}
} // namespace

QStringList pathsArray(const QList<QUrl>& urls)
{
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl& url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

QList<QUrl> URLsArray(const QStringList& paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

std::vector<std::string> cPaths(const QList<QUrl>& urls)
{
    std::vector<std::string> paths;
    paths.reserve(size_t(urls.size()));
    for (const QString& path : pathsArray(urls))
        paths.push_back(path.toStdString());
    return paths;
}

// Sorting makes the order of the request irrelevant: /x/b and /x/a give "/x/a/x/b" either way
// round. A path listed twice also stands twice in the key.
QString pathsKey(const QList<QUrl>& urls)
{
    QStringList paths = pathsArray(urls);
    paths.sort(Qt::CaseSensitive);
    return paths.join(QString());
}

bool validateFilesExists(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    for (const QString& path : pathsArray(urls)) {
        // A URL that is not a local file turns into an empty path and fails here.
        if (path.isEmpty() || !QFileInfo::exists(path))
            return false;
    }
    return true;
}

// Calls the completion on a hit only; a miss is silent. The entry is copied out so that the
// completion runs with the mutex released and may itself use the cache, as the mutex is not
// recursive.
void getCachedSortedUrlsAndEvs(
    const QList<QUrl>& urls, const std::function<void(const QList<QUrl>&, const QList<double>&)>& completion)
{
    std::optional<CacheEntry> found;
    {
        std::lock_guard lock(cacheMutex());
        const auto it = sortedCache().constFind(pathsKey(urls));
        if (it != sortedCache().constEnd())
            found = *it;
    }
    if (found && completion)
        completion(found->urls, found->evs);
}

void cacheSortedURLs(const QList<QUrl>& urls, const QList<QUrl>& sorted, const QList<double>& evs)
{
    std::lock_guard lock(cacheMutex());
    sortedCache().insert(pathsKey(urls), CacheEntry { sorted, evs });
}

void sortPathsByEvsWithCompletion(const QList<QUrl>& urls, const PathsCompletion& completion)
{
    QStringList paths;
    QList<double> evs;
    for (const auto& [path, ev] : ravx::getSortedPathsAndEVsFromPaths(cPaths(urls))) {
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder(QByteArrayView(path.data(), qsizetype(path.size())));
        // Conversion happens on assignment to the QString, so the error flag counts only from
        // here. Skipping before both appends keeps paths and values paired by index.
        if (decoder.hasError())
            continue;
        paths.append(decoded);
        evs.append(std::isnan(ev) ? 0.0 : double(ev));
    }
    if (completion)
        completion(paths, evs);
}

void sortUrlsByEvsWithCompletion(const QList<QUrl>& urls, const URLsCompletion& completion)
{
    // Checked before the cache, so a file deleted since gives no answer even if its bracket is
    // stored.
    if (!validateFilesExists(urls)) {
        if (completion)
            completion(std::nullopt, std::nullopt);
        return;
    }
    std::optional<QList<QUrl>> sorted;
    std::optional<QList<double>> evs;
    // Capturing locals by reference works because both helpers call back before they return.
    getCachedSortedUrlsAndEvs(urls, [&](const QList<QUrl>& cachedUrls, const QList<double>& cachedEvs) {
        sorted = cachedUrls;
        evs = cachedEvs;
    });
    if (!sorted || !evs || sorted->isEmpty() || evs->isEmpty()) {
        sortPathsByEvsWithCompletion(urls, [&](const QStringList& paths, const QList<double>& values) {
            sorted = URLsArray(paths);
            evs = values;
        });
    }
    // Still empty after the engine: nothing is cached, so the next request asks it again.
    if (!sorted || !evs || sorted->isEmpty() || evs->isEmpty())
        return;
    cacheSortedURLs(urls, *sorted, *evs);
    if (completion)
        completion(sorted, evs);
}

} // namespace qxsortbyevs
