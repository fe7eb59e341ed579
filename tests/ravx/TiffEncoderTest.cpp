#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "ravx/io/TiffEncoder.h"

#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ravx;

namespace {

struct Strips {
    std::vector<uint8_t> pixels;                // decoded, packed RGB rows
    std::vector<std::vector<uint8_t>> raw;      // each strip as stored
    uint32_t rowsPerStrip = 0;
};

Strips readBack(const std::string& path)
{
    Strips s;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return s;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &s.rowsPerStrip);
    const tmsize_t line = TIFFScanlineSize(tif);
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    s.pixels.resize(size_t(line) * height);
    for (uint32_t y = 0; y < height; ++y)
        if (TIFFReadScanline(tif, s.pixels.data() + size_t(line) * y, y, 0) < 0)
            s.pixels.clear();
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    for (uint32_t i = 0; counts && i < TIFFNumberOfStrips(tif); ++i) {
        s.raw.emplace_back(size_t(counts[i]));
        TIFFReadRawStrip(tif, i, s.raw.back().data(), tmsize_t(counts[i]));
    }
    TIFFClose(tif);
    return s;
}

// The serial road the encoder replaces: libtiff's scanline writes, one row after another.
void writeSerially(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int bits,
                   int compression)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression != COMPRESSION_NONE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<uint8_t> row(size_t(width) * 3 * size_t(bits / 8));
    for (int y = 0; y < height; ++y) {
        std::copy_n(rgb.begin() + ptrdiff_t(row.size()) * y, row.size(), row.begin());
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 0);
    }
    TIFFClose(tif);
}

} // namespace

// Strips made on every core decode to the same pixels as a serial write's (and, uncompressed
// or LZW, are the same bytes),
// whatever the compression, depth, padding sample or a last strip cut short.
TEST(TiffEncoder, StripsEqualASerialWrite)
{
    fixtures::TempFolder folder;
    const struct {
        int width, height, bits, samples, compression;
    } cases[] = {
        { 700, 333, 8, 3, COMPRESSION_NONE }, { 700, 333, 8, 3, COMPRESSION_LZW },
        { 701, 290, 8, 3, COMPRESSION_ADOBE_DEFLATE }, { 300, 517, 16, 4, COMPRESSION_NONE },
        { 300, 517, 16, 4, COMPRESSION_LZW }, { 300, 517, 16, 4, COMPRESSION_DEFLATE }, { 5, 3, 8, 3, COMPRESSION_LZW },
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.bits)
            + " bits, compression " + std::to_string(c.compression);
        const int bytes = c.bits / 8;
        const size_t stride = size_t(c.width) * size_t(c.samples * bytes) + 5; // rows not packed end to end
        std::vector<uint8_t> source(stride * size_t(c.height), 0xEE), rgb;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int s = 0; s < 3 * bytes; ++s) {
                    // Smooth areas and noise, so the codecs have both to work on.
                    const uint8_t v = uint8_t(x < c.width / 2 ? (x + y * s) / 3 : (x * 131 + y * 71 + s * 29) ^ (x >> 2));
                    source[size_t(y) * stride + size_t(x) * size_t(c.samples * bytes) + size_t(s)] = v;
                    rgb.push_back(v);
                }
        TiffEncodeOptions options;
        options.compression = c.compression;
        const std::vector<uint8_t> file = encodeTiff(source.data(), stride, c.width, c.height, c.bits, c.samples, options);
        ASSERT_FALSE(file.empty()) << what;
        const std::string parallel = folder.file("parallel.tif"), serial = folder.file("serial.tif");
        std::ofstream(parallel, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        writeSerially(serial, rgb, c.width, c.height, c.bits, c.compression);
        const Strips ours = readBack(parallel), theirs = readBack(serial);
        EXPECT_TRUE(ours.pixels == rgb) << what;
        EXPECT_TRUE(ours.pixels == theirs.pixels) << what;
        EXPECT_EQ(ours.rowsPerStrip, theirs.rowsPerStrip) << what;
        EXPECT_GT(ours.raw.size(), c.height > 10 ? 4u : 0u) << what;
        // Deflate's bytes may differ: libtiff hands a whole strip to another deflate library
        // than the one it feeds row by row. Both inflate to the same rows.
        if (c.compression == COMPRESSION_NONE || c.compression == COMPRESSION_LZW) {
            EXPECT_TRUE(ours.raw == theirs.raw) << what;
        }
    }
}

TEST(TiffEncoder, RefusesWhatItCannotWrite)
{
    const std::vector<uint8_t> pixels(64 * 3, 1);
    EXPECT_TRUE(encodeTiff(nullptr, 24, 8, 8, 8, 3, {}).empty());
    EXPECT_TRUE(encodeTiff(pixels.data(), 23, 8, 8, 8, 3, {}).empty()); // stride shorter than a row
    EXPECT_TRUE(encodeTiff(pixels.data(), 24, 8, 8, 12, 3, {}).empty());
    EXPECT_TRUE(encodeTiff(pixels.data(), 24, 0, 8, 8, 3, {}).empty());
    TiffEncodeOptions jpeg;
    jpeg.compression = COMPRESSION_JPEG;
    EXPECT_TRUE(encodeTiff(pixels.data(), 24, 8, 8, 8, 3, jpeg).empty());
    EXPECT_FALSE(encodeTiff(pixels.data(), 24, 8, 8, 8, 3, {}).empty());
}
