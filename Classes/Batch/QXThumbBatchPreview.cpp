/*
 * Makes thumbnails on a small low-priority pool and caches them by URL. imageForURL answers from
 * the cache or registers a job in m_jobs; start runs it, stores the picture under m_cacheMutex and
 * posts the notification to the main thread. While suspended, new jobs collect in m_waiting
 * instead. Workers touch only the cache under its lock, and hold the store and the job weakly.
 */
#include "Classes/Batch/QXThumbBatchPreview.h"

#include "Classes/Batch/QXBatchThreads.h"
#include "Classes/Batch/QXZevraneBatchProcessingController.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QThreadPool>

#include <atomic>

struct QXThumbBatchPreview::Job {
    QUrl url;
    std::atomic<bool> cancelled = false;
};

std::shared_ptr<QXThumbBatchPreview> QXThumbBatchPreview::create()
{
    return std::shared_ptr<QXThumbBatchPreview>(new QXThumbBatchPreview);
}

QXThumbBatchPreview::QXThumbBatchPreview()
    : m_maker([](const QString& path) {
          QImage image;
          QXZevraneBatchProcessingController::thumbnailForPath(path, QSizeF(kThumbWidth, kThumbHeight),
                                                               [&](const QImage& made) { image = made; });
          return image;
      })
{
}

QXThumbBatchPreview::~QXThumbBatchPreview()
{
    // Flags first, then the queue is emptied and running jobs are waited for. Jobs still in the
    // map skip what remains of their work, which keeps the wait short.
    for (const auto& job : std::as_const(m_jobs))
        job->cancelled = true;
    if (m_pool) {
        m_pool->clear();
        m_pool->waitForDone();
    }
}

QThreadPool& QXThumbBatchPreview::pool()
{
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setObjectName(QStringLiteral("thumbQueue"));
        m_pool->setMaxThreadCount(kMaxConcurrentJobs);
        m_pool->setThreadPriority(QThread::LowPriority);
    }
    return *m_pool;
}

bool QXThumbBatchPreview::hasImageForURL(const QUrl& url) const
{
    std::lock_guard lock(m_cacheMutex);
    return m_cache.contains(url);
}

QImage QXThumbBatchPreview::imageForURL(const QUrl& url)
{
    {
        std::lock_guard lock(m_cacheMutex);
        if (const auto found = m_cache.constFind(url); found != m_cache.constEnd())
            return *found;
    }
    // A registered job is not started twice. Finished jobs stay in the map too, but the cache has
    // answered for them by then.
    if (m_jobs.contains(url))
        return {};
    auto job = std::make_shared<Job>();
    job->url = url;
    m_jobs.insert(url, job);
    if (m_suspended)
        m_waiting.append(job);
    else
        start(job);
    return {};
}

void QXThumbBatchPreview::start(const std::shared_ptr<Job>& job)
{
    std::weak_ptr<QXThumbBatchPreview> weakStore = weak_from_this();
    std::weak_ptr<Job> weakJob = job;
    // Copied for the worker, so setThumbnailMaker affects jobs started later and never races with
    // one that runs.
    const ThumbnailMaker maker = m_maker;
    pool().start(whileAlive(weakJob, [weakStore, maker](const auto& job) {
        if (job->cancelled)
            return;
        const QImage image = maker(job->url.toLocalFile());
        auto store = weakStore.lock();
        // Checked again because making the picture takes time: a job cancelled meanwhile leaves
        // neither a cache entry nor a notice.
        if (!store || job->cancelled) {
            qxReleaseOnMain(std::move(store));
            return;
        }
        {
            std::lock_guard lock(store->m_cacheMutex);
            // A null picture is stored as well, so a file that yields none is not tried again.
            store->m_cache.insert(job->url, image);
        }
        const QUrl url = job->url;
        qxdispatch::asyncMain(whileAlive(weakStore, [url, image](const auto& store) {
            QXNotificationCenter::defaultCenter().post(
                QXBatchImageThumbReady, store.get(), { { kThumbKey, image }, { kUrlKey, url } });
        }));
        qxReleaseOnMain(std::move(store));
    }));
}

void QXThumbBatchPreview::removeURLs(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (const auto job = m_jobs.take(url)) {
            // The flag stops a job that a worker already holds; taking it from the map lets a
            // later imageForURL schedule a fresh one.
            job->cancelled = true;
            m_waiting.removeAll(job);
        }
    }
}

void QXThumbBatchPreview::setGenerateThumbSuspended(bool suspended)
{
    m_suspended = suspended;
    if (suspended)
        return;
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& job : waiting)
        if (!job->cancelled)
            start(job);
}

void QXThumbBatchPreview::clearThumbs()
{
    for (const auto& job : std::as_const(m_jobs))
        job->cancelled = true;
    m_jobs.clear();
    m_waiting.clear();
    m_suspended = false;
    if (m_pool)
        m_pool->clear();
}
