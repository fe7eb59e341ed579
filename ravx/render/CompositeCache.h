#pragma once

#include "ravx/render/PlanarImage.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace ravx::render {

// Composites of the layers below a layer, kept by the hash of everything that made them
// (those layers' states, the region, the scale, the flags), least recently used first
// out, within a memory bound (the engine's cache budget unless set). MemoryManager's
// clean() empties it.
class CompositeCache {
public:
    CompositeCache();
    ~CompositeCache();
    CompositeCache(const CompositeCache&) = delete;
    CompositeCache& operator=(const CompositeCache&) = delete;

    // A composite of `hash` that covers `rect`, or null.
    std::shared_ptr<const PlanarImage> find(uint64_t hash, const _Rect<int>& rect);
    void store(uint64_t hash, std::shared_ptr<const PlanarImage> image);
    void clear();
    size_t byteSize() const;
    void setByteLimit(size_t limit);
    size_t byteLimit() const;

private:
    struct Entry {
        uint64_t hash;
        std::shared_ptr<const PlanarImage> image;
    };
    // Shared with the memory manager's cleaner, which may run while the cache goes away.
    struct State {
        std::mutex mutex;
        std::list<Entry> entries; // most recent first
        size_t limit = 0;
        void evict();
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    uint64_t m_cleaner = 0;
};

} // namespace ravx::render
