#pragma once

#include "ravx/core/ImageData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ravx {

// The engine's compressed file forms for textures (RGB) and mask rasters (one channel).
// Lossless: uncompress(compress(x)) is x bit for bit, colour profile included.
//
// Layout, little-endian: a 32-byte header ("RVXZ", version, channels, width, height,
// colour profile, rows per band, band count, reserved), one 32-bit compressed length per
// band, then one zlib stream per band of rows. Inside a band each channel's floats are
// split into four byte planes, each delta-coded, so smooth values deflate well. Bands
// compress and decompress in parallel.
//
// Reading trusts nothing: every field is checked against the limits and the payload
// length before anything is allocated, and any fault gives an empty result. Nothing
// here throws.
class ImageCompressorProxy {
public:
    static constexpr int kMaxSide = 1 << 16;
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

    // The compressed bytes; empty for empty data or on failure.
    static std::vector<uint8_t> compress(const RGBImageData& data);
    static std::vector<uint8_t> compress(const std::shared_ptr<const RGBImageData>& data);
    // The same into `bytes`; false (and `bytes` emptied) when nothing was made.
    static bool compress(const RGBImageData& data, std::vector<uint8_t>& bytes);
    static bool compress(const std::shared_ptr<const RGBImageData>& data, std::vector<uint8_t>& bytes);

    // The pixel data, or null when the bytes are not a well-formed compressed texture.
    static std::shared_ptr<RGBImageData> uncompress(const uint8_t* bytes, size_t size);
    static std::shared_ptr<RGBImageData> uncompress(const std::vector<uint8_t>& bytes)
    {
        return uncompress(bytes.data(), bytes.size());
    }

    static std::vector<uint8_t> compressMask(const MaskImage& mask);
    static std::vector<uint8_t> compressMask(const std::shared_ptr<const MaskImage>& mask);
    static std::shared_ptr<MaskImage> uncompressMask(const uint8_t* bytes, size_t size);
    static std::shared_ptr<MaskImage> uncompressMask(const std::vector<uint8_t>& bytes)
    {
        return uncompressMask(bytes.data(), bytes.size());
    }
};

} // namespace ravx
