/*
 * Keeps one process-wide pixel limit and tests image dimensions against it.
 */
#include "ravx/io/DecodedImage.h"

namespace ravx {

namespace {
std::atomic<int64_t> g_maxPixels { int64_t(1) << 28 };
}

int64_t maxDecodePixels() { return g_maxPixels.load(std::memory_order_relaxed); }

void setMaxDecodePixels(int64_t pixels) { g_maxPixels.store(pixels, std::memory_order_relaxed); }

bool acceptableImageSize(int64_t width, int64_t height)
{
    // Sides are checked first, so the product is at most 2^34 and cannot overflow.
    return width > 0 && height > 0 && width <= kMaxDecodeSide && height <= kMaxDecodeSide
        && width * height <= maxDecodePixels();
}

} // namespace ravx
