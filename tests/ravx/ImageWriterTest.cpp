#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/io/ImageReader.h"
#include "ravx/io/ImageWriter.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ravx;

namespace {

// A working-space gradient that covers the whole 0…1 range of the target's encoding.
RGBImageData gradient(ImageDataColorProfileType encodedIn)
{
    RGBImageData encoded({ 37, 23 }, encodedIn);
    for (int y = 0; y < encoded.height(); ++y)
        for (int x = 0; x < encoded.width(); ++x)
            encoded.at(x, y) = { x / 36.0f, y / 22.0f, float((x * 7 + y * 3) % 11) / 10.0f };
    convertToColorProfile(encoded, ColorProfileWorking);
    return encoded;
}

std::vector<uint8_t> embeddedProfile(const std::string& path)
{
    std::vector<uint8_t> icc;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return icc;
    uint32_t count = 0;
    void* bytes = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &bytes) && bytes)
        icc.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + count);
    TIFFClose(tif);
    return icc;
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

TEST(ImageWriter, TiffReadsBackWithinQuantisationAndCarriesItsProfile)
{
    fixtures::TempFolder folder;
    struct Case { int bits; ImageDataColorProfileType profile; float tolerance; };
    // Half a step of quantisation in linear light plus the colour transforms' own error.
    const Case cases[] = {
        { 8, ColorProfileSRGB, 3 * 0.5f / 255 + 1e-4f },
        { 16, ColorProfileSRGB, 3 * 0.5f / 65535 + 1e-4f },
        { 16, ColorProfileAdobeRGB, 3 * 0.5f / 65535 + 1e-4f },
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.bits) + " bits, " + colorProfileName(c.profile);
        const std::string path = folder.file("out" + std::to_string(c.bits) + "_" + std::to_string(c.profile) + ".tif");
        const RGBImageData source = gradient(c.profile);
        std::string error;
        ASSERT_TRUE(ImageWriter::writeTiff(path, source, c.bits, c.profile, true, &error)) << what << ": " << error;

        EXPECT_EQ(embeddedProfile(path), iccProfileData(c.profile)) << what;
        EXPECT_EQ(ImageReader::getColorDepth(path), c.bits) << what;
        const auto back = ImageReader::instance()->readImageData(path, {}, ImageReader::ReadFlagsBase);
        ASSERT_TRUE(back) << what;
        ASSERT_EQ(back->size(), source.size()) << what;
        // Compared in linear light, where the reader delivers: near black a pure gamma curve
        // would blow the reader's tiny round-off up. A half step of the encoding grows by at
        // most the curve's slope (under 3) on its way to linear light.
        float worst = 0;
        for (size_t i = 0; i < source.pixelCount() * 3; ++i)
            worst = std::max(worst, std::fabs(source.floats()[i] - back->floats()[i]));
        EXPECT_LE(worst, c.tolerance) << what;
    }
}

// Every sample of every strip, also past the first batch of strips converted together, is the
// encoded value clamped and rounded half away from zero; out-of-range and non-numbers clamp.
TEST(ImageWriter, TiffSamplesAreTheRoundedEncodedValuesInEveryStrip)
{
    fixtures::TempFolder folder;
    RGBImageData source({ 13, 1100 }, ColorProfileWorking);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.at(x, y) = { float((x * 131 + y * 17) % 1000) / 999.0f, float(y) / 1099.0f * 1.2f - 0.1f,
                                (x + y) % 97 == 0 ? std::nanf("") : float(x) / 12.0f };
    std::vector<PixelRGB<float>> encoded(source.pixelCount());
    ASSERT_TRUE(colorTransformIpp(source.data(), encoded.data(), ColorProfileWorking, ColorProfileSRGB,
                                  ColorDataTypeRGBFloat, source.size()));
    for (const int bits : { 8, 16 }) {
        SCOPED_TRACE(bits);
        const std::string path = folder.file("samples" + std::to_string(bits) + ".tif");
        ASSERT_TRUE(ImageWriter::writeTiff(path, source, bits, ColorProfileSRGB, false));
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_TRUE(tif);
        const float scale = bits == 8 ? 255.0f : 65535.0f;
        std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
        int wrong = 0;
        for (int y = 0; y < source.height(); ++y) {
            ASSERT_GE(TIFFReadScanline(tif, row.data(), uint32_t(y), 0), 0);
            for (int i = 0; i < source.width() * 3; ++i) {
                const float v = (&encoded[size_t(y) * size_t(source.width())].r)[i];
                const long want = std::lround((v > 0 ? (v < 1 ? v : 1.0f) : 0.0f) * scale);
                uint16_t got = row[size_t(i)];
                if (bits == 16)
                    std::memcpy(&got, row.data() + size_t(i) * 2, 2);
                wrong += long(got) != want;
            }
        }
        TIFFClose(tif);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageWriter, WithoutEmbeddingTheFileHasNoProfile)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("plain.tif");
    ASSERT_TRUE(ImageWriter::writeTiff(path, gradient(ColorProfileSRGB), 8, ColorProfileSRGB, false));
    EXPECT_TRUE(embeddedProfile(path).empty());
}

TEST(ImageWriter, FailuresSayWhyAndLeaveNoPartialFile)
{
    fixtures::TempFolder folder;
    const RGBImageData image = gradient(ColorProfileSRGB);
    std::string error;

    // A folder that does not exist.
    EXPECT_FALSE(ImageWriter::writeTiff(folder.file("missing/out.tif"), image, 8, ColorProfileSRGB, true, &error));
    EXPECT_FALSE(error.empty());

    // The whole file is written, then the rename onto a folder fails: the temporary goes too.
    const std::string blocked = folder.file("blocked.tif");
    std::filesystem::create_directory(blocked);
    error.clear();
    EXPECT_FALSE(ImageWriter::writeTiff(blocked, image, 8, ColorProfileSRGB, true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string> { "blocked.tif" });

    // Bad arguments keep an older file as it was.
    const std::string old = folder.file("old.tif");
    { std::ofstream(old) << "older"; }
    EXPECT_FALSE(ImageWriter::writeTiff(old, image, 12, ColorProfileSRGB, true, &error));
    EXPECT_FALSE(ImageWriter::writeTiff(old, RGBImageData(), 8, ColorProfileSRGB, true, &error));
    std::ifstream in(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older");
}

// Bands of any height, across the writer's batches of strips, make the file the whole picture
// makes; bands that do not make up the picture, or a failing source, leave the older file.
TEST(ImageWriter, TiffFromBandsIsTheWholePicturesFile)
{
    fixtures::TempFolder folder;
    RGBImageData picture({ 29, 1500 });
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.at(x, y) = { x / 28.0f, float(y % 97) / 96.0f, float((x + y) % 13) / 12.0f };
    const std::string whole = folder.file("whole.tif"), banded = folder.file("banded.tif");
    ASSERT_TRUE(ImageWriter::writeTiff(whole, picture, 8));
    const auto bandsOf = [&](std::vector<int> heights) {
        return [&picture, heights](const ImageWriter::BandSink& sink) {
            int y0 = 0;
            for (const int h : heights) {
                RGBImageData band({ picture.width(), h }, ColorProfileWorking);
                for (int y = 0; y < h; ++y)
                    std::copy_n(picture.row(std::min(y0 + y, picture.height() - 1)), picture.width(), band.row(y));
                if (!sink(band))
                    return false;
                y0 += h;
            }
            return true;
        };
    };
    ASSERT_TRUE(ImageWriter::writeTiffBands(banded, picture.size(), ColorProfileWorking,
                                            bandsOf({ 1, 700, 400, 64, 335 }), 8));
    EXPECT_EQ(fixtures::readBytes(banded), fixtures::readBytes(whole));

    const std::vector<uint8_t> kept = fixtures::readBytes(banded);
    struct Refused {
        const char* what;
        std::function<bool(const ImageWriter::BandSink&)> rows;
    };
    const Refused refused[] = {
        { "a row short", bandsOf({ 700, 799 }) },
        { "a row too many", bandsOf({ 1000, 501 }) },
        { "the source fails", [&](const ImageWriter::BandSink& sink) { return bandsOf({ 700 })(sink) && false; } },
        { "a band of another width", [](const ImageWriter::BandSink& sink) { return sink(RGBImageData({ 30, 1500 })); } },
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(ImageWriter::writeTiffBands(banded, picture.size(), ColorProfileWorking, r.rows, 8,
                                                 ColorProfileSRGB, true, &error))
            << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
        EXPECT_EQ(fixtures::readBytes(banded), kept) << r.what;
    }
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u); // no temporary file left behind
}
