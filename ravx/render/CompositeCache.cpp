#include "ravx/render/CompositeCache.h"

namespace ravx::render {

std::shared_ptr<const PlanarImage> CompositeCache::find(uint64_t hash, const _Rect<int>& rect)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->hash == hash && contains(it->image->rect(), rect)) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().image;
        }
    }
    return nullptr;
}

void CompositeCache::store(uint64_t hash, std::shared_ptr<const PlanarImage> image)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->hash == hash) {
            m_entries.erase(it);
            break;
        }
    }
    m_entries.push_front({ hash, std::move(image) });
    evict();
}

void CompositeCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

size_t CompositeCache::byteSize() const
{
    std::lock_guard lock(m_mutex);
    size_t total = 0;
    for (const auto& e : m_entries)
        total += e.image->byteSize();
    return total;
}

void CompositeCache::setByteLimit(size_t limit)
{
    std::lock_guard lock(m_mutex);
    m_limit = limit;
    evict();
}

void CompositeCache::evict()
{
    size_t total = 0;
    for (const auto& e : m_entries)
        total += e.image->byteSize();
    while (total > m_limit && !m_entries.empty()) {
        total -= m_entries.back().image->byteSize();
        m_entries.pop_back();
    }
}

} // namespace ravx::render
