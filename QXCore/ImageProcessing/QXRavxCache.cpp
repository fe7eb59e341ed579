#include "QXCore/ImageProcessing/QXRavxCache.h"

// One mutex in place of a private serial queue: every operation is short, and a lookup
// then sees every store made before it from any thread, not only from its own.

void QXRavxCache::setCountLimit(quint64 limit)
{
    std::lock_guard lock(m_mutex);
    if (limit == m_countLimit)
        return;
    m_countLimit = limit;
    validateCacheLocked();
}

quint64 QXRavxCache::countLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_countLimit;
}

void QXRavxCache::cacheObject(const Object& object, const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_cache[key] = object;
    m_keys.removeOne(key);
    m_keys.append(key);
    validateCacheLocked();
}

QXRavxCache::Object QXRavxCache::cachedObjectForKey(const QString& key)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_cache.find(key);
    if (found == m_cache.end())
        return nullptr;
    m_keys.removeOne(key);
    m_keys.append(key);
    return found->second;
}

void QXRavxCache::removeAllObjects()
{
    std::lock_guard lock(m_mutex);
    m_cache.clear();
    m_keys.clear();
}

QStringList QXRavxCache::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_keys;
}

void QXRavxCache::validateCacheLocked()
{
    while (m_countLimit != 0 && quint64(m_keys.size()) > m_countLimit)
        m_cache.erase(m_keys.takeFirst());
}
