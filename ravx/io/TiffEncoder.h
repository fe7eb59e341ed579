#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ravx {

// How encodeTiff writes its file: an RGB TIFF in strips, little-endian.
struct TiffEncodeOptions {
    int compression = 1;           // TIFF's tag value: 1 none, 5 LZW, 8 or 32946 Deflate (with the horizontal predictor)
    int rowsPerStrip = 0;          // 0: libtiff's default (strips of about 8 KB)
    float xResolution = 0, yResolution = 0; // written when xResolution > 0
    int resolutionUnit = 2;        // 2 per inch, 3 per centimetre
    std::span<const uint8_t> iccProfile; // embedded when not empty
};

// Interleaved rows of 8- or 16-bit samples (`bits`), `stride` bytes apart, `samples` per pixel
// of which the first three are RGB (a fourth, padding, is dropped), as a TIFF file in memory.
// Strips are packed and compressed on every core, each with libtiff's own codec, and written
// in order, so the file holds the strips a serial write gives. Empty when it fails.
std::vector<uint8_t> encodeTiff(const uint8_t* pixels, size_t stride, int width, int height, int bits, int samples,
                                const TiffEncodeOptions& options);

} // namespace ravx
