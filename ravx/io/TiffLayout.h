#pragma once

#include "ravx/core/ImageData.h"

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What the TIFF decoder and the streamed TIFF source share: the handle, the layout read off a
// directory, and the conversion of a row of interleaved samples into floats.
namespace ravx::tiff {

struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, Closer>;

// A libtiff handle over client procedures, with quiet error handlers and an allocation cap.
TiffPtr openClient(thandle_t handle, TIFFReadWriteProc read, TIFFSeekProc seek, TIFFSizeProc size,
                   TIFFMapFileProc map, TIFFUnmapFileProc unmap);

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = 1;
};

Layout readLayout(TIFF* tif);
// Grey or RGB in 8, 16 or 32 bits (integer, or 32-bit float): read directly, not through RGBA.
bool directRoad(const Layout& l);
// Whether 8-bit sRGB samples of this layout go to working values as they are read (no profile).
bool readsToWorking(const Layout& l, bool hasIccProfile);

// The strips of a contiguous, strip-organised picture.
struct Strips {
    size_t line = 0; // bytes of one row of samples
    uint32_t rowsPerStrip = 0, count = 0;
    uint16_t compression = COMPRESSION_NONE;
    // Uncompressed, no bit reversal, no byte swapping, every strip whole inside the file: the
    // rows can be read where they lie, any row on its own.
    bool inPlace = false;
    std::vector<uint64_t> offsets; // with inPlace
    uint64_t rowOffset(uint32_t y) const { return offsets[y / rowsPerStrip] + uint64_t(y % rowsPerStrip) * line; }
};
// None when the directory's strips cannot hold the picture.
std::optional<Strips> readStrips(TIFF* tif, const Layout& l, uint64_t fileSize);

// One row of interleaved samples into floats, in the file's encoding or (toWorking) as
// working values.
void convertRow(const uint8_t* row, const Layout& l, bool toWorking, PixelRGB<float>* dst);

} // namespace ravx::tiff
