#include "ravx/core/PixelBuffer.h"

#include "ravx/core/ThreadPool.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

namespace ravx::detail {

namespace {
constexpr size_t kParallelBytes = size_t(4) << 20;
constexpr size_t kPieceBytes = size_t(1) << 20;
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
    constexpr size_t kHugePage = size_t(2) << 20;
    const bool huge = bytes >= kParallelBytes;
    const size_t alignment = huge ? kHugePage : 64;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded ? rounded : alignment);
    if (!p)
        throw std::bad_alloc();
    if (huge)
        madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

} // namespace ravx::detail
