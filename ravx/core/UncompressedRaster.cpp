/*
 * Turns a byte buffer, an 8-byte size header followed by floats, into a texture or a mask. Both
 * readers check the header through readSize, then the payload length, and only then allocate and
 * copy; a refused buffer or a failed allocation gives null.
 */
#include "ravx/core/UncompressedRaster.h"

#include "ravx/core/ImageCompressorProxy.h"

#include <cstring>

namespace ravx {

namespace {

constexpr size_t kHeader = 8;

// The sides are read as signed, so values from 2^31 up turn negative and are refused. memcpy lets
// the buffer have any alignment.
bool readSize(const uint8_t* bytes, size_t size, _Size<int>& out)
{
    if (!bytes || size < kHeader)
        return false;
    int32_t w, h;
    std::memcpy(&w, bytes, 4);
    std::memcpy(&h, bytes + 4, 4);
    if (w <= 0 || h <= 0 || w > ImageCompressorProxy::kMaxSide || h > ImageCompressorProxy::kMaxSide
        || int64_t(w) * int64_t(h) > ImageCompressorProxy::kMaxPixels)
        return false;
    out = { w, h };
    return true;
}

} // namespace

std::shared_ptr<RGBImageData> UncompressedRaster::readTexture(const uint8_t* bytes, size_t size)
{
    _Size<int> s;
    if (!readSize(bytes, size, s))
        return nullptr;
    const uint64_t payload = uint64_t(s.width) * uint64_t(s.height) * sizeof(PixelRGB<float>);
    // Cannot wrap below zero, since readSize has required at least the header. A 2 × 2 texture
    // needs 48 bytes here, 56 in all.
    if (size - kHeader != payload)
        return nullptr;
    try {
        auto out = std::make_shared<RGBImageData>(s, ColorProfileWorking);
        std::memcpy(out->data(), bytes + kHeader, size_t(payload));
        return out;
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<MaskImage> UncompressedRaster::readMask(const uint8_t* bytes, size_t size)
{
    _Size<int> s;
    if (!readSize(bytes, size, s))
        return nullptr;
    const uint64_t full = uint64_t(s.width) * uint64_t(s.height) * sizeof(float);
    const uint64_t available = size - kHeader;
    if (available < uint64_t(s.width) * sizeof(float))
        return nullptr;
    try {
        auto out = std::make_shared<MaskImage>(s, ColorProfileWorking);
        // Copies whole floats only and ignores bytes beyond the full mask. A 4 × 3 mask wants 48
        // bytes; with 30 available, 28 are copied, which is 7 values.
        std::memcpy(out->data(), bytes + kHeader, size_t(std::min(full, available / sizeof(float) * sizeof(float))));
        return out;
    } catch (...) {
        return nullptr;
    }
}

} // namespace ravx
