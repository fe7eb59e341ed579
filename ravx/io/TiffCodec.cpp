#include "ravx/io/TiffCodec.h"

#include "ravx/core/ColorTransform.h"
#include "ravx/core/ThreadPool.h"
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

namespace {

struct MemoryFile {
    std::span<const uint8_t> bytes;
    uint64_t position = 0;
};

tmsize_t readProc(thandle_t h, void* buf, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(h);
    if (size <= 0 || f->position >= f->bytes.size())
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(size), f->bytes.size() - f->position);
    std::memcpy(buf, f->bytes.data() + f->position, n);
    f->position += n;
    return tmsize_t(n);
}
tmsize_t writeProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->bytes.size() : 0;
    f->position = base + off;
    return f->position;
}
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
int mapProc(thandle_t h, void** base, toff_t* size)
{
    auto* f = static_cast<MemoryFile*>(h);
    *base = const_cast<uint8_t*>(f->bytes.data());
    *size = f->bytes.size();
    return 1;
}
void unmapProc(thandle_t, void*, toff_t) { }
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr openTiff(MemoryFile& file)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 31);
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &file, readProc, writeProc, seekProc, closeProc, sizeProc,
                                  mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    return TiffPtr(tif);
}

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = 1;
};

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
    if (!TIFFGetField(tif, TIFFTAG_ORIENTATION, &l.orientation) || l.orientation < 1 || l.orientation > 8)
        l.orientation = 1;
    return l;
}

bool directRoad(const Layout& l)
{
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool rgb = l.photometric == PHOTOMETRIC_RGB && l.samples >= 3;
    if (!(grey || rgb) || l.samples == 0 || l.samples > 16)
        return false;
    if (l.format == SAMPLEFORMAT_IEEEFP)
        return l.bits == 32;
    return l.format == SAMPLEFORMAT_UINT && (l.bits == 8 || l.bits == 16 || l.bits == 32);
}

float sampleAt(const uint8_t* p, const Layout& l)
{
    switch (l.bits) {
    case 8: return float(*p) * (1.0f / 255.0f);
    case 16: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return float(v) * (1.0f / 65535.0f);
    }
    default: {
        if (l.format == SAMPLEFORMAT_IEEEFP) {
            float f;
            std::memcpy(&f, p, 4);
            return std::isfinite(f) ? f : 0.0f;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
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
        float v = sampleAt(rowData + size_t(x) * stride * bytes, l);
        if (invert)
            v = 1.0f - v;
        if (channel < 0)
            out[x] = { v, v, v };
        else
            (&out[x].r)[channel] = v;
    }
}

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
            if (invert)
                v = 1.0f - v;
            out[x] = { v, v, v };
        } else {
            out[x] = { float(p[0]) * scale, float(p[1]) * scale, float(p[2]) * scale };
        }
    }
}

// 8-bit sRGB samples straight into working RGB.
void convertToWorking(const uint8_t* in, const Layout& l, PixelRGB<float>* out)
{
    const Srgb8Shares& t = srgb8Shares();
    const uint32_t n = l.samples;
    if (l.photometric != PHOTOMETRIC_RGB) {
        const auto& grey = l.photometric == PHOTOMETRIC_MINISWHITE ? t.invertedGrey : t.grey;
        for (uint32_t x = 0; x < l.width; ++x)
            out[x] = grey[in[size_t(x) * n]];
        return;
    }
    srgb8ToWorking(in, n, l.width, out);
}

// One row of interleaved samples into floats, in the file's encoding or (toWorking) as
// working values.
void convertRow(const uint8_t* row, const Layout& l, bool toWorking, PixelRGB<float>* dst)
{
    if (toWorking) {
        convertToWorking(row, l, dst);
    } else if (l.format == SAMPLEFORMAT_IEEEFP) {
        convertContiguous<float>(row, l, 1.0f, dst);
        for (uint32_t x = 0; x < l.width; ++x)
            for (float* v : { &dst[x].r, &dst[x].g, &dst[x].b })
                if (!std::isfinite(*v))
                    *v = 0.0f;
    } else if (l.bits == 8) {
        convertContiguous<uint8_t>(row, l, 1.0f / 255.0f, dst);
    } else if (l.bits == 16) {
        convertContiguous<uint16_t>(row, l, 1.0f / 65535.0f, dst);
    } else {
        convertContiguous<uint32_t>(row, l, float(1.0 / 4294967295.0), dst);
    }
}

// Strips of interleaved samples, on every core. Uncompressed strips are read where they lie
// in the file; others are decoded strip by strip, each piece of work through a libtiff handle
// of its own (a handle is not for two threads). No copy of the whole file's samples is made.
bool readContiguousStrips(TIFF* tif, std::span<const uint8_t> file, const Layout& l, bool toWorking,
                          const DecodeRequest& request, RGBImageData& out)
{
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const uint32_t bytes = l.bits / 8;
    if (lineSize <= 0 || uint64_t(l.width) * l.samples * bytes > uint64_t(lineSize))
        return false;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, l.height);
    const uint32_t strips = (l.height + rowsPerStrip - 1) / rowsPerStrip;
    if (TIFFNumberOfStrips(tif) < strips)
        return false;
    uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    const size_t line = size_t(lineSize);

    // Where the file's own bytes can be read as they are: no compression, no bit reversal,
    // no byte swapping, every strip whole inside the file.
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    bool inPlace = compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB
        && (bytes == 1 || !TIFFIsByteSwapped(tif)) && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets)
        && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) && offsets && counts;
    for (uint32_t s = 0; inPlace && s < strips; ++s) {
        const uint64_t need = uint64_t(std::min(rowsPerStrip, l.height - s * rowsPerStrip)) * line;
        inPlace = counts[s] >= need && offsets[s] <= file.size() && file.size() - offsets[s] >= need;
    }
    std::atomic<bool> failed { false };
    if (inPlace) {
        parallelForRows(int(l.height), [&](int y0, int y1) {
            if (request.cancelled()) {
                failed = true;
                return;
            }
            for (int y = y0; y < y1; ++y) {
                const uint32_t s = uint32_t(y) / rowsPerStrip;
                const uint8_t* row = file.data() + offsets[s] + size_t(uint32_t(y) - s * rowsPerStrip) * line;
                convertRow(row, l, toWorking, out.row(y));
            }
        });
        return !failed && !request.cancelled();
    }

    const size_t threads = ThreadPool::shared().threadCount() + 1;
    const size_t grain = std::max<size_t>(1, strips / (threads * 4));
    ThreadPool::shared().parallelFor(strips, grain, [&](size_t first, size_t last) {
        if (failed || request.cancelled()) {
            failed = true;
            return;
        }
        MemoryFile own { file };
        TiffPtr handle = openTiff(own);
        const tmsize_t stripSize = handle ? TIFFStripSize(handle.get()) : 0;
        if (!handle || stripSize <= 0 || uint64_t(stripSize) < uint64_t(rowsPerStrip) * line) {
            failed = true;
            return;
        }
        std::vector<uint8_t> strip(static_cast<size_t>(stripSize));
        for (size_t s = first; s < last && !failed; ++s) {
            const uint32_t y0 = uint32_t(s) * rowsPerStrip, rows = std::min(rowsPerStrip, l.height - y0);
            const tmsize_t got = TIFFReadEncodedStrip(handle.get(), uint32_t(s), strip.data(), stripSize);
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
        const uint32_t pixelSamples = planar ? 1 : l.samples;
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
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const uint32_t pixelSamples = planar ? 1 : l.samples;
    if (lineSize <= 0 || uint64_t(l.width) * pixelSamples * bytes > uint64_t(lineSize))
        return false;
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    for (int c = 0; c < (planar ? channels : 1); ++c) {
        for (uint32_t y = 0; y < l.height; ++y) {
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
    if (!acceptableImageSize(l.width, l.height))
        return {};
    DecodedImage result;
    uint32_t iccLength = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
        result.iccProfile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccLength);
    const bool direct = directRoad(l);
    // 8-bit sRGB in strips goes to working values in the same pass as it is read.
    result.inWorkingSpace = direct && result.iccProfile.empty() && l.bits == 8 && l.format == SAMPLEFORMAT_UINT
        && !TIFFIsTiled(tif.get()) && l.planar != PLANARCONFIG_SEPARATE;
    result.pixels = RGBImageData(_Size<int>(int(l.width), int(l.height)), Unfilled,
                                 result.inWorkingSpace ? ColorProfileWorking : ColorProfileSRGB);
    result.orientation = l.orientation;
    result.bitsPerSample = direct ? l.bits : 8;
    if (!(direct ? readDirect(tif.get(), file, l, result.inWorkingSpace, request, result.pixels)
                 : readThroughRGBA(tif.get(), l, result.pixels)))
        return {};
    if (request.cancelled())
        return {};
    return result;
}

} // namespace ravx
