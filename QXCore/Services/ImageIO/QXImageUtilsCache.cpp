#include "QXCore/Services/ImageIO/QXImageUtilsCache.h"

#include "Platform/QXDispatch.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"

#include <QCache>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

struct Store {
    QMutex mutex;
    QCache<QString, QImage> images { QXImageUtilsCache::kCountLimit };
};

Store& store()
{
    static Store shared;
    return shared;
}

struct Waiter {
    double maxSide;
    QXImageUtilsCache::Completion completion;
};

// Paths being decoded, with the requests that came meanwhile. Main thread only.
QHash<QString, std::vector<Waiter>>& pendingLoads()
{
    static QHash<QString, std::vector<Waiter>> pending;
    return pending;
}

std::atomic<quint64> decodes { 0 };

double longerSide(const QImage& image)
{
    return std::max(image.width(), image.height());
}

} // namespace

void QXImageUtilsCache::getCachedThumbForPath(const QString& path, double maxSide, Completion completion)
{
    // A deleted file answers nothing even while its picture is stored.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        if (completion)
            completion({});
        return;
    }
    const QImage stored = storedImageForPath(path, maxSide);
    if (!stored.isNull()) {
        if (completion)
            completion(stored);
        return;
    }
    loadAsyncThumbForPath(path, maxSide, std::move(completion));
}

QImage QXImageUtilsCache::storedImageForPath(const QString& path, double maxSide)
{
    Store& shared = store();
    QMutexLocker lock(&shared.mutex);
    const QImage* image = shared.images.object(path);
    if (!image || longerSide(*image) < maxSide)
        return {};
    return *image;
}

void QXImageUtilsCache::storeImage(const QImage& image, const QString& path)
{
    if (image.isNull() || path.isEmpty())
        return;
    Store& shared = store();
    QMutexLocker lock(&shared.mutex);
    shared.images.insert(path, new QImage(image), 1);
}

QThreadPool& QXImageUtilsCache::loadThumbOperationQueue()
{
    // The application's global pool: the decoder itself spreads work over it, and the
    // application's end waits for it before anything the decoder uses is torn down (a pool
    // of our own would still be decoding then).
    return *QThreadPool::globalInstance();
}

quint64 QXImageUtilsCache::decodeCount()
{
    return decodes.load();
}

void QXImageUtilsCache::loadAsyncThumbForPath(const QString& path, double maxSide, Completion completion)
{
    auto& pending = pendingLoads();
    if (const auto found = pending.find(path); found != pending.end()) {
        // Asked again once that decoding is done: the stored picture then serves, or, when
        // it is too small, this request decodes afresh.
        found->push_back({ maxSide, std::move(completion) });
        return;
    }
    pending.insert(path, {});
    createOperationForPath(path, maxSide, std::move(completion));
}

void QXImageUtilsCache::createOperationForPath(const QString& path, double maxSide, Completion completion)
{
    loadThumbOperationQueue().start([path, maxSide, completion = std::move(completion)] {
        ++decodes;
        const QImage thumbnail = QXImageUtils::thumbnailJPEGFromImageAtPath(path, maxSide);
        qxdispatch::asyncMain([path, thumbnail, completion] {
            storeImage(thumbnail, path);
            if (completion)
                completion(thumbnail);
            const std::vector<Waiter> waiters = pendingLoads().take(path);
            for (const Waiter& waiter : waiters)
                getCachedThumbForPath(path, waiter.maxSide, waiter.completion);
        });
    });
}
