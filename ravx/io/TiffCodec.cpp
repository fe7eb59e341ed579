/*
 * Decodes a TIFF held in memory into float RGB pixels. decodeTiff reads the layout, refuses
 * unacceptable sizes, allocates the picture and then fills it either directly from the samples or
 * through libtiff's RGBA conversion. The direct road converts interleaved strips in parallel, row
 * by row, while tiles and separate planes are read one after another through a single handle.
 * Orientation is only recorded, so rows stay in stored order. A failed read or a cancelled request
 * gives an empty image, not a partly filled one.
 */
#include "ravx/io/TiffCodec.h"

#include "ravx/core/ColorTransform.h"
#include "ravx/core/ThreadPool.h"
#include "ravx/io/TiffLayout.h"
#include "ravx/io/WorkingSpace.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ravx {

using namespace tiff;

namespace {

// The client data behind a libtiff handle. The bytes are a view, so the caller's buffer must
// outlive the handle, and so must this object, since the handle is given its address. Each thread
// needs one of its own because the position is changed by reading.
struct MemoryFile {
    std::span<const uint8_t> bytes;
    uint64_t position = 0;
};

// Returning 1 tells libtiff the whole file is mapped, so it can take data from the caller's buffer
// without read calls. The const_cast only fits the callback's signature. Nothing was really
// mapped, so unmapProc has nothing to release.
int mapProc(thandle_t h, void** base, toff_t* size)
{
    auto* f = static_cast<MemoryFile*>(h);
    *base = const_cast<uint8_t*>(f->bytes.data());
    *size = f->bytes.size();
    return 1;
}
void unmapProc(thandle_t, void*, toff_t) { }

TiffPtr openTiff(MemoryFile& file)
{
    return openClient(&file, memoryRead<MemoryFile>, memorySeek<MemoryFile>, memorySize<MemoryFile>, mapProc, unmapProc);
}

// Integer samples are scaled so that the largest value becomes 1: 255 in 8 bits, 65535 in 16.
// Values are copied out with memcpy because a sample in a byte buffer need not be aligned.
float sampleAt(const uint8_t* p, const Layout& l)
{
    switch (l.bits) {
    case 8: return float(*p) * (1.0f / 255.0f);
    case 16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return float(v) * (1.0f / 65535.0f);
    }
    // Four bytes are read here whatever the depth says, so only 32-bit samples may arrive. Float
    // samples keep their range, also below 0 and above 1, but NaN and infinity become 0 so that
    // they cannot spread through later arithmetic.
    default: {
        if (l.format == SAMPLEFORMAT_IEEEFP) {
            float f;
            std::memcpy(&f, p, 4);
            return std::isfinite(f) ? f : 0.0f;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        // Divided in double, as a float has too few bits to hold every 32-bit integer.
        return float(double(v) / 4294967295.0);
    }
    }
}

// Writes samples of `rowData` (one row, `count` pixels, `stride` samples apart,
// beginning with sample `first`) into channel `channel` of the output row (or
// all three for grey).
void storeSamples(const uint8_t* rowData, uint32_t count, uint32_t stride, const Layout& l, int channel,
                  PixelRGB<float>* out)
{
    const uint32_t bytes = l.bits / 8;
    const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t x = 0; x < count; ++x) {
        // The stride counts samples, not bytes: in 16-bit data with four samples per pixel, pixel
        // 10 starts at 10 * 4 * 2 = byte 80.
        float v = sampleAt(rowData + size_t(x) * stride * bytes, l);
        if (invert)
            v = 1.0f - v;
        if (channel < 0)
            out[x] = { v, v, v };
        else
            (&out[x].r)[channel] = v;
    }
}

// Strips of interleaved samples, on every core. Uncompressed strips are read where they lie
// in the file; others are decoded strip by strip, each piece of work through a libtiff handle
// of its own (a handle is not for two threads). No copy of the whole file's samples is made.
bool readContiguousStrips(TIFF* tif, std::span<const uint8_t> file, const Layout& l, bool toWorking,
                          const DecodeRequest& request, RGBImageData& out)
{
    const auto strips = readStrips(tif, l, file.size());
    if (!strips)
        return false;
    const uint32_t rowsPerStrip = strips->rowsPerStrip;
    const size_t line = strips->line;
    // Shared by all workers: the first failure or cancellation makes the others stop early and the
    // whole read answer false.
    std::atomic<bool> failed { false };
    if (strips->inPlace) {
        parallelForRows(int(l.height), [&](int y0, int y1) {
            if (request.cancelled()) {
                failed = true;
                return;
            }
            for (int y = y0; y < y1; ++y)
                convertRow(file.data() + strips->rowOffset(uint32_t(y)), l, toWorking, out.row(y));
        });
        return !failed && !request.cancelled();
    }

    const size_t threads = ThreadPool::shared().threadCount() + 1;
    // About four pieces per thread, so that a slow strip does not leave the rest idle. With 100
    // strips and 8 threads a piece is 100 / 32 = 3 strips. Larger pieces would balance worse,
    // smaller ones would open more handles.
    const size_t grain = std::max<size_t>(1, strips->count / (threads * 4));
    ThreadPool::shared().parallelFor(strips->count, grain, [&](size_t first, size_t last) {
        if (failed || request.cancelled()) {
            failed = true;
            return;
        }
        MemoryFile own { file };
        TiffPtr handle = openTiff(own);
        const tmsize_t stripSize = handle ? TIFFStripSize(handle.get()) : 0;
        // The rows are taken from the buffer at steps of `line` bytes, so a strip as libtiff sizes
        // it must hold at least rowsPerStrip of them.
        if (!handle || stripSize <= 0 || uint64_t(stripSize) < uint64_t(rowsPerStrip) * line) {
            failed = true;
            return;
        }
        std::vector<uint8_t> strip(static_cast<size_t>(stripSize));
        for (size_t s = first; s < last && !failed; ++s) {
            // The last strip may be short: with 100 rows in strips of 16, strip 6 begins at row 96
            // and has 4 rows.
            const uint32_t y0 = uint32_t(s) * rowsPerStrip, rows = std::min(rowsPerStrip, l.height - y0);
            const tmsize_t got = TIFFReadEncodedStrip(handle.get(), uint32_t(s), strip.data(), stripSize);
            // The buffer is reused between strips, so a short read has to fail; otherwise rows of
            // the previous strip would show up in this one.
            if (got < 0 || uint64_t(got) < uint64_t(rows) * line) {
                failed = true;
                return;
            }
            for (uint32_t r = 0; r < rows; ++r)
                convertRow(strip.data() + size_t(r) * line, l, toWorking, out.row(int(y0 + r)));
        }
    });
    return !failed && !request.cancelled();
}

bool readDirect(TIFF* tif, std::span<const uint8_t> file, const Layout& l, bool toWorking, const DecodeRequest& request,
                RGBImageData& out)
{
    if (!TIFFIsTiled(tif) && l.planar != PLANARCONFIG_SEPARATE)
        return readContiguousStrips(tif, file, l, toWorking, request, out);
    const bool grey = l.photometric != PHOTOMETRIC_RGB;
    const int channels = grey ? 1 : 3;
    const bool planar = l.planar == PLANARCONFIG_SEPARATE;
    const uint32_t bytes = l.bits / 8;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tif);
        if (tw == 0 || th == 0 || tileSize <= 0)
            return false;
        // In separate planes each tile holds one sample per pixel, in interleaved ones all of
        // them, extra samples such as alpha included.
        const uint32_t pixelSamples = planar ? 1 : l.samples;
        // Computed in 64 bits, so that large tile sides cannot wrap and slip past the check that
        // keeps reads inside the buffer.
        if (uint64_t(tw) * th * pixelSamples * bytes > uint64_t(tileSize))
            return false;
        std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
        for (uint32_t ty = 0; ty < l.height; ty += th) {
            if (request.cancelled())
                return false;
            for (uint32_t tx = 0; tx < l.width; tx += tw) {
                for (int c = 0; c < (planar ? channels : 1); ++c) {
                    if (TIFFReadTile(tif, tile.data(), tx, ty, 0, uint16_t(c)) < 0)
                        return false;
                    // Tiles at the right and bottom edges are stored at full size but only partly
                    // used. With a width of 1000 and tiles of 256, the tile at x = 768 gives 232
                    // columns, while its rows still lie 256 pixels apart.
                    const uint32_t rows = std::min(th, l.height - ty), cols = std::min(tw, l.width - tx);
                    for (uint32_t r = 0; r < rows; ++r) {
                        const uint8_t* src = tile.data() + size_t(r) * tw * pixelSamples * bytes;
                        PixelRGB<float>* dst = out.row(int(ty + r)) + tx;
                        if (planar)
                            storeSamples(src, cols, 1, l, grey ? -1 : c, dst);
                        else
                            for (int k = 0; k < channels; ++k)
                                storeSamples(src + size_t(k) * bytes, cols, l.samples, l, grey ? -1 : k, dst);
                    }
                }
            }
        }
        return true;
    }
    // Only strips in separate planes get this far. Each plane is read from top to bottom before
    // the next, because compressed rows can only be reached in order, and each fills one channel
    // of the rows already visited.
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const uint32_t pixelSamples = planar ? 1 : l.samples;
    if (lineSize <= 0 || uint64_t(l.width) * pixelSamples * bytes > uint64_t(lineSize))
        return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    for (int c = 0; c < (planar ? channels : 1); ++c) {
        for (uint32_t y = 0; y < l.height; ++y) {
            // Asked once every 32 rows, which keeps the check cheap.
            if ((y & 31) == 0 && request.cancelled())
                return false;
            if (TIFFReadScanline(tif, line.data(), y, uint16_t(c)) < 0)
                return false;
            PixelRGB<float>* dst = out.row(int(y));
            if (planar)
                storeSamples(line.data(), l.width, 1, l, grey ? -1 : c, dst);
            else
                for (int k = 0; k < channels; ++k)
                    storeSamples(line.data() + size_t(k) * bytes, l.width, l.samples, l, grey ? -1 : k, dst);
        }
    }
    return true;
}

// Lets libtiff convert layouts the direct road does not take. The result is 8 bits per channel,
// and the alpha that comes with it is dropped.
bool readThroughRGBA(TIFF* tif, const Layout& l, RGBImageData& out)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return false;
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, message))
        return false;
    // Rows as stored: the orientation is applied afterwards, as for every format.
    img.req_orientation = img.orientation;
    std::vector<uint32_t> raster(size_t(l.width) * l.height);
    const int ok = TIFFRGBAImageGet(&img, raster.data(), l.width, l.height);
    // Ends before the result is looked at, so that a failed conversion also releases what
    // TIFFRGBAImageBegin set up.
    TIFFRGBAImageEnd(&img);
    if (!ok)
        return false;
    for (uint32_t y = 0; y < l.height; ++y) {
        PixelRGB<float>* dst = out.row(int(y));
        const uint32_t* src = raster.data() + size_t(y) * l.width;
        for (uint32_t x = 0; x < l.width; ++x)
            dst[x] = { TIFFGetR(src[x]) / 255.0f, TIFFGetG(src[x]) / 255.0f, TIFFGetB(src[x]) / 255.0f };
    }
    return true;
}

} // namespace

bool readTiffInfo(std::span<const uint8_t> file, ImageFileInfo& info)
{
    MemoryFile memory { file };
    TiffPtr tif = openTiff(memory);
    if (!tif)
        return false;
    const Layout l = readLayout(tif.get());
    // Sizes are unsigned 32-bit in the file; without the limit a huge one would turn negative as
    // an int.
    info.width = int(std::min<uint32_t>(l.width, INT32_MAX));
    info.height = int(std::min<uint32_t>(l.height, INT32_MAX));
    info.bitsPerSample = l.bits;
    info.orientation = l.orientation;
    return info.valid();
}

DecodedImage decodeTiff(std::span<const uint8_t> file, const DecodeRequest& request)
{
    MemoryFile memory { file };
    TiffPtr tif = openTiff(memory);
    if (!tif)
        return {};
    const Layout l = readLayout(tif.get());
    // Must come before the pixels are allocated, as the sizes are whatever the file claims.
    if (!acceptableImageSize(l.width, l.height))
        return {};
    DecodedImage result;
    uint32_t iccLength = 0;
    void* icc = nullptr;
    // The profile's memory belongs to the libtiff handle, which is gone when this function
    // returns, so it is copied.
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
        result.iccProfile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccLength);
    const bool direct = directRoad(l);
    // 8-bit sRGB in strips goes to working values in the same pass as it is read.
    result.inWorkingSpace = readsToWorking(l, !result.iccProfile.empty()) && !TIFFIsTiled(tif.get())
        && l.planar != PLANARCONFIG_SEPARATE;
    // Allocated without a first fill because the read writes every pixel. Returning an empty image
    // on failure is what keeps unwritten pixels from the caller.
    result.pixels = RGBImageData(_Size<int>(int(l.width), int(l.height)), Unfilled,
                                 result.inWorkingSpace ? ColorProfileWorking : ColorProfileSRGB);
    result.orientation = l.orientation;
    // The RGBA road delivers 8 bits whatever depth the file has.
    result.bitsPerSample = direct ? l.bits : 8;
    if (!(direct ? readDirect(tif.get(), file, l, result.inWorkingSpace, request, result.pixels)
                 : readThroughRGBA(tif.get(), l, result.pixels)))
        return {};
    if (request.cancelled())
        return {};
    return result;
}

} // namespace ravx
