#include "ravx/io/ImageWriter.h"

#include "ravx/core/ColorTransform.h"
#include "ravx/core/AtomicFileWrite.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <vector>

namespace ravx {

namespace {

// Rows converted and quantised at a time: bounded memory, and large enough for
// the colour transform to spread over threads.
constexpr int kStripRows = 64;

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

template <typename T> void quantise(const PixelRGB<float>* in, T* out, size_t pixels, float scale)
{
    const float* f = reinterpret_cast<const float*>(in);
    for (size_t i = 0; i < pixels * 3; ++i) {
        const float v = f[i];
        // Not-a-number becomes black, as in clamp().
        const float c = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
        out[i] = T(std::lround(c * scale));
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
    const int w = data.width();
    const size_t bytesPerSample = bits == 16 ? 2 : 1;
    std::vector<PixelRGB<float>> converted(size_t(w) * kStripRows);
    std::vector<uint8_t> row(size_t(w) * 3 * bytesPerSample * kStripRows);
    for (int y0 = 0; y0 < data.height(); y0 += kStripRows) {
        const int rows = std::min(kStripRows, data.height() - y0);
        const size_t pixels = size_t(w) * size_t(rows);
        if (!colorTransformIpp(data.row(y0), converted.data(), data.colorProfile(), profile, ColorDataTypeRGBFloat,
                               { w, rows }))
            return false;
        if (bits == 16)
            quantise(converted.data(), reinterpret_cast<uint16_t*>(row.data()), pixels, 65535.0f);
        else
            quantise(converted.data(), row.data(), pixels, 255.0f);
        for (int r = 0; r < rows; ++r)
            if (TIFFWriteScanline(tif, row.data() + size_t(r) * size_t(w) * 3 * bytesPerSample, uint32_t(y0 + r), 0) < 0)
                return false;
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
