#include "ravx/io/ImageWriter.h"

#include "ravx/core/AtomicFileWrite.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/core/ThreadPool.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <vector>

namespace ravx {

namespace {

// Rows per strip, and strips converted together on every core before they are written: a
// bounded buffer, however large the image.
constexpr int kStripRows = 64;
constexpr int kStripsPerBatch = 16;

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Clamped to 0…1 (not-a-number becomes black, as in clamp()) and rounded half away from zero,
// as lround does, in a form that vectorises: the fraction of a non-negative float is exact.
template <typename T> void quantise(const PixelRGB<float>* in, T* __restrict out, size_t pixels, float scale)
{
    const float* __restrict f = reinterpret_cast<const float*>(in);
    for (size_t i = 0; i < pixels * 3; ++i) {
        const float v = f[i];
        const float c = (v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * scale;
        const float whole = float(int(c));
        out[i] = T(whole + (c - whole >= 0.5f ? 1.0f : 0.0f));
    }
}

bool fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

bool writeStrips(TIFF* tif, const RGBImageData& data, int bits, ImageDataColorProfileType profile)
{
    const int w = data.width(), h = data.height();
    const size_t rowBytes = size_t(w) * 3 * (bits == 16 ? 2 : 1);
    const int batchRows = kStripRows * kStripsPerBatch;
    std::vector<uint8_t> batch(rowBytes * size_t(batchRows));
    for (int y0 = 0; y0 < h; y0 += batchRows) {
        const int rows = std::min(batchRows, h - y0);
        // Converted and quantised on every core, a few rows at a time with a buffer of their own.
        std::atomic<bool> converted { true };
        parallelForRows(rows, [&](int r0, int r1) {
            const size_t pixels = size_t(w) * size_t(r1 - r0);
            std::vector<PixelRGB<float>> encoded(pixels);
            if (!colorTransformIpp(data.row(y0 + r0), encoded.data(), data.colorProfile(), profile,
                                   ColorDataTypeRGBFloat, { w, r1 - r0 })) {
                converted = false;
                return;
            }
            uint8_t* out = batch.data() + size_t(r0) * rowBytes;
            if (bits == 16)
                quantise(encoded.data(), reinterpret_cast<uint16_t*>(out), pixels, 65535.0f);
            else
                quantise(encoded.data(), out, pixels, 255.0f);
        }, 8);
        if (!converted)
            return false;
        for (int s0 = 0; s0 < rows; s0 += kStripRows) {
            const int stripRows = std::min(kStripRows, rows - s0);
            const uint32_t strip = uint32_t((y0 + s0) / kStripRows);
            if (TIFFWriteEncodedStrip(tif, strip, batch.data() + size_t(s0) * rowBytes,
                                      tmsize_t(rowBytes * size_t(stripRows))) < 0)
                return false;
        }
#ifdef __linux__
        // The disk starts on what is written while the next batch is converted, so the
        // atomic save's closing fsync waits for the last batch only. A hint: failure is harmless.
        ::sync_file_range(TIFFFileno(tif), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    return true;
}

} // namespace

bool ImageWriter::writeTiff(const std::string& path, const RGBImageData& data, int bitsPerSample,
                            ImageDataColorProfileType profile, bool embedProfile, std::string* error)
{
    if (bitsPerSample != 8 && bitsPerSample != 16)
        return fail(error, "TIFF export supports 8 or 16 bits per sample");
    if (data.isEmpty())
        return fail(error, "There is no image to write");
    if (!isSupportedColorProfile(profile) || !isSupportedColorProfile(data.colorProfile()))
        return fail(error, "Unknown colour profile");
    const std::vector<uint8_t>& icc = iccProfileData(profile);

    bool written = false;
    const bool ok = writeFileAtomically(path, [&](int fd) {
        // libtiff closes the descriptor it is given; the atomic writer still needs its own.
        const int own = ::dup(fd);
        if (own < 0)
            return false;
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
        TIFF* tif = TIFFFdOpenExt(own, path.c_str(), "w", options);
        TIFFOpenOptionsFree(options);
        if (!tif) {
            ::close(own);
            return false;
        }
        bool good = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(data.width()))
            && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(data.height()))
            && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3))
            && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bitsPerSample))
            && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB))
            && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG))
            && TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE))
            && TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT))
            && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kStripRows));
        if (good && embedProfile && !icc.empty())
            good = TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
        good = good && writeStrips(tif, data, bitsPerSample, profile);
        good = good && TIFFFlush(tif) == 1;
        TIFFClose(tif);
        written = good;
        return good;
    });
    if (!ok)
        return fail(error, written ? "Could not save \"" + path + "\"" : "Could not write \"" + path + "\"");
    return true;
}

} // namespace ravx
