/*
 * Keeps one process-wide list of cache cleaners and the byte budget that caches ask for. m_mutex
 * guards the data for short moments, while m_cleaning is held through a whole pass and is taken
 * first where both are needed. A cleaner runs under m_cleaning alone, which is recursive, so it
 * can remove cleaners from its own thread.
 */
#include "ravx/core/MemoryManager.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace ravx {

MemoryManager::MemoryManager()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const size_t physical = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : size_t(4) << 30;
    // 16 GiB of memory gives 4 GiB; below 1 GiB the 256 MiB floor takes over.
    m_budget = std::max<size_t>(physical / 4, size_t(256) << 20);
}

MemoryManager* MemoryManager::instance()
{
    static MemoryManager* manager = new MemoryManager; // never destroyed: caches may outlive static teardown
    return manager;
}

void MemoryManager::clean()
{
    std::lock_guard running(m_cleaning);
    std::vector<CleanerId> ids;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_cleaners)
            ids.push_back(entry.first);
    }
    for (const CleanerId id : ids) {
        std::function<void()> cleaner;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_cleaners.find(id);
            if (it == m_cleaners.end())
                continue; // removed by an earlier cleaner
            // A copy, so a cleaner that removes itself does not destroy the function it is running
            // in.
            cleaner = it->second;
        }
        if (cleaner)
            cleaner();
    }
}

MemoryManager::CleanerId MemoryManager::addCleaner(std::function<void()> cleaner)
{
    std::lock_guard lock(m_mutex);
    const CleanerId id = m_nextId++;
    m_cleaners.emplace(id, std::move(cleaner));
    return id;
}

void MemoryManager::removeCleaner(CleanerId id)
{
    std::lock_guard running(m_cleaning);
    std::lock_guard lock(m_mutex);
    m_cleaners.erase(id);
}

size_t MemoryManager::cacheBudget() const
{
    std::lock_guard lock(m_mutex);
    return m_budget;
}

void MemoryManager::setCacheBudget(size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_budget = bytes;
}

} // namespace ravx
