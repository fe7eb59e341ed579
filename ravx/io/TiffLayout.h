#pragma once

#include "ravx/core/ImageData.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// libtiff's client procedures over a file in memory: `F` has `bytes` (data(), size()) and a
// `position`. A read past the end gives what is there; a seek moves the position only.
template <typename F> tmsize_t memoryRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* f = static_cast<F*>(h);
    if (size <= 0 || f->position >= f->bytes.size())
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(size), f->bytes.size() - f->position);
    std::memcpy(buf, f->bytes.data() + f->position, n);
    f->position += n;
    return tmsize_t(n);
}
template <typename F> toff_t memorySeek(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<F*>(h);
    const uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->bytes.size() : 0;
    f->position = base + off;
    return f->position;
}
template <typename F> toff_t memorySize(thandle_t h) { return static_cast<F*>(h)->bytes.size(); }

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

// `count` pixels of 8-bit sRGB samples (a layout readsToWorking accepts) into working values.
void samplesToWorking(const uint8_t* in, const Layout& l, uint32_t count, PixelRGB<float>* out);

// One row of interleaved samples into floats, in the file's encoding or (toWorking) as
// working values.
void convertRow(const uint8_t* row, const Layout& l, bool toWorking, PixelRGB<float>* dst);

} // namespace ravx::tiff
