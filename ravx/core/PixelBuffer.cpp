#include "ravx/core/PixelBuffer.h"

#include "ravx/core/ThreadPool.h"

#include <algorithm>
#include <cstdint>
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

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kMappedBytes = size_t(4) << 20;
size_t mappedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
} // namespace

bool arrivesZeroed(size_t bytes) { return bytes >= kMappedBytes; }

void* allocateAligned(size_t bytes)
{
    if (bytes >= kMappedBytes) {
        // Mapped one huge page longer than needed, then cut to a 2 MB boundary, so the
        // kernel can back the whole block with huge pages.
        const size_t size = mappedSize(bytes);
        void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        auto* start = static_cast<unsigned char*>(mapped);
        auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1)
                                                         / kHugePage * kHugePage);
        if (aligned > start)
            munmap(start, size_t(aligned - start));
        if (const size_t tail = size_t(start + size + kHugePage - (aligned + size)))
            munmap(aligned + size, tail);
        madvise(aligned, size, MADV_HUGEPAGE);
        return aligned;
    }
    const size_t rounded = (bytes + 63) / 64 * 64;
    void* p = std::aligned_alloc(64, rounded ? rounded : 64);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void releaseAligned(void* data, size_t bytes)
{
    if (!data)
        return;
    if (bytes >= kMappedBytes)
        munmap(data, mappedSize(bytes));
    else
        std::free(data);
}

} // namespace ravx::detail
