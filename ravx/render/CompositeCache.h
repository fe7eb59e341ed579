#pragma once

#include "ravx/render/PlanarImage.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace ravx::render {

// Composites of the layers below a layer, kept by the hash of everything that made them
// (those layers' states, the region, the scale, the flags), least recently used first
// out, within a memory bound.
class CompositeCache {
public:
    explicit CompositeCache(size_t byteLimit = size_t(1) << 30) : m_limit(byteLimit) { }

    // A composite of `hash` that covers `rect`, or null.
    std::shared_ptr<const PlanarImage> find(uint64_t hash, const _Rect<int>& rect);
    void store(uint64_t hash, std::shared_ptr<const PlanarImage> image);
    void clear();
    size_t byteSize() const;
    void setByteLimit(size_t limit);
    size_t byteLimit() const { return m_limit; }

private:
    void evict();
    struct Entry {
        uint64_t hash;
        std::shared_ptr<const PlanarImage> image;
    };
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recent first
    size_t m_limit;
};

} // namespace ravx::render
