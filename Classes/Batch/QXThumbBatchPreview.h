#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class QThreadPool;

// The images page's thumbnails: made once per URL in the background (at most four at
// once) and kept for the store's life. A new thumbnail is announced with
// "QXBatchImageThumbReady" on the main thread. Called on the main thread.
class QXThumbBatchPreview : public std::enable_shared_from_this<QXThumbBatchPreview> {
public:
    static inline const QString QXBatchImageThumbReady = QStringLiteral("QXBatchImageThumbReady");
    static inline const QString kThumbKey = QStringLiteral("thumb");
    static inline const QString kUrlKey = QStringLiteral("url");
    static constexpr int kMaxConcurrentJobs = 4;
    static constexpr double kThumbWidth = 224;
    static constexpr double kThumbHeight = 150;

    using ThumbnailMaker = std::function<QImage(const QString& path)>;

    static std::shared_ptr<QXThumbBatchPreview> create();
    ~QXThumbBatchPreview();
    QXThumbBatchPreview(const QXThumbBatchPreview&) = delete;
    QXThumbBatchPreview& operator=(const QXThumbBatchPreview&) = delete;

    // The cached thumbnail; otherwise a job is scheduled (once per URL) and nothing answered.
    QImage imageForURL(const QUrl& url);
    bool hasImageForURL(const QUrl& url) const;
    // Cancels and forgets the URLs' jobs; their cached images stay.
    void removeURLs(const QList<QUrl>& urls);
    // Running jobs go on; waiting ones wait.
    void setGenerateThumbSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }
    // Cancels and forgets every job; cached images stay.
    void clearThumbs();
    // How thumbnails are made (the run controller's maker at 224 × 150 points unless replaced).
    void setThumbnailMaker(ThumbnailMaker maker) { m_maker = std::move(maker); }

private:
    struct Job;
    QXThumbBatchPreview();
    QThreadPool& pool();
    void start(const std::shared_ptr<Job>& job);

    mutable std::mutex m_cacheMutex;
    QHash<QUrl, QImage> m_cache;
    QHash<QUrl, std::shared_ptr<Job>> m_jobs; // main thread
    QList<std::shared_ptr<Job>> m_waiting;    // held back while suspended
    std::unique_ptr<QThreadPool> m_pool;
    bool m_suspended = false;
    ThumbnailMaker m_maker;
};
