#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <list>
#include <mutex>

// The thumbnails of the preset strip, kept in memory (a small LRU) and as PNG files in the
// container's cache folder, each with its own expiry. Used from the render queue and the main
// thread; every call takes the cache's own lock. A file write goes through a temporary file, so
// a crash never leaves half an image behind.
class QXPresetImageCache {
public:
    static inline const QString kCacheFolderName = QStringLiteral("Caches/PresetThumbnails");
    static constexpr qint64 kDefaultExpirySeconds = 7 * 24 * 3600;
    static constexpr int kMemoryLimit = 64;
    // QImage's PNG quality for zlib's level 1.
    static constexpr int kPngQuality = 80;

    // The application's cache, in the container's cache folder (followed when it changes).
    static QXPresetImageCache& shared();
    // A cache over `folder`; an empty folder follows the container.
    explicit QXPresetImageCache(QString folder = {});

    // A live entry: stored and not expired.
    bool containsImageForKey(const QString& key);
    // The live image, or a null image.
    QImage imageForKey(const QString& key);
    // In memory and on disk.
    void storeImage(const QImage& image, const QString& key, qint64 expirySeconds = kDefaultExpirySeconds);
    // The two halves of a store, for a caller that hands the image on between them: a file is
    // written only while memory still holds that image under the key.
    void storeImageInMemory(const QImage& image, const QString& key, qint64 expirySeconds = kDefaultExpirySeconds);
    void writeImageFile(const QImage& image, const QString& key);
    void removeImageForKey(const QString& key);
    // Empties memory and disk; `done` runs on the calling thread when it is empty.
    void clear(std::function<void()> done = {});

    QString folder();
    // For tests: the clock the expiry compares with (seconds since the epoch).
    void setClock(std::function<qint64()> clock);

private:
    struct Entry {
        QImage image;
        qint64 expires = 0;
    };
    QString filePathForKey(const QString& key);
    // The folder now; a cache that follows the container forgets its memory when it moved.
    QString currentFolder();
    void remember(const QString& key, const Entry& entry);
    void forget(const QString& key);
    // The entry from memory or disk; expired entries are dropped on the way.
    bool lookUp(const QString& key, Entry* entry);
    qint64 now() const;

    QString m_folder;
    QString m_followedFolder;
    std::mutex m_mutex;
    std::list<QString> m_order; // most recent first
    QHash<QString, std::pair<Entry, std::list<QString>::iterator>> m_memory;
    std::function<qint64()> m_clock;
};
