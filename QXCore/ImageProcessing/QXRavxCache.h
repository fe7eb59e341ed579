#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <unordered_map>

class QXIPImage;

// A small key-to-image store with a count limit and least-recently-used eviction.
// Safe from any thread. A store is seen by every later lookup; eviction follows the
// store that caused it.
class QXRavxCache {
public:
    using Object = std::shared_ptr<QXIPImage>;

    QXRavxCache() = default;
    QXRavxCache(const QXRavxCache&) = delete;
    QXRavxCache& operator=(const QXRavxCache&) = delete;

    // 0: no limit. Lowering it below the count evicts the least recent entries.
    void setCountLimit(quint64 limit);
    quint64 countLimit() const;
    // Replaces what the key held and makes it the most recent.
    void cacheObject(const Object& object, const QString& key);
    // On a hit the key becomes the most recent; a miss changes nothing.
    Object cachedObjectForKey(const QString& key);
    void removeAllObjects();
    // Least recently used first.
    QStringList keys() const;

private:
    void validateCacheLocked();

    mutable std::mutex m_mutex;
    std::unordered_map<QString, Object> m_cache;
    QStringList m_keys;
    quint64 m_countLimit = 0;
};
