// TIFF strips are read on every core, uncompressed ones where they lie in the file and the
// others through a handle per worker; 8-bit sRGB goes to working values in the same pass.
// Every road must give the pixels of the plain float colour road.
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/io/ImageReader.h"
#include "ravx/io/TiffStream.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace ravx;

namespace {

// Neither side divides evenly: 29 rows in strips of 5, 4, 7, 6 or 3 leave a last strip of 4, 1, 1,
// 5 or 2 rows, so each of those layouts also covers a short final strip.
constexpr int W = 37, H = 29;

// The last two members have defaults, so a case names bits or fill order only when it departs from
// 8-bit, most significant bit first.
struct Layout {
    const char* name;
    uint16_t compression;
    uint32_t rowsPerStrip; // 0: one strip
    uint16_t photometric;
    uint16_t samples;
    uint16_t bits = 8;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
};

// Writer and expectation both compute samples here, so no reference image is stored. For x=1, y=2,
// c=1 the sum 7+26+101+2 gives 136 in 8 bits and 136*257+2 = 34954 in 16. The added (x + c) keeps
// 16-bit samples from being plain widened bytes. At v = 255 the sum can wrap in uint16_t, which
// does no harm as both sides get the same wrapped value.
uint16_t sampleAt(int x, int y, int c, int bits)
{
    const int v = (x * 7 + y * 13 + c * 101 + (x * y) % 17) % 256;
    return bits == 16 ? uint16_t(v * 257 + (x + c) % 200) : uint16_t(v);
}

bool write(const std::string& path, const Layout& l)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    // TIFFSetField is variadic and cannot convert its arguments, so each value is cast to the
    // width libtiff reads for that tag.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(W));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(H));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(tif, TIFFTAG_FILLORDER, l.fillOrder);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip ? l.rowsPerStrip : uint32_t(H));
    // The predictor tag belongs to the LZW and deflate codecs. It is known to libtiff only once
    // the compression is set, so this has to come after TIFFTAG_COMPRESSION.
    if (l.compression != COMPRESSION_NONE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    // The fourth sample is declared as unassociated alpha. It is filled from sampleAt like the
    // others, while expected() leaves it out, so the reader must return the colours unchanged by
    // it.
    if (l.samples == 4) {
        const uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    const size_t bytes = l.bits / 8;
    std::vector<uint8_t> row(size_t(W) * l.samples * bytes);
    bool ok = true;
    for (int y = 0; y < H && ok; ++y) {
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < l.samples; ++c) {
                const uint16_t v = sampleAt(x, y, c, l.bits);
                // Byte position of an interleaved sample: with 3 samples of 2 bytes, x=2, c=1
                // lands at (6+1)*2 = 14. Two-byte samples are copied in the host's order, which is
                // what libtiff expects from its caller.
                uint8_t* at = row.data() + (size_t(x) * l.samples + size_t(c)) * bytes;
                if (bytes == 2)
                    std::memcpy(at, &v, 2);
                else
                    *at = uint8_t(v);
            }
        // The horizontal predictor may difference the caller's buffer in place, so the row has to
        // be filled again before each call. A negative result ends the loop and becomes the return
        // value.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing writes the directory and frees the handle, so it runs after a failed row too.
    TIFFClose(tif);
    return ok;
}

// The same samples through the float colour road: the values 0…1 as sRGB, then working.
std::shared_ptr<RGBImageData> expected(const Layout& l)
{
    RGBImageData srgb(_Size<int> { W, H }, ColorProfileSRGB);
    const float scale = l.bits == 16 ? 1.0f / 65535.0f : 1.0f / 255.0f;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (l.photometric == PHOTOMETRIC_RGB) {
                srgb.at(x, y) = { float(sampleAt(x, y, 0, l.bits)) * scale, float(sampleAt(x, y, 1, l.bits)) * scale,
                                  float(sampleAt(x, y, 2, l.bits)) * scale };
            } else {
                // Grey is repeated in all three channels. White-is-zero is inverted after scaling
                // and before the colour conversion: a sample of 136 becomes 0.533, then 0.467.
                float v = float(sampleAt(x, y, 0, l.bits)) * scale;
                if (l.photometric == PHOTOMETRIC_MINISWHITE)
                    v = 1.0f - v;
                srgb.at(x, y) = { v, v, v };
            }
        }
    return convertedToColorProfile(srgb, ColorProfileWorking);
}

} // namespace

TEST(TiffStrips, EveryRoadGivesTheFloatColourRoadsPixels)
{
    const Layout layouts[] = {
        { "uncompressed, a row a strip", COMPRESSION_NONE, 1, PHOTOMETRIC_RGB, 3 },
        { "uncompressed, strips of 5", COMPRESSION_NONE, 5, PHOTOMETRIC_RGB, 3 },
        { "uncompressed, one strip", COMPRESSION_NONE, 0, PHOTOMETRIC_RGB, 3 },
        { "uncompressed, bits reversed", COMPRESSION_NONE, 5, PHOTOMETRIC_RGB, 3, 8, FILLORDER_LSB2MSB },
        { "LZW with predictor, strips of 4", COMPRESSION_LZW, 4, PHOTOMETRIC_RGB, 3 },
        { "deflate, strips of 7", COMPRESSION_ADOBE_DEFLATE, 7, PHOTOMETRIC_RGB, 3 },
        { "with alpha", COMPRESSION_NONE, 3, PHOTOMETRIC_RGB, 4 },
        { "grey", COMPRESSION_NONE, 6, PHOTOMETRIC_MINISBLACK, 1 },
        { "grey, white is zero", COMPRESSION_ADOBE_DEFLATE, 6, PHOTOMETRIC_MINISWHITE, 1 },
        { "16-bit, strips of 5", COMPRESSION_NONE, 5, PHOTOMETRIC_RGB, 3, 16 },
        { "16-bit deflate", COMPRESSION_ADOBE_DEFLATE, 4, PHOTOMETRIC_RGB, 3, 16 },
    };
    fixtures::TempFolder folder;
    // Each case rewrites the same path. The image and stream are local to the body, so they are
    // released before the next write begins.
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = folder.file("strips.tif");
        ASSERT_TRUE(write(path, l));
        const auto image = ImageReader::instance()->readImageData(path, {}, ImageReader::ReadFlagsBase, nullptr);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), (_Size<int> { W, H }));
        EXPECT_EQ(image->colorProfile(), ColorProfileWorking);
        const auto want = expected(l);
        // Only the largest channel difference is kept, giving one check per layout. Indexing from
        // &r relies on r, g and b being adjacent floats.
        float worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs((&image->at(x, y).r)[c] - (&want->at(x, y).r)[c]));
        // A small tolerance is allowed here because the expectation is computed by a different
        // road; the streamed comparisons below are exact.
        EXPECT_LT(worst, 1e-6f);
        // Streamed, the rows give the whole decode's values exactly, interleaved or in planes,
        // any run of a row, and so does the stream's own whole decode.
        const auto stream = openTiffStream(path);
        ASSERT_TRUE(stream);
        const auto decoded = stream->decodeWhole();
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, *image);
        StreamedPixels::Rows rows;
        // Row 3 lies inside the first strip for layouts of 4 to 7 rows, so the rows wanted need
        // not begin at a strip boundary.
        ASSERT_TRUE(stream->rows(3, H, rows));
        // Start and length of each run: the whole row, a stretch in the middle, the last two
        // pixels (35 and 36) and a single pixel.
        for (const auto& [x, n] : { std::pair { 0, W }, { 5, 9 }, { W - 2, 2 }, { 11, 1 } }) {
            std::vector<PixelRGB<float>> interleaved(static_cast<size_t>(n));
            // One buffer holds three planes of n values. With n = 9, pixel 2 has its red at 2,
            // green at 11 and blue at 20.
            std::vector<float> planes(3 * size_t(n));
            int differ = 0;
            for (int y = rows.first(); y < rows.last(); ++y) {
                rows.toWorking(y, x, n, interleaved.data());
                rows.toPlanes(y, x, n, planes.data(), planes.data() + n, planes.data() + 2 * n);
                for (int i = 0; i < n; ++i) {
                    const PixelRGB<float>& want = image->at(x + i, y);
                    differ += !(interleaved[size_t(i)] == want);
                    differ += !(PixelRGB<float> { planes[size_t(i)], planes[size_t(n + i)], planes[size_t(2 * n + i)] } == want);
                }
            }
            EXPECT_EQ(differ, 0) << "from " << x << ", " << n << " pixels";
        }
    }
}

// A strip that the file says lies past its end fails the read; nothing is read out of bounds.
TEST(TiffStrips, AStripPastTheEndOfTheFileFailsTheRead)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("cut.tif");
    ASSERT_TRUE(write(path, { "uncompressed", COMPRESSION_NONE, 5, PHOTOMETRIC_RGB, 3 }));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    // The 3219 bytes of pixels and the directory fit easily in 64 KiB; the buffer is then cut to
    // the length actually read.
    std::vector<uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    ASSERT_EQ(bytes[0], 'I'); // little-endian classic TIFF, as libtiff writes it here
    auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, bytes.data() + at, 2); return v; };
    auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, bytes.data() + at, 4); return v; };
    // The last strip's offset, in the directory's StripOffsets array, moved past the end.
    const uint32_t directory = u32(4);
    bool patched = false;
    // A classic directory is a 2-byte entry count followed by 12-byte entries: tag, type, value
    // count, then the value or its offset. Entry 2 therefore starts 26 bytes after the directory.
    for (uint16_t i = 0, n = u16(directory); i < n; ++i) {
        const size_t entry = directory + 2 + size_t(i) * 12;
        if (u16(entry) != TIFFTAG_STRIPOFFSETS)
            continue;
        // The patch writes four bytes per element, which suits only an array of LONG values.
        ASSERT_EQ(u16(entry + 2), TIFF_LONG);
        const uint32_t count = u32(entry + 4), array = u32(entry + 8);
        // A single LONG would be stored in the entry itself; only with more than one is the last
        // field the offset of an array.
        ASSERT_GT(count, 1u);
        // The strip now starts 10 bytes before the end, but its 4 rows of 111 bytes need 444, so
        // it runs out of the file.
        const uint32_t past = uint32_t(bytes.size()) - 10;
        std::memcpy(bytes.data() + array + (count - 1) * 4, &past, 4);
        patched = true;
    }
    // Without this, a directory lacking the tag would leave the file intact and make the final
    // check fail for a misleading reason.
    ASSERT_TRUE(patched);
    f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_FALSE(ImageReader::instance()->readImageData(path, {}, ImageReader::ReadFlagsBase, nullptr));
}
