#pragma once

#include "ravx/core/ImageData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ravx {

// The older uncompressed file forms that documents may still hold: a 32-bit width, a 32-bit
// height (little-endian), then the pixels as the engine holds them (RGB texture: 3 floats per
// pixel; mask raster: 1 float). They come from outside, so the sizes are checked (both above 0,
// each at most ImageCompressorProxy::kMaxSide, the product at most kMaxPixels, in 64 bits)
// before anything is allocated, and nothing is ever written beyond the buffer.
class UncompressedRaster {
public:
    // A texture needs exactly width × height × 12 bytes after the header; read as profile 2.
    static std::shared_ptr<RGBImageData> readTexture(const uint8_t* bytes, size_t size);
    // A mask raster takes at most width × height values; missing ones are 0. At least one
    // whole row must be there, so a few bytes cannot make a huge mask.
    static std::shared_ptr<MaskImage> readMask(const uint8_t* bytes, size_t size);
};

} // namespace ravx
