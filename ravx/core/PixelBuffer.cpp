#include "ravx/core/PixelBuffer.h"

#include "ravx/core/ThreadPool.h"

#include <algorithm>
#include <cstring>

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
    const size_t rounded = (bytes + 63) / 64 * 64;
    void* p = std::aligned_alloc(64, rounded ? rounded : 64);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace ravx::detail
