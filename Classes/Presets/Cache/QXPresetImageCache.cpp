#include "Classes/Presets/Cache/QXPresetImageCache.h"

#include "Platform/QXFileManager.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The expiry rides in the PNG's own text chunk, so an entry is one file.
const QString kExpiresTextKey = QStringLiteral("QXExpires");

} // namespace

QXPresetImageCache& QXPresetImageCache::shared()
{
    static auto* cache = new QXPresetImageCache();
    return *cache;
}

QXPresetImageCache::QXPresetImageCache(QString folder)
    : m_folder(std::move(folder))
{
}

void QXPresetImageCache::setClock(std::function<qint64()> clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

qint64 QXPresetImageCache::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

QString QXPresetImageCache::currentFolder()
{
    if (!m_folder.isEmpty())
        return m_folder;
    const QString folder = QDir(qxfile::containerDirectory()).filePath(kCacheFolderName);
    if (folder != m_followedFolder) {
        m_memory.clear();
        m_order.clear();
        m_followedFolder = folder;
    }
    return folder;
}

QString QXPresetImageCache::folder()
{
    std::lock_guard lock(m_mutex);
    return currentFolder();
}

QString QXPresetImageCache::filePathForKey(const QString& key)
{
    // Keys hold names from presets: the file name is their digest, never the key itself.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(currentFolder()).filePath(QString::fromLatin1(digest) + QStringLiteral(".png"));
}

void QXPresetImageCache::remember(const QString& key, const Entry& entry)
{
    forget(key);
    m_order.push_front(key);
    m_memory.insert(key, { entry, m_order.begin() });
    while (m_memory.size() > kMemoryLimit) {
        m_memory.remove(m_order.back());
        m_order.pop_back();
    }
}

void QXPresetImageCache::forget(const QString& key)
{
    const auto it = m_memory.find(key);
    if (it == m_memory.end())
        return;
    m_order.erase(it->second);
    m_memory.erase(it);
}

bool QXPresetImageCache::lookUp(const QString& key, Entry* entry)
{
    const qint64 time = now();
    const QString path = filePathForKey(key); // first: it may forget a moved container's memory
    if (const auto it = m_memory.find(key); it != m_memory.end()) {
        if (it->first.expires > time) {
            m_order.splice(m_order.begin(), m_order, it->second);
            *entry = it->first;
            return true;
        }
        forget(key);
        QFile::remove(path);
        return false;
    }
    if (!QFileInfo::exists(path))
        return false;
    QImage image(path, "PNG");
    const qint64 expires = image.isNull() ? 0 : image.text(kExpiresTextKey).toLongLong();
    if (expires <= time) {
        // Expired or unreadable: gone for good.
        QFile::remove(path);
        return false;
    }
    entry->image = image;
    entry->expires = expires;
    remember(key, *entry);
    return true;
}

bool QXPresetImageCache::containsImageForKey(const QString& key)
{
    std::lock_guard lock(m_mutex);
    Entry entry;
    return lookUp(key, &entry);
}

QImage QXPresetImageCache::imageForKey(const QString& key)
{
    std::lock_guard lock(m_mutex);
    Entry entry;
    return lookUp(key, &entry) ? entry.image : QImage();
}

void QXPresetImageCache::storeImage(const QImage& image, const QString& key, qint64 expirySeconds)
{
    storeImageInMemory(image, key, expirySeconds);
    writeImageFile(image, key);
}

void QXPresetImageCache::storeImageInMemory(const QImage& image, const QString& key, qint64 expirySeconds)
{
    if (image.isNull())
        return;
    std::lock_guard lock(m_mutex);
    currentFolder(); // first: it may forget a moved container's memory
    remember(key, Entry { image, now() + expirySeconds });
}

void QXPresetImageCache::writeImageFile(const QImage& image, const QString& key)
{
    if (image.isNull())
        return;
    qint64 expires = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_memory.find(key);
        if (it == m_memory.end() || it->first.image.cacheKey() != image.cacheKey())
            return;
        expires = it->first.expires;
    }
    QImage stored = image;
    stored.setText(kExpiresTextKey, QString::number(expires));
    QByteArray png;
    QBuffer buffer(&png);
    // The fastest deflate level: the file is as lossless, and its encoding was most of a
    // thumbnail's time at the default level.
    if (!buffer.open(QIODevice::WriteOnly) || !stored.save(&buffer, "PNG", kPngQuality))
        return; // a failed write leaves no file; the memory entry still serves this run
    std::lock_guard lock(m_mutex);
    // Encoded outside the lock: an entry removed or replaced meanwhile (a clear) writes nothing.
    const auto it = m_memory.find(key);
    if (it == m_memory.end() || it->first.image.cacheKey() != image.cacheKey())
        return;
    QDir().mkpath(currentFolder());
    qxfile::atomicWrite(filePathForKey(key), png);
}

void QXPresetImageCache::removeImageForKey(const QString& key)
{
    std::lock_guard lock(m_mutex);
    forget(key);
    QFile::remove(filePathForKey(key));
}

void QXPresetImageCache::clear(std::function<void()> done)
{
    {
        std::lock_guard lock(m_mutex);
        m_memory.clear();
        m_order.clear();
        QDir dir(currentFolder());
        for (const QString& name : dir.entryList({ QStringLiteral("*.png") }, QDir::Files))
            dir.remove(name);
    }
    if (done)
        done();
}
