#include "ravx/core/PixelBuffer.h"

#include "ravx/core/ThreadPool.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/mman.h>

namespace ravx::detail {

namespace {
constexpr size_t kParallelBytes = size_t(4) << 20;
constexpr size_t kPieceBytes = size_t(1) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

size_t roundedSize(size_t bytes, size_t alignment)
{
    return std::max(alignment, (bytes + alignment - 1) / alignment * alignment);
}

// Large blocks given back are kept for the next request of the same rounded size: an edit
// renders the same preview-sized frames again at every step, and a fresh block costs its page
// faults, the kernel's huge-page compaction and zeroing each time (a fifth of a slider step).
// Blocks of full-size frames are not kept, and the kept total is bounded, oldest given up first.
class BlockCache {
public:
    static constexpr size_t kLargestKept = size_t(64) << 20;
    static constexpr size_t kKeptBytes = size_t(256) << 20;

    static BlockCache& shared()
    {
        static BlockCache* cache = new BlockCache; // outlives every static image
        return *cache;
    }
    void* take(size_t rounded)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it)
            if (it->bytes == rounded) {
                void* p = it->data;
                m_bytes -= rounded;
                m_blocks.erase(std::next(it).base());
                return p;
            }
        return nullptr;
    }
    // False when the block is not kept (the caller frees it).
    bool keep(void* data, size_t rounded)
    {
        if (rounded > kLargestKept)
            return false;
        std::vector<void*> released;
        {
            std::lock_guard lock(m_mutex);
            while (!m_blocks.empty() && m_bytes + rounded > kKeptBytes) {
                released.push_back(m_blocks.front().data);
                m_bytes -= m_blocks.front().bytes;
                m_blocks.erase(m_blocks.begin());
            }
            m_blocks.push_back({ data, rounded });
            m_bytes += rounded;
        }
        for (void* p : released)
            std::free(p);
        return true;
    }

private:
    struct Block {
        void* data;
        size_t bytes;
    };
    std::mutex m_mutex;
    std::vector<Block> m_blocks; // oldest first
    size_t m_bytes = 0;
};
} // namespace

void fillZero(void* data, size_t bytes)
{
    if (bytes < kParallelBytes) {
        std::memset(data, 0, bytes);
        return;
    }
    auto* p = static_cast<unsigned char*>(data);
    ThreadPool::shared().parallelFor(bytes, kPieceBytes, [p](size_t b, size_t e) { std::memset(p + b, 0, e - b); });
}

void copyBytes(void* target, const void* source, size_t bytes)
{
    if (bytes < kParallelBytes) {
        std::memcpy(target, source, bytes);
        return;
    }
    auto* t = static_cast<unsigned char*>(target);
    const auto* s = static_cast<const unsigned char*>(source);
    ThreadPool::shared().parallelFor(bytes, kPieceBytes, [t, s](size_t b, size_t e) { std::memcpy(t + b, s + b, e - b); });
}

void forPieces(size_t count, size_t bytesPerItem, void (*piece)(void*, size_t, size_t), void* context)
{
    if (count * bytesPerItem < kParallelBytes) {
        piece(context, 0, count);
        return;
    }
    const size_t grain = std::max<size_t>(1, kPieceBytes / std::max<size_t>(1, bytesPerItem));
    ThreadPool::shared().parallelFor(count, grain, [&](size_t b, size_t e) { piece(context, b, e); });
}

void* allocateAligned(size_t bytes)
{
    // Large blocks start on a 2 MB boundary and are advised for huge pages: a fresh full-size
    // frame then faults once per 2 MB instead of once per 4 KB (those faults were a large
    // share of whole-image work). glibc maps such blocks on their own and unmaps them on free.
    const bool huge = bytes >= kParallelBytes;
    const size_t alignment = huge ? kHugePage : 64;
    const size_t rounded = roundedSize(bytes, alignment);
    if (huge)
        if (void* kept = BlockCache::shared().take(rounded))
            return kept;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p)
        throw std::bad_alloc();
    if (huge)
        madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void releaseAligned(void* data, size_t bytes)
{
    if (!data)
        return;
    if (bytes >= kParallelBytes && BlockCache::shared().keep(data, roundedSize(bytes, kHugePage)))
        return;
    std::free(data);
}

} // namespace ravx::detail
