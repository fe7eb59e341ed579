#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace ravx {

// The engine's memory policy: the byte budget caches keep to, and one place to ask every
// cache to let go (the application calls clean() when memory runs short or a document
// closes). Caches register a cleaner and remove it before they die.
class MemoryManager {
public:
    using CleanerId = uint64_t;

    // The one manager, made on first use and kept for the life of the process.
    static MemoryManager* instance();

    // Asks every registered cache to drop what it can rebuild. Cleaners run on the calling
    // thread, outside the manager's lock, so a cleaner may register or remove cleaners.
    void clean();

    CleanerId addCleaner(std::function<void()> cleaner);
    // After this returns the cleaner is not running and never runs again (a cleaner may
    // remove itself or others from inside clean()).
    void removeCleaner(CleanerId id);

    // Bytes all render caches together should stay under: a quarter of physical memory,
    // at least 256 MiB, unless set.
    size_t cacheBudget() const;
    void setCacheBudget(size_t bytes);

private:
    MemoryManager();

    mutable std::mutex m_mutex;
    std::recursive_mutex m_cleaning; // held while cleaners run, so removal waits for them
    std::map<CleanerId, std::function<void()>> m_cleaners;
    CleanerId m_nextId = 1;
    size_t m_budget = 0;
};

} // namespace ravx
