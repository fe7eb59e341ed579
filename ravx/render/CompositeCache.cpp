/*
 * Keeps composites in a list ordered by last use and drops them from the back once their bytes
 * exceed the limit. The list, limit and mutex sit in a shared State, which the memory manager's
 * cleaner also reaches. Public methods lock the mutex themselves; State::evict relies on its
 * caller holding it.
 */
#include "ravx/render/CompositeCache.h"

#include "ravx/core/MemoryManager.h"

namespace ravx::render {

CompositeCache::CompositeCache()
{
    m_state->limit = MemoryManager::instance()->cacheBudget();
    // Held weakly, so the registered cleaner does not keep the State alive and does nothing once
    // it is gone.
    std::weak_ptr<State> weak = m_state;
    m_cleaner = MemoryManager::instance()->addCleaner([weak] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->entries.clear();
        }
    });
}

CompositeCache::~CompositeCache()
{
    MemoryManager::instance()->removeCleaner(m_cleaner);
}

std::shared_ptr<const PlanarImage> CompositeCache::find(uint64_t hash, const _Rect<int>& rect)
{
    std::lock_guard lock(m_state->mutex);
    auto& entries = m_state->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The image found may be larger than rect.
        if (it->hash == hash && contains(it->image->rect(), rect)) {
            // Splicing relinks the node without copying it, so the entry becomes the most recent.
            entries.splice(entries.begin(), entries, it);
            return entries.front().image;
        }
    }
    return nullptr;
}

// One entry per hash: a new image replaces the old one even if it covers less.
void CompositeCache::store(uint64_t hash, std::shared_ptr<const PlanarImage> image)
{
    std::lock_guard lock(m_state->mutex);
    auto& entries = m_state->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->hash == hash) {
            entries.erase(it);
            break;
        }
    }
    entries.push_front({ hash, std::move(image) });
    m_state->evict();
}

void CompositeCache::clear()
{
    std::lock_guard lock(m_state->mutex);
    m_state->entries.clear();
}

size_t CompositeCache::byteSize() const
{
    std::lock_guard lock(m_state->mutex);
    size_t total = 0;
    for (const auto& e : m_state->entries)
        total += e.image->byteSize();
    return total;
}

void CompositeCache::setByteLimit(size_t limit)
{
    std::lock_guard lock(m_state->mutex);
    m_state->limit = limit;
    m_state->evict();
}

size_t CompositeCache::byteLimit() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->limit;
}

// With a limit of 100 and sizes 60, 50, 30 from the front, 30 and 50 go. An image larger than the
// limit is itself dropped.
void CompositeCache::State::evict()
{
    size_t total = 0;
    for (const auto& e : entries)
        total += e.image->byteSize();
    while (total > limit && !entries.empty()) {
        total -= entries.back().image->byteSize();
        entries.pop_back();
    }
}

} // namespace ravx::render
