/*
 * Checks colour lookup tables from two sides: LutFile, which parses text and applies a table to
 * single colours, and RAVXLUTMappingEffect, which runs a file over an image. Generators turn a
 * function of r, g and b into .cube, .3dl, .csp or .look text, so one transform can be read back
 * from each format and compared with direct calculation. The fixture writes such text into a
 * temporary folder and hands its path to LutFile::read or to the effect, while cases aimed at one
 * parser pass the string straight in. Broken input is checked by a fragment of its error message,
 * and at the effect by the image staying as it was.
 */
#include <gtest/gtest.h>

#include "EffectFixtures.h"
#include "RenderFixtures.h"
#include "ravx/effects/LutFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

using namespace ravx;
using namespace ravxtest::effects;

namespace {

// Gives each test a folder that exists before its body runs and is removed with all its contents
// afterwards, so tests may write files under plain names without clearing them up.
class LutMapping : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder's name, so two tests of this fixture don't meet in
        // one folder even when they write the same file name, as with identity.cube.
        m_folder = std::filesystem::temp_directory_path()
            / ("ravx-lut-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Returns the full path, ready for LutFile::read or make. Writing the same name twice in one
    // test replaces the first file.
    std::string write(const std::string& name, const std::string& text)
    {
        const auto path = m_folder / name;
        // Binary mode keeps the line ends as given on every platform. The stream is a temporary,
        // so it is flushed and closed at the end of this statement, before a reader opens the
        // path.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path m_folder;
};

// A .cube of size n whose entries are f(r, g, b), red fastest.
template <typename F>
std::string cube(int n, F f, const std::string& header = {})
{
    // The default six significant digits write steps of 1/4, 1/16 and 1/32 without loss, for
    // example 31/32 as 0.96875. A size whose n - 1 is not a power of two would add rounding to the
    // table.
    std::ostringstream s;
    // Extra header lines, such as a domain, go before the size, so they are read before any entry.
    s << "# made by the test\nTITLE \"test\"\n" << header << "LUT_3D_SIZE " << n << "\n";
    // The inputs are divided by n - 1 so that the last index gives exactly 1; n must therefore be
    // at least 2.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                float o[3];
                f(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1), o);
                s << o[0] << ' ' << o[1] << ' ' << o[2] << "\n";
            }
    return s.str();
}

// Negative values take the linear branch, so pow never gets a negative base.
double srgbEncode(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
// Inverse of srgbEncode; the two branches meet at 0.04045, which is 12.92 * 0.0031308 rounded.
double srgbDecode(double e) { return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4); }
// Row by row, linear sRGB to the working primaries. Each row sums to 1 within 1e-6, so a neutral
// colour keeps its value and stays neutral.
const double kFromSrgb[9] = { 0.627404, 0.329283, 0.043313, 0.069097, 0.919540, 0.011362, 0.016391, 0.088013, 0.895595 };

// Working-space pixels made from sRGB colours inside the gamut.
std::shared_ptr<RGBImageData> srgbFixture(int w, int h)
{
    auto img = std::make_shared<RGBImageData>(_Size<int> { w, h });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Encoded red and green run from 0.05 to 0.95 and blue stays within 0.1 to 0.9, so no
            // colour touches a face of the table's cube. Both w and h must be more than 1, as they
            // are divided by w - 1 and h - 1.
            const double s[3] = { 0.05 + 0.9 * x / (w - 1), 0.05 + 0.9 * y / (h - 1), 0.5 + 0.4 * std::sin(x * 0.7 + y) };
            const double l[3] = { srgbDecode(s[0]), srgbDecode(s[1]), srgbDecode(s[2]) };
            img->at(x, y) = { float(kFromSrgb[0] * l[0] + kFromSrgb[1] * l[1] + kFromSrgb[2] * l[2]),
                              float(kFromSrgb[3] * l[0] + kFromSrgb[4] * l[1] + kFromSrgb[5] * l[2]),
                              float(kFromSrgb[6] * l[0] + kFromSrgb[7] * l[1] + kFromSrgb[8] * l[2]) };
        }
    return img;
}

} // namespace

// Covers the whole path through the effect: an identity table, colours beyond the table, a
// transform with a known answer, and the Amount and Saturation parameters.
TEST_F(LutMapping, IdentityAndKnownTransformsApplyExactly)
{
    auto image = srgbFixture(24, 16);
    const std::string identity = write("identity.cube", cube(17, [](float r, float g, float b, float* o) {
        o[0] = r; o[1] = g; o[2] = b;
    }));
    EXPECT_LT(ravxtest::maxDifference(*apply(image, make("RAVXLUTMappingEffect", {}, identity)), *image), 2e-5f);
    // Also for colours outside the LUT's cube (out of gamut, above white).
    auto wide = ravxtest::patternImage(20, 10);
    // Raising red alone pushes pixels past the cube's faces. A plain clamp to the cube would
    // change them and fail the comparison below.
    for (size_t i = 0; i < wide->pixelCount(); ++i)
        wide->data()[i].r *= 1.6f;
    EXPECT_LT(ravxtest::maxDifference(*apply(wide, make("RAVXLUTMappingEffect", {}, identity)), *wide), 5e-5f);

    // Inversion is linear in the encoded values, so trilinear lookup is exact; the
    // reference inverts in sRGB and converts back to the working primaries.
    const std::string invert = write("invert.CUBE", cube(2, [](float r, float g, float b, float* o) {
        o[0] = 1 - r; o[1] = 1 - g; o[2] = 1 - b;
    }, "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n"));
    auto out = apply(image, make("RAVXLUTMappingEffect", {}, invert));
    // Inverse of kFromSrgb, used to bring a working-space pixel back to linear sRGB.
    const double toSrgb[9] = { 1.660491, -0.587641, -0.072850, -0.124550, 1.132900, -0.008349, -0.018151, -0.100579, 1.118730 };
    for (size_t i = 0; i < image->pixelCount(); ++i) {
        const auto& p = image->data()[i];
        double l[3];
        for (int c = 0; c < 3; ++c) {
            const double lin = toSrgb[3 * c] * p.r + toSrgb[3 * c + 1] * p.g + toSrgb[3 * c + 2] * p.b;
            // The table works on encoded values, so the inversion sits between the encode and the
            // decode: an encoded 0.95 becomes 0.05, not 1 minus the linear value.
            l[c] = srgbDecode(1 - srgbEncode(lin));
        }
        const double expected[3] = { kFromSrgb[0] * l[0] + kFromSrgb[1] * l[1] + kFromSrgb[2] * l[2],
                                     kFromSrgb[3] * l[0] + kFromSrgb[4] * l[1] + kFromSrgb[5] * l[2],
                                     kFromSrgb[6] * l[0] + kFromSrgb[7] * l[1] + kFromSrgb[8] * l[2] };
        // ASSERT stops at the first wrong pixel, so a broken transform reports one index instead
        // of hundreds of failures.
        ASSERT_NEAR(out->data()[i].r, expected[0], 1e-4) << i;
        ASSERT_NEAR(out->data()[i].g, expected[1], 1e-4) << i;
        ASSERT_NEAR(out->data()[i].b, expected[2], 1e-4) << i;
    }
    // Amount 50 lands halfway in linear light.
    auto half = apply(image, make("RAVXLUTMappingEffect", { { "Amount", 50 } }, invert));
    EXPECT_NEAR(half->at(3, 3).g, 0.5f * (image->at(3, 3).g + out->at(3, 3).g), 1e-4f);
    // Saturation −100 after the look gives grey.
    auto grey = apply(image, make("RAVXLUTMappingEffect", { { "Saturation", -100 } }, identity));
    EXPECT_LT(stats(*grey).chroma, 1e-3);
}

TEST_F(LutMapping, OneDimensionalTablesApplyPerChannel)
{
    // The three rows belong to inputs 0, 0.5 and 1. An input of 0.8 lies 0.6 of the way from the
    // second to the third, giving red 0.25 + 0.6 * 0.25 = 0.4 and green 0.5 + 0.6 * 0.5 = 0.8.
    std::string text = "LUT_1D_SIZE 3\n0 0 0\n0.25 0.5 0.5\n0.5 1 1\n"; // red halved
    std::string error;
    auto lut = LutFile::parseCube(text, &error);
    ASSERT_TRUE(lut) << error;
    float o[3];
    lut->apply(0.8f, 0.8f, 0.8f, o);
    EXPECT_NEAR(o[0], 0.4f, 1e-6f);
    EXPECT_NEAR(o[1], 0.8f, 1e-6f);
}

TEST_F(LutMapping, MalformedFilesGiveAClearErrorAndLeaveTheImage)
{
    // A valid table of eight entries, from which two cases below are built: one adds a ninth
    // entry, the other puts the entries under a reversed domain.
    const std::string good = cube(2, [](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; });
    struct Case {
        std::string text;
        const char* message;
    };
    // Each text breaks one rule, and the message is the part of the error that must appear. The
    // counts follow from the size: size 2 needs 2 * 2 * 2 = 8 entries. The last case cuts good at
    // its first "0 0 0", which drops the title and size lines and keeps the entries, so the domain
    // is what is left to refuse.
    const Case cases[] = {
        { "", "no table size" },
        { "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n", "2 entries, expected 8" },
        { good + "1 1 1\n", "more entries than the table size" },
        { "LUT_3D_SIZE 1\n0 0 0\n", "invalid or repeated table size" },
        { "LUT_3D_SIZE 100000\n", "invalid or repeated table size" },
        { "LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n", "invalid or repeated table size" },
        { "0 0 0\nLUT_3D_SIZE 2\n", "table data before its size" },
        { "LUT_3D_SIZE 2\n0 0 nan\n", "expected three numbers" },
        { "LUT_3D_SIZE 2\n0 0\n", "expected three numbers" },
        { "LUT_3D_SIZE 2\n0 0 0 0\n", "expected three numbers" },
        { "LUT_3D_SIZE 2\n0 0 x\n", "expected three numbers" },
        { "LUT_3D_SIZE 2\nDOMAIN_MIN 1 1 1\nDOMAIN_MAX 0 0 0\n" + good.substr(good.find("0 0 0")), "domain is empty" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(LutFile::parseCube(c.text, &error)) << c.message;
        // A fragment is searched for, so the parser may add a line number or other detail around
        // it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
    std::string error;
    // The entries are not what is refused here: read turns the file down for its extension.
    EXPECT_FALSE(LutFile::read(write("look.lut", "0 0 0"), &error));
    EXPECT_NE(error.find("Unsupported LUT format"), std::string::npos) << error;
    EXPECT_FALSE(LutFile::read((m_folder / "missing.cube").string(), &error));
    EXPECT_EQ(error, "Cannot read the LUT file");

    // A broken or missing file leaves the image as it was.
    auto image = ravxtest::patternImage(16, 12);
    // One entry where eight are needed, so parsing fails and the effect has no table to apply.
    const std::string broken = write("broken.cube", "LUT_3D_SIZE 2\n0 0 0\n");
    EXPECT_LT(ravxtest::maxDifference(*apply(image, make("RAVXLUTMappingEffect", {}, broken)), *image), 1e-6f);
    EXPECT_LT(ravxtest::maxDifference(*apply(image, make("RAVXLUTMappingEffect", {}, (m_folder / "none.cube").string())), *image), 1e-6f);
}

namespace {

using Transform = std::function<void(float, float, float, float*)>;

// The same table written in each of the other formats.
std::string threeDl(int n, const Transform& f, int outputDepth = 4095)
{
    // Writes integer codes, unlike the other generators; outputDepth is the code that stands for
    // 1.0.
    std::ostringstream s;
    s << "3DMESH\nMesh 10 12\n";
    for (int i = 0; i < n; ++i)
        s << std::lround(1023.0 * i / (n - 1)) << (i + 1 < n ? ' ' : '\n');
    // Red is the outermost loop here, the reverse of the other generators. Swapping the loops
    // would exchange red and blue when the file is read.
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) { // blue fastest
                float o[3];
                f(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1), o);
                s << std::lround(o[0] * outputDepth) << ' ' << std::lround(o[1] * outputDepth) << ' ' << std::lround(o[2] * outputDepth) << "\n";
            }
    return s.str();
}

std::string csp(int n, const Transform& f, const std::string& prelut = "2\n0 1\n0 1\n")
{
    std::ostringstream s;
    // The pre-LUT is written three times, once per channel, ahead of the grid size. The default
    // maps 0 to 0 and 1 to 1, so it leaves the inputs unchanged.
    s << "CSPLUTV100\n3D\n\nBEGIN METADATA\nmade by the test\nEND METADATA\n\n" << prelut << prelut << prelut << "\n"
      << n << ' ' << n << ' ' << n << "\n";
    // Nine significant digits are enough to bring any float back bit for bit.
    s.precision(9);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                float o[3];
                f(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1), o);
                s << o[0] << ' ' << o[1] << ' ' << o[2] << "\n";
            }
    return s.str();
}

std::string look(int n, const Transform& f)
{
    std::ostringstream s;
    // The size and the data carry quotation marks inside their elements; the mark opened after the
    // data tag is closed once the loops are done.
    s << "<?xml version=\"1.0\" ?>\n<look>\n  <shaders>\n    <base><visible>\"1\"</visible></base>\n  </shaders>\n  <LUT>\n    <size>\"" << n
      << "\"</size>\n    <data>\"\n";
    // Eight hexadecimal digits and the terminating zero.
    char hex[9];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                float o[3];
                f(float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1), o);
                for (float v : o) {
                    uint32_t bits;
                    std::memcpy(&bits, &v, 4);
                    // The lowest byte is written first, so 1.0f, whose bits are 3F800000, becomes
                    // 0000803F. Shifting rather than reading bytes from memory gives the same text
                    // on any host.
                    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", bits & 0xff, (bits >> 8) & 0xff, (bits >> 16) & 0xff, bits >> 24);
                    s << hex;
                }
                s << "\n";
            }
    s << "\"</data>\n  </LUT>\n</look>\n";
    return s.str();
}

const Transform kIdentity = [](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; };
// Linear in the inputs, so any interpolation meets it exactly: inverted red, green and blue swapped.
const Transform kKnown = [](float r, float g, float b, float* o) { o[0] = 1 - r; o[1] = b; o[2] = 0.25f + 0.5f * g; };

} // namespace

TEST_F(LutMapping, EveryFormatAppliesIdentityAndAKnownTransformExactly)
{
    struct Format {
        const char* extension;
        std::function<std::string(const Transform&)> write;
        float tolerance; // integer files are exact to their step
    };
    // Rounding to a code of 4095 is off by at most half a step, and interpolation between entries
    // can't enlarge that, hence 0.6 of a step for .3dl. The other formats carry the values as
    // decimals or raw floats.
    const Format formats[] = {
        { ".cube", [](const Transform& f) { return cube(5, f); }, 1e-6f },
        { ".3dl", [](const Transform& f) { return threeDl(17, f); }, 0.6f / 4095 },
        { ".csp", [](const Transform& f) { return csp(5, f); }, 1e-6f },
        { ".look", [](const Transform& f) { return look(5, f); }, 1e-6f },
    };
    auto image = srgbFixture(24, 16);
    for (const auto& format : formats) {
        std::string error;
        // Looping over pointers lets the address tell which transform is in use, since
        // std::function objects can't be compared with each other.
        for (const auto* transform : { &kIdentity, &kKnown }) {
            const std::string path = write(std::string("lut") + (transform == &kIdentity ? "-identity" : "-known") + format.extension, format.write(*transform));
            auto lut = LutFile::read(path, &error);
            // On failure the start of the generated text is printed, as the file itself is removed
            // with the folder.
            ASSERT_TRUE(lut) << format.extension << ": " << error << "\n" << format.write(*transform).substr(0, 200);
            EXPECT_TRUE(lut->is3D());
            // The inputs mix the ends of the range with points between grid entries, so both the
            // stored entries and the interpolation are tested.
            for (float r : { 0.0f, 0.13f, 0.5f, 0.77f, 1.0f })
                for (float g : { 0.0f, 0.31f, 0.9f })
                    for (float b : { 0.05f, 0.62f, 1.0f }) {
                        float o[3], e[3];
                        lut->apply(r, g, b, o);
                        (*transform)(r, g, b, e);
                        for (int c = 0; c < 3; ++c)
                            ASSERT_NEAR(o[c], e[c], format.tolerance + 1e-6f) << format.extension << " at " << r << ' ' << g << ' ' << b;
                    }
            if (transform == &kIdentity) {
                // Through the effect, an identity file of any format leaves the image as it is.
                EXPECT_LT(ravxtest::maxDifference(*apply(image, make("RAVXLUTMappingEffect", {}, path)), *image), 2e-5f + format.tolerance)
                    << format.extension;
            }
        }
    }
}

TEST_F(LutMapping, ShapersPlaceTheGridWhereTheFileSays)
{
    // A .csp pre-LUT that spreads inputs 0…2 over the table; the table halves its input.
    std::string error;
    // The table itself is an identity; the halving comes from the pre-LUT, which sends 0, 1 and 2
    // to 0, 0.5 and 1. An input of 1.5 lands at 0.75 and is returned as that.
    auto lut = LutFile::parseCsp(csp(3, [](float r, float g, float b, float* o) { o[0] = r; o[1] = g; o[2] = b; }, "3\n0 1 2\n0 0.5 1\n"), &error);
    ASSERT_TRUE(lut) << error;
    float o[3];
    lut->apply(1.5f, 0.5f, 2.0f, o);
    EXPECT_NEAR(o[0], 0.75f, 1e-6f);
    EXPECT_NEAR(o[1], 0.25f, 1e-6f);
    EXPECT_NEAR(o[2], 1.0f, 1e-6f);
    // The end of this table is reached at input 2 rather than 1, so it must not be reported as a
    // unit grid.
    EXPECT_FALSE(lut->hasUnitGrid());
    // A .3dl mesh whose last step is short (0, 64, … 960, 1023) still meets its grid points.
    std::ostringstream s;
    // The last position would be 16 * 64 = 1024 and is held at 1023, which makes the final step 63
    // instead of 64.
    for (int i = 0; i < 17; ++i)
        s << std::min(1023, i * 64) << (i < 16 ? ' ' : '\n');
    for (int r = 0; r < 17; ++r)
        for (int g = 0; g < 17; ++g)
            for (int b = 0; b < 17; ++b)
                s << std::min(1023, r * 64) << ' ' << std::min(1023, g * 64) << ' ' << std::min(1023, b * 64) << '\n';
    auto mesh = LutFile::parse3dl(s.str(), &error);
    ASSERT_TRUE(mesh) << error;
    // Code 960 is the sixteenth grid point and must return itself. Treating the grid as evenly
    // spaced would place it slightly past that point and give about 0.9393 instead of 0.9384, far
    // outside the tolerance.
    mesh->apply(960.0f / 1023, 0.5f, 1.0f, o);
    EXPECT_NEAR(o[0], 960.0f / 1023, 1e-5f);
    EXPECT_NEAR(o[1], 0.5f, 1e-3f);
    EXPECT_NEAR(o[2], 1.0f, 1e-5f);
}

TEST_F(LutMapping, MalformedFilesOfEveryFormatGiveAClearError)
{
    // In the cases below, the data tag with its quotation mark is 7 characters and the newline one
    // more, so offset 8 is the first hexadecimal digit. Replacing 2 characters there spoils a
    // digit, and replacing 8 swaps one whole float for a NaN.
    const std::string goodLook = look(2, kIdentity);
    // Holds the parser as a function pointer, so one loop serves three formats and no file has to
    // be written.
    struct Case {
        std::shared_ptr<const LutFile> (*parse)(std::string_view, std::string*);
        std::string text;
        const char* message;
    };
    // Expected counts come from the text: four .3dl grid positions need 4 * 4 * 4 = 64 entries,
    // and a .look of size 2 needs 8 * 3 = 24 floats. Cutting 6 characters off the .csp text
    // removes exactly its last line, "1 1 1" with the newline, which leaves 7 entries.
    const Case cases[] = {
        { LutFile::parse3dl, "", "0 entries" },
        { LutFile::parse3dl, "0 0 0\n1 1 1\n", "not a cube" },
        { LutFile::parse3dl, "0 341 682 1023\n0 0 0\n", "expected 64" },
        { LutFile::parse3dl, "0 0 0\n0 0 0\n0 0\n", "expected three numbers" },
        { LutFile::parse3dl, "0 x 1023\n", "expected numbers" },
        { LutFile::parse3dl, "Mesh 10 40\n", "invalid mesh header" },
        { LutFile::parse3dl, "0 600 500 1023\n0 0 0\n", "does not increase" },
        { LutFile::parse3dl, "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 99999\n", "exceed 16 bits" },
        { LutFile::parseCsp, "CSPLUTV1\n3D\n", "not a CSPLUTV100 file" },
        { LutFile::parseCsp, "CSPLUTV100\n2D\n", "expected 1D or 3D" },
        { LutFile::parseCsp, "CSPLUTV100\n3D\nBEGIN METADATA\nforever\n", "without END METADATA" },
        { LutFile::parseCsp, "CSPLUTV100\n3D\n2\n0 1\n0\n", "expected 2 pre-LUT outputs" },
        { LutFile::parseCsp, "CSPLUTV100\n3D\n2\n1 0\n0 1\n2\n0 1\n0 1\n2\n0 1\n0 1\n2 2 2\n", "do not increase" },
        { LutFile::parseCsp, "CSPLUTV100\n3D\n100000\n", "invalid pre-LUT size" },
        { LutFile::parseCsp, "CSPLUTV100\n3D\n2\n0 1\n0 1\n2\n0 1\n0 1\n2\n0 1\n0 1\n2 3 2\n", "invalid or repeated table size" },
        { LutFile::parseCsp, "CSPLUTV100\n3D\n2\n0 1\n0 1\n2\n0 1\n0 1\n2\n0 1\n0 1\n1e30 1e30 1e30\n", "invalid or repeated table size" },
        { LutFile::parseCsp, csp(2, kIdentity) + "1 1 1\n", "more entries than the table size" },
        { LutFile::parseCsp, csp(2, kIdentity).substr(0, csp(2, kIdentity).size() - 6), "7 entries, expected 8" },
        { LutFile::parseLook, "<look></look>", "no LUT element" },
        { LutFile::parseLook, "<LUT><size>\"2\"</size></LUT>", "no size or no data" },
        { LutFile::parseLook, "<LUT><size>\"999\"</size><data>\"\"</data></LUT>", "size is invalid" },
        { LutFile::parseLook, "<LUT><size>\"2\"</size><data>\"0000803F\"</data></LUT>", "1 values, expected 24" },
        { LutFile::parseLook, goodLook.substr(0, goodLook.find("<data>\"") + 8) + "ZZ" + goodLook.substr(goodLook.find("<data>\"") + 10), "not hexadecimal" },
        { LutFile::parseLook, goodLook.substr(0, goodLook.find("<data>\"") + 8) + "0000C07F" + goodLook.substr(goodLook.find("<data>\"") + 16), "not a number" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(c.parse(c.text, &error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error << " / " << c.message;
    }
}

TEST_F(LutMapping, TheBuiltInLutsReadAndChangeTheImage)
{
    const auto paths = LutFile::builtinLutPaths();
    // Without this check an empty list would skip the loop and let the test pass.
    ASSERT_GE(paths.size(), 4u);
    auto image = srgbFixture(24, 16);
    for (const auto& path : paths) {
        std::string error;
        auto lut = LutFile::read(path, &error);
        ASSERT_TRUE(lut) << path << ": " << error;
        EXPECT_FALSE(lut->title().empty()) << path;
        // A file that failed to load would leave the image as it was, so a visible difference
        // shows that the table was really applied.
        EXPECT_GT(ravxtest::maxDifference(*apply(image, make("RAVXLUTMappingEffect", {}, path)), *image), 0.01f) << path;
    }
}

// The table's own road reads the sRGB curve from tables; across the whole range (deep
// shadows, the curve's linear foot and its joint, every octave, white) an identity file
// keeps the values and a linear file matches the exact curve.
TEST_F(LutMapping, TheCurveIsExactAcrossTheWholeRange)
{
    // Picked by hand: zero, values on and close to both sides of the curve's joint at 0.0031308,
    // and exact powers of two, where an octave begins.
    std::vector<double> values { 0.0, 1e-7, 0.0031308, 0.00313, 0.0031316, 1.0, 0.5, 0.25, 0.001953125 };
    // Steps of 1.37 per cent give about 51 samples per doubling and roughly a thousand in all.
    for (double v = 1e-6; v < 1.0; v *= 1.0137)
        values.push_back(v);
    const int w = int(values.size());
    auto image = std::make_shared<RGBImageData>(_Size<int> { w, 2 });
    for (int x = 0; x < w; ++x) {
        const float v = float(values[size_t(x)]);
        image->at(x, 0) = { v, v, v }; // neutral: the same in both primaries
        // A colour inside the sRGB gamut, so that the file's cube holds it.
        const double l[3] = { values[size_t(x)], values[size_t(w - 1 - x)], 0.5 * values[size_t(x)] };
        // The second row pairs each value with the one at the mirrored position, so dim and bright
        // channels meet in one pixel.
        image->at(x, 1) = { float(kFromSrgb[0] * l[0] + kFromSrgb[1] * l[1] + kFromSrgb[2] * l[2]),
                            float(kFromSrgb[3] * l[0] + kFromSrgb[4] * l[1] + kFromSrgb[5] * l[2]),
                            float(kFromSrgb[6] * l[0] + kFromSrgb[7] * l[1] + kFromSrgb[8] * l[2]) };
    }
    const std::string identity = write("identity.cube", cube(33, [](float r, float g, float b, float* o) {
        o[0] = r; o[1] = g; o[2] = b;
    }));
    auto same = apply(image, make("RAVXLUTMappingEffect", {}, identity));
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < 2; ++y) {
            // Colours cross the primaries' matrices, whose rounding gives a dim channel
            // beside a bright one an error of about 1e-6.
            const double floor = y == 0 ? 2e-7 : 2e-6;
            const auto& p = image->at(x, y);
            const auto& q = same->at(x, y);
            // The tolerance is a fixed floor plus a share of the value: near black the floor
            // decides, near white the relative part.
            ASSERT_NEAR(q.r, p.r, floor + 2e-5 * p.r) << x << ' ' << y;
            ASSERT_NEAR(q.g, p.g, floor + 2e-5 * p.g) << x << ' ' << y;
            ASSERT_NEAR(q.b, p.b, floor + 2e-5 * p.b) << x << ' ' << y;
        }
    // Halving the encoded grey, exact for tetrahedral lookup.
    const std::string darker = write("darker.cube", cube(33, [](float r, float g, float b, float* o) {
        o[0] = 0.5f * r; o[1] = 0.5f * g; o[2] = 0.5f * b;
    }));
    auto out = apply(image, make("RAVXLUTMappingEffect", {}, darker));
    for (int x = 0; x < w; ++x) {
        // White encodes to 1, is halved to 0.5 and decodes to about 0.214. Row 0 alone is
        // compared, since its neutral pixels need no matrix in the reference.
        const double expected = srgbDecode(0.5 * srgbEncode(values[size_t(x)]));
        ASSERT_NEAR(out->at(x, 0).g, expected, 2e-7 + 2e-5 * expected) << values[size_t(x)];
    }
    // Above white the values keep their distance from the cube's face (every octave, up to
    // far beyond the fast road's range), and NaN stays NaN rather than turning into a colour.
    std::vector<float> bright;
    for (double v = 1.0; v < 5000.0; v *= 1.37)
        bright.push_back(float(v));
    // The NaN must stay last: the loop below stops one short of the end, and the final check reads
    // the last pixel.
    bright.push_back(std::numeric_limits<float>::quiet_NaN());
    auto high = std::make_shared<RGBImageData>(_Size<int> { int(bright.size()), 1 });
    for (size_t x = 0; x < bright.size(); ++x)
        high->at(int(x), 0) = { bright[x], bright[x], bright[x] };
    auto kept = apply(high, make("RAVXLUTMappingEffect", {}, darker));
    for (size_t x = 0; x + 1 < bright.size(); ++x) {
        // The cube's face at 1 gives 0.5, and the distance beyond it, encoded value minus 1, is
        // added back, which makes the encoded value minus 0.5. Here the tolerance is purely
        // relative, as no value is near zero.
        const double expected = srgbDecode(srgbEncode(bright[x]) - 0.5);
        ASSERT_NEAR(kept->at(int(x), 0).g, expected, 2e-5 * expected) << bright[x];
    }
    EXPECT_TRUE(std::isnan(kept->at(int(bright.size()) - 1, 0).g));
}
