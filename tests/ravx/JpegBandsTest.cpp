#include <gtest/gtest.h>

#include "ravx/io/JpegCodec.h"
#include "ravx/io/WorkingSpace.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace ravx;

// Files with restart markers decode in bands on every core, and the encoder writes large
// images in bands joined by restart markers. Both must give exactly what libjpeg gives for
// the whole file in one pass.
namespace {

struct Rgb {
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> bytes;
};

// Smooth colour with fine noise, so every block has AC energy and chroma varies row to row.
Rgb pattern(int width, int height, int channels = 3)
{
    Rgb image { width, height, channels, std::vector<uint8_t>(size_t(width) * size_t(height) * size_t(channels)) };
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const double v = 128 + 90 * std::sin(0.031 * x * (c + 1) + 0.017 * y) + double(seed >> 28) - 8;
                image.bytes[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)]
                    = uint8_t(std::clamp(v, 0.0, 255.0));
            }
    return image;
}

struct EncodeSetup {
    int hSampling = 2, vSampling = 2; // of the luma; chroma stays 1 × 1
    int restartRows = 0;
    int restartMcus = 0;
    bool grey = false;
    bool cmyk = false;
    bool progressive = false;
};

// A serial libjpeg encode, as cameras and other programs write files.
std::vector<uint8_t> libjpegEncode(const Rgb& image, const EncodeSetup& setup, int quality = 90)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.channels;
    cinfo.in_color_space = setup.grey ? JCS_GRAYSCALE : setup.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (!setup.grey) {
        cinfo.comp_info[0].h_samp_factor = setup.hSampling;
        cinfo.comp_info[0].v_samp_factor = setup.vSampling;
    }
    cinfo.restart_in_rows = setup.restartRows;
    cinfo.restart_interval = unsigned(setup.restartMcus);
    if (setup.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(image.width) * size_t(image.channels);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.bytes.data() + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    return file;
}

// The whole file in one libjpeg pass: the reference every road must equal.
Rgb libjpegDecode(const std::vector<uint8_t>& file, unsigned scaleNum = 8, bool cmyk = false)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.scale_num = scaleNum;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    Rgb image { int(cinfo.output_width), int(cinfo.output_height), int(cinfo.output_components), {} };
    const size_t stride = size_t(image.width) * size_t(image.channels);
    image.bytes.resize(stride * size_t(image.height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.bytes.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// Rows where the engine's decode differs from the reference (as working values), -1 if none.
int firstDifferentRow(const DecodedImage& decoded, const Rgb& reference)
{
    if (decoded.pixels.width() != reference.width || decoded.pixels.height() != reference.height)
        return -2;
    std::vector<PixelRGB<float>> expected(size_t(reference.width));
    for (int y = 0; y < reference.height; ++y) {
        srgb8ToWorking(reference.bytes.data() + size_t(y) * size_t(reference.width) * 3, 3, size_t(reference.width),
                       expected.data());
        if (std::memcmp(expected.data(), decoded.pixels.row(y), expected.size() * sizeof(PixelRGB<float>)) != 0)
            return y;
    }
    return -1;
}

bool hasMarker(const std::vector<uint8_t>& file, uint8_t marker)
{
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == marker)
            return true;
    return false;
}

} // namespace

TEST(JpegBands, FilesWithRestartMarkersDecodeToTheWholeFilesPixels)
{
    struct Case {
        const char* name;
        int width, height;
        EncodeSetup setup;
        int longestSide;
    };
    const Case cases[] = {
        { "4:2:0, a restart every MCU row", 1003, 741, { 2, 2, 1, 0 }, 0 },
        { "4:4:4, a restart every two rows", 640, 517, { 1, 1, 2, 0 }, 0 },
        { "4:2:2, intervals that straddle rows (7 MCUs)", 517, 600, { 2, 1, 0, 7 }, 0 },
        { "4:2:0 scaled to 3/8 for a preview", 1003, 741, { 2, 2, 1, 0 }, 360 },
        { "4:2:0 scaled to 1/8", 1003, 741, { 2, 2, 1, 0 }, 120 },
        { "small, without restart markers (the serial road)", 300, 200, { 2, 2, 0, 0 }, 0 },
        // Without restart markers the entropy decode runs whole and its coefficients go out in bands.
        { "4:2:0 without restart markers", 1003, 741, { 2, 2, 0, 0 }, 0 },
        { "4:2:2 without restart markers", 517, 600, { 2, 1, 0, 0 }, 0 },
        { "4:4:4 without restart markers, 5/8", 640, 517, { 1, 1, 0, 0 }, 400 },
        { "progressive 4:2:0", 1003, 741, { 2, 2, 0, 0, false, false, true }, 0 },
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = libjpegEncode(pattern(c.width, c.height), c.setup);
        DecodeRequest request;
        request.longestSide = c.longestSide;
        const DecodedImage decoded = decodeJpeg(file, request);
        ASSERT_FALSE(decoded.isEmpty()) << c.name;
        EXPECT_TRUE(decoded.inWorkingSpace) << c.name;
        unsigned scale = 8;
        if (c.longestSide > 0)
            for (unsigned num = 1; num < 8; ++num)
                if ((unsigned(std::max(c.width, c.height)) * num + 7) / 8 >= unsigned(c.longestSide)) {
                    scale = num;
                    break;
                }
        EXPECT_EQ(firstDifferentRow(decoded, libjpegDecode(file, scale)), -1) << c.name;
    }
}

TEST(JpegBands, GreyAndDamagedFilesWithRestartMarkers)
{
    // A grey file decodes to equal RGB, band by band as in one pass.
    for (const int restartRows : { 1, 0 }) {
        const std::vector<uint8_t> grey = libjpegEncode(pattern(800, 600, 1), { 1, 1, restartRows, 0, true });
        const DecodedImage decodedGrey = decodeJpeg(grey, {});
        ASSERT_FALSE(decodedGrey.isEmpty());
        EXPECT_EQ(firstDifferentRow(decodedGrey, libjpegDecode(grey)), -1) << restartRows;

        // A file cut short inside its intervals is a failed read, not a half-grey picture.
        for (const bool progressive : { false, true }) {
            std::vector<uint8_t> cut = libjpegEncode(pattern(800, 600), { 2, 2, restartRows, 0, false, false, progressive });
            cut.resize(cut.size() * 2 / 3);
            EXPECT_TRUE(decodeJpeg(cut, {}).isEmpty()) << restartRows << progressive;
        }
    }

    // Restart markers out of sequence: the file is not cut at its markers; libjpeg's own
    // entropy decode reads it (resynchronising), as a decode of the whole file does.
    std::vector<uint8_t> swapped = libjpegEncode(pattern(800, 600), { 2, 2, 1, 0 });
    int seen = 0;
    for (size_t i = 0; i + 1 < swapped.size(); ++i)
        if (swapped[i] == 0xFF && swapped[i + 1] >= 0xD0 && swapped[i + 1] <= 0xD7 && ++seen == 5)
            swapped[i + 1] = 0xD7;
    const DecodedImage resynced = decodeJpeg(swapped, {});
    ASSERT_FALSE(resynced.isEmpty());
    EXPECT_EQ(resynced.pixels.size(), _Size<int>(800, 600));
    EXPECT_EQ(firstDifferentRow(resynced, libjpegDecode(swapped)), -1);
}

TEST(JpegBands, TheBandedEncoderDecodesToTheSerialEncodersPixels)
{
    struct Case {
        int width, height, quality;
    };
    // Sides that are not multiples of the 16-pixel MCU, so the last band and column pad.
    for (const Case& c : { Case { 1013, 777, 90 }, Case { 333, 2050, 75 }, Case { 48, 40, 95 } }) {
        const Rgb image = pattern(c.width, c.height);
        JpegEncodeOptions options;
        options.quality = c.quality;
        const std::vector<uint8_t> banded = encodeJpeg(image.bytes.data(), size_t(c.width) * 3, c.width, c.height, options);
        ASSERT_FALSE(banded.empty());
        const std::vector<uint8_t> serial = libjpegEncode(image, { 2, 2, 0, 0 }, c.quality);
        const Rgb a = libjpegDecode(banded), b = libjpegDecode(serial);
        ASSERT_EQ(a.width, c.width);
        ASSERT_EQ(a.height, c.height);
        EXPECT_TRUE(a.bytes == b.bytes) << c.width << " × " << c.height;
        // Large images are joined by restart markers, which the reader then splits again.
        EXPECT_EQ(hasMarker(banded, 0xDD), c.height >= 256) << c.width << " × " << c.height;
        EXPECT_EQ(firstDifferentRow(decodeJpeg(banded, {}), a), -1) << c.width << " × " << c.height;
    }
}

TEST(JpegBands, TheEncoderRefusesWhatAJpegCannotHold)
{
    const Rgb image = pattern(16, 16);
    EXPECT_TRUE(encodeJpeg(nullptr, 48, 16, 16, {}).empty());
    EXPECT_TRUE(encodeJpeg(image.bytes.data(), 47, 16, 16, {}).empty());
    EXPECT_TRUE(encodeJpeg(image.bytes.data(), 48, 0, 16, {}).empty());
    EXPECT_TRUE(encodeJpeg(image.bytes.data(), 48, 70000, 1, {}).empty());
}
