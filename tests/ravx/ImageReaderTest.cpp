/*
 * Writes small pictures of known colours with the fixtures, reads them back through the shared
 * reader and compares size, colour, load state or failure with what was written. Expected colours
 * are worked out apart from the reader, by the sRGB formula and working-space matrix or by lcms2.
 * Most reads go through one helper whose flags choose the road: kFull develops raws at full size,
 * while kAllOn adds fine denoise and the fast raw preview. The fixture folder must outlive the
 * reads of its files, so each test that needs files makes it first.
 */
#include <gtest/gtest.h>

#include "fixtures/Fixtures.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/io/ColorSpace.h"
#include "ravx/io/ImageReader.h"
#include "ravx/io/ImageReaderObjCHelper.h"
#include "ravx/io/WorkingSpace.h"

#include <lcms2.h>

#include <cstdio>

#include <jpeglib.h>

#include <cmath>
#include <functional>
#include <thread>

using namespace ravx;

namespace {

constexpr int32_t kAllOn = ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod
    | ImageReader::ReadFlagRawDevelop | ImageReader::ReadFlagFineDenoise | ImageReader::ReadFlagFastRawPreview;
constexpr int32_t kFull = ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod
    | ImageReader::ReadFlagRawDevelop;

// Gives every read a fresh flag that stays false, so a read that comes back empty was not stopped
// through it. The default size {} asks for the full picture.
std::shared_ptr<RGBImageData> read(const std::string& path, int32_t flags = kFull, _Size<int> size = {})
{
    return ImageReader::instance()->readImageData(path, size, flags, std::make_shared<std::atomic<bool>>(false));
}

// The sRGB decoding curve, needed because the fixtures store encoded values while the reader gives
// linear ones: a stored 0.5 is about 0.214 in linear light.
float srgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

// Takes linear sRGB, so encoded values must pass through srgbToLinear first. The matrix is indexed
// by output channel, then input channel.
PixelRGB<float> working(float r, float g, float b)
{
    const auto& m = linearSRGBToWorkingMatrix();
    return { m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
             m[2][0] * r + m[2][1] * g + m[2][2] * b };
}

void expectNear(const PixelRGB<float>& a, const PixelRGB<float>& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.r, b.r, tolerance) << what;
    EXPECT_NEAR(a.g, b.g, tolerance) << what;
    EXPECT_NEAR(a.b, b.b, tolerance) << what;
}

// One file format: the file name, whose extension matters to the old open method, the fixture that
// writes it, and the colour depth and rawness the reader must report.
struct FormatCase {
    std::string name;
    std::function<bool(const std::string&, int, int, const fixtures::Pattern&)> write;
    int depth;
    bool raw;
};

// The lambdas bring fixtures with different trailing arguments to one signature, so the tests can
// loop over the formats. A new format added here is also put through the damage test.
std::vector<FormatCase> formatCases()
{
    using namespace fixtures;
    return {
        { "a.jpg", [](auto& p, int w, int h, auto& f) { return writeJpeg(p, w, h, f); }, 8, false },
        { "a8.png", [](auto& p, int w, int h, auto& f) { return writePng(p, w, h, f, 8); }, 8, false },
        { "a16.png", [](auto& p, int w, int h, auto& f) { return writePng(p, w, h, f, 16); }, 16, false },
        { "a8.tif", [](auto& p, int w, int h, auto& f) { return writeTiff(p, w, h, f, 8); }, 8, false },
        { "a16.tif", [](auto& p, int w, int h, auto& f) { return writeTiff(p, w, h, f, 16); }, 16, false },
        { "a32.tif", [](auto& p, int w, int h, auto& f) { return writeTiff(p, w, h, f, 32); }, 32, false },
        { "tiled.tif", [](auto& p, int w, int h, auto& f) { return writeTiff(p, w, h, f, 16, {}, 0, true); }, 16, false },
        { "a.webp", [](auto& p, int w, int h, auto& f) { return writeWebp(p, w, h, f); }, 8, false },
        { "a.jp2", [](auto& p, int w, int h, auto& f) { return writeJpeg2000(p, w, h, f); }, 8, false },
        { "a.dng", [](auto& p, int w, int h, auto& f) { return writeDng(p, w, h, f); }, 12, true },
    };
}

} // namespace

TEST(ImageReader, EveryFormatReadsWithItsSizeDepthAndKind)
{
    fixtures::TempFolder folder;
    for (const auto& c : formatCases()) {
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(c.write(path, 48, 32, fixtures::gradient(48, 32))) << c.name;
        const auto image = read(path);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->size(), _Size<int>(48, 32)) << c.name;
        EXPECT_EQ(image->colorProfile(), ColorProfileWorking) << c.name;
        EXPECT_EQ(ImageReader::getImageSize(path), std::make_pair(48, 32)) << c.name;
        EXPECT_EQ(ImageReader::getColorDepth(path), c.depth) << c.name;
        EXPECT_EQ(ImageReader::isRawImageFile(path), c.raw) << c.name;
        EXPECT_EQ(ImageReader::isDngImageFile(path), c.raw) << c.name;
        EXPECT_TRUE(ImageReaderObjCHelper::canOpenImageAtURL("file://" + path)) << c.name;
    }
}

// Stores the same encoded colour in three formats and expects one linear result. The JPEG gets a
// wider tolerance, as 8-bit storage and its lossy coding shift the values.
TEST(ImageReader, PixelsArriveInTheLinearWorkingSpace)
{
    fixtures::TempFolder folder;
    const float r = 0.8f, g = 0.5f, b = 0.2f;
    const PixelRGB<float> expected = working(srgbToLinear(r), srgbToLinear(g), srgbToLinear(b));
    struct Case { std::string name; bool ok; float tolerance; };
    const std::string png = folder.file("c.png"), tif = folder.file("c.tif"), jpg = folder.file("c.jpg");
    // The files are written while this array is built, so each exists before the loop reads it,
    // and ok carries the outcome of the write into the loop.
    const Case cases[] = {
        { png, fixtures::writePng(png, 8, 8, fixtures::solid(r, g, b), 16), 2e-4f },
        { tif, fixtures::writeTiff(tif, 8, 8, fixtures::solid(r, g, b), 32), 2e-4f },
        { jpg, fixtures::writeJpeg(jpg, 8, 8, fixtures::solid(r, g, b)), 0.02f },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.ok);
        const auto image = read(c.name);
        ASSERT_TRUE(image) << c.name;
        expectNear(image->at(4, 4), expected, c.tolerance, c.name);
    }
}

TEST(ImageReader, EmbeddedProfileIsHonoured)
{
    fixtures::TempFolder folder;
    // The same stored values under an Adobe RGB profile are more saturated than as sRGB.
    const auto adobe = createColorSpace(ColorProfileAdobeRGB).iccProfile;
    ASSERT_FALSE(adobe.empty());
    const std::string tagged = folder.file("adobe.png"), plain = folder.file("plain.png");
    ASSERT_TRUE(fixtures::writePng(tagged, 4, 4, fixtures::solid(0.1f, 0.8f, 0.1f), 16, adobe));
    ASSERT_TRUE(fixtures::writePng(plain, 4, 4, fixtures::solid(0.1f, 0.8f, 0.1f), 16));
    const auto a = read(tagged), p = read(plain);
    ASSERT_TRUE(a && p);
    // The gap between green and red measures saturation. The margin of 0.05 makes the check fail
    // if the profile is ignored, since both pictures would then read alike.
    EXPECT_GT(a->at(1, 1).g - a->at(1, 1).r, p->at(1, 1).g - p->at(1, 1).r + 0.05f);
    // Adobe RGB's green primary (0.21, 0.71) in linear Rec. 2020, through an independent lcms2 transform.
    cmsHPROFILE src = cmsOpenProfileFromMem(adobe.data(), cmsUInt32Number(adobe.size()));
    const auto workingIcc = createColorSpace(ColorProfileWorking).iccProfile;
    cmsHPROFILE dst = cmsOpenProfileFromMem(workingIcc.data(), cmsUInt32Number(workingIcc.size()));
    cmsHTRANSFORM t = cmsCreateTransform(src, TYPE_RGB_FLT, dst, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, 0);
    float in[3] = { 0.1f, 0.8f, 0.1f }, out[3] = {};
    cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(src);
    cmsCloseProfile(dst);
    expectNear(a->at(1, 1), { out[0], out[1], out[2] }, 1e-3f, "adobe png");
}

namespace {

// Takes over the profile and closes it, so callers must not use the handle afterwards. The first
// save, with no buffer, yields the size needed; the second fills the bytes.
std::vector<uint8_t> savedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A CMYK printer profile that shows every ink mix as the same neutral grey (L* 50): a
// reader that ignores it shows the inks instead.
std::vector<uint8_t> greyingCmykProfile()
{
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    // Version 4 settles how the 16-bit Lab values below are read: 0x8000 / 0xffff × 100 is about
    // 50, and 0x8080 / 257 − 128 is 0.
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    // Two grid points for each of four inks make 16 nodes. That is enough here, because the
    // sampler gives every node the same colour and interpolation between them changes nothing.
    cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
    cmsStageSampleCLut16bit(
        grid,
        [](const cmsUInt16Number*, cmsUInt16Number out[], void*) -> cmsInt32Number {
            out[0] = 0x8000; // L* 50
            out[1] = out[2] = 0x8080; // a*, b* 0
            return 1;
        },
        nullptr, 0);
    // A lutAToB table: curves, grid, curves (identity curves on either side).
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    // Inserting a stage hands it to the pipeline, so grid must not be freed on its own.
    cmsPipelineInsertStage(lut, cmsAT_END, grid);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    // Writing the tag stored a copy in the profile, so the pipeline can go before the profile is
    // saved.
    cmsPipelineFree(lut);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return savedProfile(p);
}

// An Adobe-style CMYK JPEG (inverted ink bytes), every pixel `ink` of cyan and nothing else.
bool writeCmykJpeg(const std::string& path, int w, int h, uint8_t cyan, const std::vector<uint8_t>& icc)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct c {};
    jpeg_error_mgr err {};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that is set before this call, and the
    // quality after it, or the defaults would replace it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 98, TRUE);
    // The ICC profile goes in markers that must follow the start of compression and precede the
    // first scanline, hence the place of the next step.
    jpeg_start_compress(&c, TRUE);
    if (!icc.empty())
        jpeg_write_icc_profile(&c, icc.data(), unsigned(icc.size()));
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int x = 0; x < w; ++x) {
        // Inverted bytes store full ink as 0: a cyan of 255 is written as 0, and the three absent
        // inks as 255.
        row[size_t(x) * 4] = uint8_t(255 - cyan);
        row[size_t(x) * 4 + 1] = row[size_t(x) * 4 + 2] = row[size_t(x) * 4 + 3] = 255;
    }
    // The picture is flat, so one row serves for all lines; the library advances next_scanline
    // with each row it takes.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes the last data to the file, so it comes before the file is closed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
    return true;
}

} // namespace

TEST(ImageReader, CmykAndGreyProfilesAreHonoured)
{
    fixtures::TempFolder folder;
    // Full cyan, shown through a profile that says every mix is L* 50 grey (Y ≈ 0.184).
    const std::string cmyk = folder.file("cmyk.jpg"), naive = folder.file("naive.jpg");
    ASSERT_TRUE(writeCmykJpeg(cmyk, 8, 8, 255, greyingCmykProfile()));
    // The same inks without a profile are the control: they show that the grey of the first file
    // comes from its profile and not from the way inks are converted.
    ASSERT_TRUE(writeCmykJpeg(naive, 8, 8, 255, {}));
    const auto profiled = read(cmyk), plain = read(naive);
    ASSERT_TRUE(profiled && plain);
    expectNear(profiled->at(4, 4), { 0.184f, 0.184f, 0.184f }, 0.02f, "cmyk through its profile");
    expectNear(plain->at(4, 4), working(0, 1, 1), 0.02f, "without a profile, cyan stays cyan");

    // A linear grey profile: level 128 means half the light, where sRGB would say about a fifth.
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    const auto grey = savedProfile(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    // The curve still belongs to the caller after the profile is made, and the profile's bytes are
    // already saved.
    cmsFreeToneCurve(linear);
    const std::string tagged = folder.file("grey.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(tagged, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f), {}, 98, grey));
    const auto g = read(tagged);
    ASSERT_TRUE(g);
    expectNear(g->at(4, 4), { 0.5f, 0.5f, 0.5f }, 0.02f, "grey through its profile");
}

TEST(ImageReader, ExifOrientationSixTurnsThePicture)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("o6.jpg");
    fixtures::Exif exif;
    exif.orientation = 6;
    ASSERT_TRUE(fixtures::writeJpeg(path, 40, 20, fixtures::gradient(40, 20), exif));
    // The size is reported as shown, not as stored: 40 × 20 turned a quarter becomes 20 × 40. The
    // pixels read below must agree with it.
    EXPECT_EQ(ImageReader::getImageSize(path), std::make_pair(20, 40));
    const auto image = read(path);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), _Size<int>(20, 40));
    // Turned a quarter clockwise: the stored left column (no red) is now the top row,
    // and the stored top row (no green) the right column.
    EXPECT_LT(image->at(10, 0).r + 0.4f, image->at(10, 39).r);
    // A stored pixel (x, y) is shown at (19 − y, x), so stored row 0 lands in column 19 and stored
    // row 19 in column 0. Turning the wrong way would reverse this comparison.
    EXPECT_LT(image->at(19, 20).g + 0.4f, image->at(0, 20).g);
    // The metadata keeps the tag as stored, although the pixels have already been turned; applying
    // it to them again would turn the picture twice.
    EXPECT_EQ(ImageReader::instance()->readMetadata(path)->orientation, 6);
}

TEST(ImageReader, RequestedSizeFitsTheImage)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("big.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(path, 400, 300, fixtures::gradient(400, 300)));
    struct Case { _Size<int> asked, expected; };
    // The proportions are kept and nothing is enlarged. With -1 on one side, the other number
    // limits the longer edge, whichever place it stands in: { -1, 80 } on 400 × 300 gives 80 × 60,
    // not a height of 80.
    const Case cases[] = {
        { { 0, 0 }, { 400, 300 } }, { { 100, 100 }, { 100, 75 } }, { { -1, 80 }, { 80, 60 } },
        { { 1000, 1000 }, { 400, 300 } }, { { 200, -1 }, { 200, 150 } },
    };
    for (const auto& c : cases) {
        const auto image = read(path, kFull, c.asked);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected) << c.asked.width << "x" << c.asked.height;
    }
}

// Puts three kinds of damage to every format: a file cut short, plain noise, and a real start
// followed by noise. The first two must be refused; the third may go either way, so its result is
// dropped and the test asks just that the calls return.
TEST(ImageReader, DamagedFilesFailCleanly)
{
    fixtures::TempFolder folder;
    for (const auto& c : formatCases()) {
        const std::string cut = folder.file("cut-" + c.name), junk = folder.file("junk-" + c.name);
        ASSERT_TRUE(c.write(cut, 64, 48, fixtures::gradient(64, 48)));
        // Read before the file is cut, as the mixed file below needs the intact start and the
        // original length.
        const auto whole = fixtures::readBytes(cut);
        ASSERT_TRUE(fixtures::truncateFile(cut, 0.6));
        ASSERT_TRUE(fixtures::writeBytes(junk, fixtures::garbage(4000, 7)));
        EXPECT_FALSE(read(cut)) << c.name;
        EXPECT_FALSE(read(cut, kAllOn)) << c.name;
        EXPECT_FALSE(read(junk)) << c.name;
        EXPECT_EQ(ImageReader::getImageSize(junk), std::make_pair(0, 0)) << c.name;
        EXPECT_FALSE(ImageReaderObjCHelper::canOpenImageAtURL(junk)) << c.name;
        // A valid header over garbage pixels: the first 64 bytes kept, the rest noise.
        auto mixed = fixtures::garbage(whole.size(), 11);
        // The noise is as long as the whole file and the copy stops at its end, so a format that
        // packs into fewer than 64 bytes still fits.
        std::copy(whole.begin(), whole.begin() + std::min<size_t>(64, whole.size()), mixed.begin());
        ASSERT_TRUE(fixtures::writeBytes(junk, mixed));
        (void)read(junk);
        (void)ImageReader::instance()->readMetadata(junk);
    }
    EXPECT_FALSE(read(folder.file("missing.jpg")));
    // A folder exists and has a path, but must be refused like a missing file.
    EXPECT_FALSE(read(folder.path()));
    EXPECT_EQ(ImageReader::getColorDepth(folder.file("missing.jpg")), 0);
}

TEST(ImageReader, OldOpenMethodTrustsTheExtensionButFallsBackToContent)
{
    fixtures::TempFolder folder;
    const std::string misnamed = folder.file("really-a-png.jpg");
    ASSERT_TRUE(fixtures::writePng(misnamed, 10, 6, fixtures::gradient(10, 6)));
    // The new method goes by content, so a PNG under a JPEG's name still opens.
    EXPECT_TRUE(read(misnamed, ImageReader::ReadFlagsBase | ImageReader::ReadFlagNewOpenMethod));
    // By extension it is a JPEG, which it is not: the old method fails, as it always did.
    EXPECT_FALSE(read(misnamed, ImageReader::ReadFlagsBase));
    // With no extension to go by, even the old method looks at the content.
    const std::string unnamed = folder.file("noextension");
    ASSERT_TRUE(fixtures::writePng(unnamed, 10, 6, fixtures::gradient(10, 6)));
    EXPECT_TRUE(read(unnamed, ImageReader::ReadFlagsBase));
}

TEST(ImageReader, CancelAllFromAnotherThreadEmptiesARunningRead)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("slow.dng");
    ASSERT_TRUE(fixtures::writeDng(path, 1600, 1200, fixtures::gradient(1600, 1200)));
    auto reader = ImageReader::instance();
    // Starts as a non-null image, so the null found at the end must have been put there by the
    // cancelled read.
    std::shared_ptr<RGBImageData> result = std::make_shared<RGBImageData>();
    std::atomic<bool> started { false };
    std::thread worker([&] {
        started = true;
        result = reader->readImageData(path, {}, kFull, std::make_shared<std::atomic<bool>>(false));
    });
    // A cancel reaches just the reads already running, so this waits until the reader counts the
    // worker's read; cancelling sooner would leave that read to finish normally.
    while (!started || reader->runningTasks() == 0)
        std::this_thread::yield();
    reader->cancelAll();
    reader->waitForAllTasks();
    EXPECT_EQ(reader->runningTasks(), 0);
    // The worker writes result after its read has left the reader's count, so waiting for the
    // tasks is not enough: the join makes the value ready to be looked at here.
    worker.join();
    EXPECT_FALSE(result);
    // A read begun after the cancel is not touched by it.
    EXPECT_TRUE(read(path, kFull | ImageReader::ReadFlagFastRawPreview));
}

TEST(ImageReader, DngDevelopsToTheExpectedColours)
{
    fixtures::TempFolder folder;
    // Four flat patches of linear camera colour (the fixture camera sees linear sRGB).
    const PixelRGB<float> patches[4] = { { 0.6f, 0.3f, 0.1f }, { 0.1f, 0.5f, 0.2f }, { 0.2f, 0.2f, 0.7f },
                                         { 0.4f, 0.4f, 0.4f } };
    // Numbers the 32-pixel squares row by row: (40, 10) is in patch 1 and (10, 40) in patch 2. The
    // checks below use the same numbering, so patch 3 is sampled at (48, 48), its centre, away
    // from the edges where demosaicing mixes neighbours.
    const auto pattern = [&](int x, int y) { return patches[(y / 32) * 2 + x / 32]; };
    const std::string path = folder.file("patches.dng");
    ASSERT_TRUE(fixtures::writeDng(path, 64, 64, pattern));
    // Fine denoise works on a shrunk copy of the mosaic: the picture still comes whole.
    for (const int32_t flags : { kFull, kFull | ImageReader::ReadFlagFineDenoise }) {
        const auto image = read(path, flags);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), _Size<int>(64, 64)) << std::hex << flags;
        // Tolerance 0.01 in linear working values: demosaicing at the patch centres is exact
        // up to 12-bit quantisation and LibRaw's 16-bit scaling.
        for (int i = 0; i < 4; ++i) {
            const auto& c = patches[i];
            expectNear(image->at((i % 2) * 32 + 16, (i / 2) * 32 + 16), working(c.r, c.g, c.b), 0.01f,
                       "patch " + std::to_string(i) + (flags & ImageReader::ReadFlagFineDenoise ? " denoised" : ""));
        }
    }
}

TEST(ImageReader, RawDevelopSwitchChoosesAsShotWhiteBalance)
{
    fixtures::TempFolder folder;
    // A grey card under light that the camera sees as (0.5, 1, 0.8).
    fixtures::DngOptions options;
    options.asShotNeutral = { 0.5, 1.0, 0.8 };
    const std::string path = folder.file("wb.dng");
    // The card is the neutral times 0.4: 0.5 × 0.4 = 0.2, 1 × 0.4 = 0.4 and 0.8 × 0.4 = 0.32.
    // Dividing by the as-shot neutral therefore gives an even 0.4.
    ASSERT_TRUE(fixtures::writeDng(path, 32, 32, fixtures::solid(0.2f, 0.4f, 0.32f), options));
    const auto developed = read(path, kFull);
    const auto undeveloped = read(path, kFull & ~ImageReader::ReadFlagRawDevelop);
    ASSERT_TRUE(developed && undeveloped);
    expectNear(developed->at(16, 16), working(0.4f, 0.4f, 0.4f), 0.01f, "as shot");
    const auto& u = undeveloped->at(16, 16);
    // Without the develop flag the as-shot balance is not applied, and the grey card keeps a green
    // cast.
    EXPECT_GT(u.g - u.r, 0.1f);
}

TEST(ImageReader, FastRawPreviewHalvesTheDecodeWithoutAThumbnail)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("fast.dng");
    // A black level and an as-shot balance, so both are seen to be undone on the fast road too.
    fixtures::DngOptions options;
    options.blackLevel = 256;
    options.asShotNeutral = { 0.5, 1.0, 0.8 };
    options.orientation = 6;
    // Dividing by the neutral gives 0.15 / 0.5 = 0.3 / 1 = 0.24 / 0.8 = 0.3, the grey expected on
    // both roads.
    ASSERT_TRUE(fixtures::writeDng(path, 64, 48, fixtures::solid(0.15f, 0.3f, 0.24f), options));
    const auto full = read(path, kFull);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), _Size<int>(48, 64));
    expectNear(full->at(10, 10), working(0.3f, 0.3f, 0.3f), 0.01f, "full size");
    const auto fast = read(path, kAllOn);
    ASSERT_TRUE(fast);
    // The stored 64 × 48 is halved to 32 × 24 and then shown turned, so the fast road must honour
    // the orientation too.
    EXPECT_EQ(fast->size(), _Size<int>(24, 32));
    expectNear(fast->at(10, 10), working(0.3f, 0.3f, 0.3f), 0.01f, "half size");
    const auto image = ImageReader::instance()->readImage(path, {}, kAllOn, {});
    ASSERT_TRUE(image);
    // The image object reports the full size although its pixels are half size; the load state
    // tells a caller that better pixels can still be read.
    EXPECT_EQ(image->size(), _Size<int>(48, 64));
    EXPECT_EQ(image->getLoadState(), ImageLoadStateHalfSize);
    // This DNG carries no thumbnail, so the quick road gives nothing even for a tiny request, and
    // the hard road has to decode: 48 × 64 with a longer edge of 16 is 12 × 16.
    EXPECT_FALSE(ImageReader::instance()->getThumbnailQuickly(path, { -1, 16 }, nullptr, {}));
    const auto hard = ImageReader::instance()->getThumbnailHardly(path, { 16, -1 }, nullptr, {});
    ASSERT_TRUE(hard);
    EXPECT_EQ(hard->size(), _Size<int>(12, 16));
}

TEST(ImageReader, ARawWithoutRangeBetweenBlackAndWhiteIsRefused)
{
    fixtures::TempFolder folder;
    fixtures::DngOptions options;
    // Raw levels are scaled by the distance from black to white, which is 0 here, so no picture
    // can be made on any of the three roads tried below.
    options.blackLevel = options.whiteLevel;
    const std::string path = folder.file("flat.dng");
    ASSERT_TRUE(fixtures::writeDng(path, 32, 32, fixtures::solid(0.2f, 0.2f, 0.2f), options));
    for (int32_t flags : { kFull, kFull | ImageReader::ReadFlagFineDenoise, kAllOn | ImageReader::ReadFlagFineDenoise })
        EXPECT_FALSE(read(path, flags)) << flags;
}

// A long JPEG read for a fast preview comes at a reduced DCT scale first, with the image's
// full (oriented) size and the preview load state; small ones and full reads are whole.
TEST(ImageReader, FastPreviewOfALargeJpegIsAReducedDecode)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("long.jpg");
    fixtures::Exif exif;
    exif.orientation = 6;
    ASSERT_TRUE(fixtures::writeJpeg(path, 4800, 64, fixtures::gradient(4800, 64), exif));
    const auto fast = ImageReader::instance()->readImage(path, {}, kAllOn, {});
    ASSERT_TRUE(fast);
    // As with the half-size raw, the object gives the full turned size while its pixels are fewer,
    // so code that indexes pixels must take the size from the data.
    EXPECT_EQ(fast->size(), _Size<int>(64, 4800));
    EXPECT_EQ(fast->getLoadState(), ImageLoadStatePreview);
    const auto data = fast->source()->imageData();
    // Half scale gives a long edge of 2400 and passes; a quarter would give 1200, too coarse for
    // the lower bound.
    EXPECT_GE(data->height(), 2048);
    EXPECT_LT(data->height(), 4800);
    const auto full = ImageReader::instance()->readImage(path, {}, kFull, {});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->getLoadState(), ImageLoadStateFull);
    EXPECT_EQ(full->source()->imageData()->size(), _Size<int>(64, 4800));
    // Early and full pixels show the same picture.
    expectNear(data->at(data->width() / 2, data->height() / 2),
               full->source()->imageData()->at(32, 2400), 0.03f, "middle");

    // The same flags on a picture of 400 × 300 must give a full load state, so no second read is
    // needed for small files.
    const std::string small = folder.file("small.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(small, 400, 300, fixtures::gradient(400, 300)));
    const auto whole = ImageReader::instance()->readImage(small, {}, kAllOn, {});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getLoadState(), ImageLoadStateFull);
}

TEST(ImageReader, TemperatureAndTintOfAsShotBalance)
{
    fixtures::TempFolder folder;
    struct Case { std::array<double, 3> neutral; float low, high; };
    const Case cases[] = {
        { { 1, 1, 1 }, 6300, 6700 },       // D65 seen by a camera that sees sRGB
        { { 1.6, 1, 0.45 }, 2000, 4000 },  // warm light: red high, blue low
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "as-shot neutral " << c.neutral[0] << " " << c.neutral[1] << " " << c.neutral[2]);
        fixtures::DngOptions options;
        options.asShotNeutral = c.neutral;
        // Each case writes over the same file, so the reader must take the balance from the file
        // as it is now.
        const std::string path = folder.file("t.dng");
        ASSERT_TRUE(fixtures::writeDng(path, 32, 32, fixtures::solid(0.2f, 0.2f, 0.2f), options));
        float temperature = 0, tint = 0;
        ASSERT_TRUE(ImageReader::getTemperatureAndTint(temperature, tint, path));
        EXPECT_GT(temperature, c.low);
        EXPECT_LT(temperature, c.high);
        EXPECT_LT(std::abs(tint), 60.0f);
    }
    const std::string jpg = folder.file("t.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(jpg, 8, 8, fixtures::solid(0.5f, 0.5f, 0.5f)));
    // A JPEG has no as-shot balance to report. The -7 shows that a failed call leaves the caller's
    // temperature as it was.
    float temperature = -7, tint = -7;
    EXPECT_FALSE(ImageReader::getTemperatureAndTint(temperature, tint, jpg));
    EXPECT_EQ(temperature, -7);
}

TEST(ImageReader, QuickThumbnailComesFromTheExifBlock)
{
    fixtures::TempFolder folder;
    const std::string thumbPath = folder.file("thumb.jpg"), path = folder.file("withthumb.jpg");
    // The thumbnail is red and the picture blue, so the colour of a result tells which of the two
    // it was made from.
    ASSERT_TRUE(fixtures::writeJpeg(thumbPath, 160, 120, fixtures::solid(0.9f, 0.1f, 0.1f)));
    fixtures::Exif exif;
    exif.iso = 200;
    ASSERT_TRUE(fixtures::writeJpeg(path, 800, 600, fixtures::solid(0.1f, 0.1f, 0.9f), exif));
    ASSERT_TRUE(fixtures::writeExifThumbnail(path, fixtures::readBytes(thumbPath)));
    auto reader = ImageReader::instance();
    QuorbeckExifData metadata;
    const auto quick = reader->getThumbnailQuickly(path, { -1, 100 }, &metadata, {});
    ASSERT_TRUE(quick);
    // The request limits the longer edge, so the 160 × 120 thumbnail comes down to 100 × 75.
    EXPECT_EQ(quick->size(), _Size<int>(100, 75));
    EXPECT_GT(quick->at(50, 30).r, quick->at(50, 30).b); // the thumbnail's red, not the picture's blue
    // The quick road fills the metadata in the same call, when it is given somewhere to put it.
    EXPECT_EQ(metadata.isoSpeed, 200);
    // Asked larger than the embedded thumbnail: the quick road has nothing.
    EXPECT_FALSE(reader->getThumbnailQuickly(path, { -1, 400 }, nullptr, {}));
    // The hard road falls back on the picture itself: 800 × 600 becomes 400 × 300, and is blue.
    const auto hard = reader->getThumbnailHardly(path, { 400, -1 }, nullptr, {});
    ASSERT_TRUE(hard);
    EXPECT_EQ(hard->size(), _Size<int>(400, 300));
    EXPECT_GT(hard->at(200, 150).b, hard->at(200, 150).r);
}

TEST(ImageReader, FileUrlsAreDecodedBeforeOpening)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("with space.png");
    ASSERT_TRUE(fixtures::writePng(path, 4, 4, fixtures::solid(0.5f, 0.5f, 0.5f)));
    std::string url = "file://" + folder.path() + "/with%20space.png";
    EXPECT_TRUE(ImageReaderObjCHelper::canOpenImageAtURL(url));
    // An empty host and localhost both mean this machine; another host is refused, as is another
    // scheme.
    EXPECT_TRUE(ImageReaderObjCHelper::canOpenImageAtURL("file://localhost" + folder.path() + "/with%20space.png"));
    EXPECT_FALSE(ImageReaderObjCHelper::canOpenImageAtURL("file://" + folder.path() + "/missing.png"));
    EXPECT_FALSE(ImageReaderObjCHelper::canOpenImageAtURL("http://example.com/a.png"));
    EXPECT_FALSE(ImageReaderObjCHelper::canOpenImageAtURL("file://otherhost/a.png"));
    EXPECT_EQ(ImageReaderObjCHelper::pathFromFileURL("file:///a/b%2Fc"), "/a/b/c");
    // An encoded zero byte would end the path early in C file calls and open a different name, so
    // the whole URL gives an empty path.
    EXPECT_EQ(ImageReaderObjCHelper::pathFromFileURL("file:///a/%00b"), "");
}

TEST(ImageReader, ColourSpacesExistForTheInterfaceTypes)
{
    for (auto type : { ColorProfileSRGB, ColorProfileWorking, ColorProfileProPhoto, ColorProfileAdobeRGB, ColorProfileP3 }) {
        const ColorSpace space = createColorSpace(type);
        ASSERT_TRUE(space.isValid()) << type;
        // Opening the bytes with lcms2 shows that they form a real profile, beyond the space
        // calling itself valid.
        cmsHPROFILE p = cmsOpenProfileFromMem(space.iccProfile.data(), cmsUInt32Number(space.iccProfile.size()));
        ASSERT_TRUE(p) << type;
        EXPECT_EQ(cmsGetColorSpace(p), cmsSigRgbData);
        cmsCloseProfile(p);
    }
    // A number outside the listed types must give an invalid space rather than some default.
    EXPECT_FALSE(createColorSpace(ImageDataColorProfileType(7)).isValid());
}

TEST(ImageReader, ReadsRunSideBySide)
{
    fixtures::TempFolder folder;
    const std::string dng = folder.file("p.dng"), jpg = folder.file("p.jpg");
    ASSERT_TRUE(fixtures::writeDng(dng, 96, 64, fixtures::gradient(96, 64)));
    ASSERT_TRUE(fixtures::writeJpeg(jpg, 96, 64, fixtures::gradient(96, 64)));
    // The single reads come first and serve as the reference for those run side by side.
    const auto dngAlone = read(dng), jpgAlone = read(jpg);
    ASSERT_TRUE(dngAlone && jpgAlone);
    // Sized before the threads start, so each writes to its own element and the vector does not
    // move under them.
    std::vector<std::shared_ptr<RGBImageData>> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = read(i % 2 ? dng : jpg); });
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i]) << i;
        // Compared exactly, without a tolerance: sharing the reader must not change a single
        // value. Odd places hold the DNG, even ones the JPEG.
        EXPECT_TRUE(*results[i] == *(i % 2 ? dngAlone : jpgAlone)) << i;
    }
}

// The fast road's half-size picture has the full development's colours, whatever the DNG
// carries (a camera profile's forward matrix, a black level, an as-shot balance).
TEST(ImageReader, FastRawRoadHasTheFullDevelopmentsColours)
{
    fixtures::TempFolder folder;
    const PixelRGB<float> patches[4] = { { 0.6f, 0.3f, 0.1f }, { 0.1f, 0.5f, 0.2f }, { 0.2f, 0.2f, 0.7f },
                                         { 0.4f, 0.4f, 0.4f } };
    const auto pattern = [&](int x, int y) { return patches[(y / 32) * 2 + x / 32]; };
    struct Case {
        const char* name;
        fixtures::DngOptions options;
    };
    fixtures::DngOptions profiled;
    profiled.profile = fixtures::DngProfile {};
    fixtures::DngOptions balanced;
    balanced.asShotNeutral = { 0.5, 1.0, 0.8 };
    balanced.blackLevel = 200;
    // Copied from profiled before its own balance is set, so this case joins the camera profile
    // with a balance and leaves the black level at its default.
    fixtures::DngOptions both = profiled;
    both.asShotNeutral = { 0.6, 1.0, 0.7 };
    for (const Case& c : { Case { "plain", {} }, Case { "camera profile", profiled }, Case { "balance and black", balanced },
             Case { "profile and balance", both } }) {
        const std::string path = folder.file(std::string(c.name) + ".dng");
        ASSERT_TRUE(fixtures::writeDng(path, 64, 64, pattern, c.options));
        // Clears just the fast preview flag, so fine denoise is on in both reads and a difference
        // in colour comes from the road taken.
        const auto full = read(path, kAllOn & ~ImageReader::ReadFlagFastRawPreview);
        const auto fast = read(path, kAllOn);
        ASSERT_TRUE(full && fast) << c.name;
        ASSERT_EQ(fast->size(), _Size<int>(32, 32)) << c.name;
        for (int i = 0; i < 4; ++i) {
            // The centre of a patch at full size; half of it is the same spot in the fast picture.
            // Patch 1 is compared at (48, 16) and (24, 8).
            const int x = (i % 2) * 32 + 16, y = (i / 2) * 32 + 16;
            expectNear(fast->at(x / 2, y / 2), full->at(x, y), 0.01f, std::string(c.name) + " patch " + std::to_string(i));
        }
    }
}
