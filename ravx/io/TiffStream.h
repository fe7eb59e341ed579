#pragma once

#include "ravx/core/StreamedPixels.h"

#include <memory>
#include <string>
#include <vector>

namespace ravx {

// What the reader keeps beside the pixels.
struct TiffStreamFacts {
    std::vector<uint8_t> iccProfile;
    int bitsPerSample = 0;
};

// Rows are read in chunks of as many rows as this many bytes of working pixels hold (at least
// one piece), on strip boundaries: just under three 2 MB pages, which is what a large block
// of working pixels takes; chunks of kept 8-bit lines are a quarter of it.
inline constexpr size_t kTiffStreamChunkBytes = size_t(6) << 20;

// The full-resolution pixels of a strip-organised TIFF read from the file as a render asks for
// them: grey or RGB, 8, 16 or 32 bits, uncompressed or compressed strips, stored upright.
// Each piece of rows is read (uncompressed rows where they lie, by pread; compressed strips
// through a libtiff handle per thread, never a strip twice). 8-bit sRGB rows are kept as the
// file's samples and converted as they are read out; every other layout is converted as it
// is read. Either way each pixel is what the whole decode gives. Null for every other file or layout
// (tiles, planar samples, palettes, CMYK, JPEG strips, an orientation to apply, a DNG): those
// are decoded whole. The file stays open; a read after it changed or was cut short fails.
std::shared_ptr<StreamedPixels> openTiffStream(const std::string& path, TiffStreamFacts* facts = nullptr,
                                               size_t chunkBytes = kTiffStreamChunkBytes);

} // namespace ravx
