/*
 * Opens a TIFF through a caller's read and seek procedures, gathers its directory into a Layout
 * and turns rows of samples into RGB floats. A caller takes the handle from openClient, fills the
 * Layout with readLayout, and asks directRoad whether the rows can be converted here. readStrips
 * then says where the rows lie, and convertRow does one row at a time. The converters check
 * nothing themselves: they pick the sample type from the Layout and index up to three samples per
 * pixel, so directRoad must have accepted it first.
 */
#include "ravx/io/TiffLayout.h"

#include "ravx/io/WorkingSpace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ravx::tiff {

namespace {

// Returning 1 tells libtiff the message is dealt with, so its global handlers stay silent.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
tmsize_t noWrite(thandle_t, void*, tmsize_t) { return 0; }
// TIFFClose calls this; whatever stands behind the handle stays open and remains its owner's to
// close.
int noClose(thandle_t) { return 0; }

template <typename T>
void convertContiguous(const uint8_t* row, const Layout& l, float scale, PixelRGB<float>* out)
{
    const T* in = reinterpret_cast<const T*>(row);
    const uint32_t n = l.samples;
    const bool grey = l.photometric != PHOTOMETRIC_RGB;
    const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t x = 0; x < l.width; ++x) {
        const T* p = in + size_t(x) * n;
        if (grey) {
            float v = float(p[0]) * scale;
            // White is zero here: an 8-bit 255 scales to 1.0 and becomes 0.0, black.
            if (invert)
                v = 1.0f - v;
            out[x] = { v, v, v };
        } else {
            out[x] = { float(p[0]) * scale, float(p[1]) * scale, float(p[2]) * scale };
        }
    }
}

} // namespace

TiffPtr openClient(thandle_t handle, TIFFReadWriteProc read, TIFFSeekProc seek, TIFFSizeProc size,
                   TIFFMapFileProc map, TIFFUnmapFileProc unmap)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // One allocation may take at most 2 GiB, so a huge size claimed by a tag fails instead of
    // being attempted.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 31);
    // "m": no mapping of our own besides what the procedures give.
    TIFF* tif = TIFFClientOpenExt("file", "rm", handle, read, noWrite, seek, noClose, size, map, unmap, options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif);
}

Layout readLayout(TIFF* tif)
{
    Layout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // Values outside TIFF's 1 to 8 count as upright.
    if (!TIFFGetField(tif, TIFFTAG_ORIENTATION, &l.orientation) || l.orientation < 1 || l.orientation > 8)
        l.orientation = 1;
    return l;
}

bool directRoad(const Layout& l)
{
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    // Fewer than three samples cannot pass as RGB, because the conversion reads p[0] to p[2].
    const bool rgb = l.photometric == PHOTOMETRIC_RGB && l.samples >= 3;
    if (!(grey || rgb) || l.samples == 0 || l.samples > 16)
        return false;
    if (l.format == SAMPLEFORMAT_IEEEFP)
        return l.bits == 32;
    return l.format == SAMPLEFORMAT_UINT && (l.bits == 8 || l.bits == 16 || l.bits == 32);
}

std::optional<Strips> readStrips(TIFF* tif, const Layout& l, uint64_t fileSize)
{
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const uint32_t bytes = l.bits / 8;
    // A row must hold every sample: 100 RGB pixels of 16 bits need 600 bytes. Separate planes of
    // RGB fail here, as their line covers one sample per pixel.
    if (l.height == 0 || lineSize <= 0 || uint64_t(l.width) * l.samples * bytes > uint64_t(lineSize))
        return std::nullopt;
    Strips s;
    s.line = size_t(lineSize);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &s.rowsPerStrip);
    // A missing tag defaults to the largest 32-bit value, which becomes one strip of the full
    // height; 0 becomes 1, keeping the division below defined.
    s.rowsPerStrip = std::clamp<uint32_t>(s.rowsPerStrip, 1, l.height);
    // Rounded up: 100 rows in strips of 32 make 4 strips, the last with 4 rows.
    s.count = (l.height + s.rowsPerStrip - 1) / s.rowsPerStrip;
    if (TIFFNumberOfStrips(tif) < s.count)
        return std::nullopt;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &s.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    // Byte order matters only for samples wider than one byte.
    s.inPlace = s.compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB
        && (bytes == 1 || !TIFFIsByteSwapped(tif)) && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets)
        && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) && offsets && counts;
    for (uint32_t k = 0; s.inPlace && k < s.count; ++k) {
        const uint64_t need = uint64_t(std::min(s.rowsPerStrip, l.height - k * s.rowsPerStrip)) * s.line;
        // The offset is compared with the file size first, so the unsigned subtraction cannot
        // wrap.
        s.inPlace = counts[k] >= need && offsets[k] <= fileSize && fileSize - offsets[k] >= need;
    }
    // The array belongs to the libtiff handle, so it is copied to outlive it.
    if (s.inPlace)
        s.offsets.assign(offsets, offsets + s.count);
    return s;
}

void samplesToWorking(const uint8_t* in, const Layout& l, uint32_t count, PixelRGB<float>* out)
{
    const uint32_t n = l.samples;
    if (l.photometric != PHOTOMETRIC_RGB) {
        const Srgb8Shares& t = srgb8Shares();
        const auto& grey = l.photometric == PHOTOMETRIC_MINISWHITE ? t.invertedGrey : t.grey;
        for (uint32_t x = 0; x < count; ++x)
            out[x] = grey[in[size_t(x) * n]];
        return;
    }
    srgb8ToWorking(in, n, count, out);
}

bool readsToWorking(const Layout& l, bool hasIccProfile)
{
    return directRoad(l) && !hasIccProfile && l.bits == 8 && l.format == SAMPLEFORMAT_UINT;
}

// One row of interleaved samples into floats, in the file's encoding or (toWorking) as
// working values.
void convertRow(const uint8_t* row, const Layout& l, bool toWorking, PixelRGB<float>* dst)
{
    if (toWorking) {
        samplesToWorking(row, l, l.width, dst);
    } else if (l.format == SAMPLEFORMAT_IEEEFP) {
        convertContiguous<float>(row, l, 1.0f, dst);
        // NaN and infinities become 0; finite values outside 0 to 1 are kept.
        for (uint32_t x = 0; x < l.width; ++x)
            for (float* v : { &dst[x].r, &dst[x].g, &dst[x].b })
                if (!std::isfinite(*v))
                    *v = 0.0f;
    } else if (l.bits == 8) {
        convertContiguous<uint8_t>(row, l, 1.0f / 255.0f, dst);
    } else if (l.bits == 16) {
        convertContiguous<uint16_t>(row, l, 1.0f / 65535.0f, dst);
    } else {
        // The largest sample rounds to 2^32 as a float and the scale to 2^-32, so white comes out
        // as exactly 1.0.
        convertContiguous<uint32_t>(row, l, float(1.0 / 4294967295.0), dst);
    }
}


} // namespace ravx::tiff
