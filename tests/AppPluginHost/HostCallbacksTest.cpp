/*
 * Calls the plug-in host's callbacks directly, with no plug-in loaded. The fixture loads a small
 * image into the shared runner and wires the callback tables into the global filter record; the
 * tests then request suites, properties and image rectangles, and check both the returned code and
 * what was written. The runner and the record are shared by the whole process, so the record is
 * reset before each test and the runner's memory cleared after it.
 */
#include "Classes/PluginHost/Runner/QXPSPluginRunner.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A small image whose samples tell their place: R = x, G = y, B = 100 + x + y.
QByteArray testImage(int32_t width, int32_t height)
{
    // The width is widened before multiplying, so the byte count is not computed in 32 bits.
    QByteArray rgbx(qsizetype(width) * height * 4, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Four bytes per pixel, rows without padding. In an image 8 wide, the pixel x = 2, y =
            // 1 starts at (1 * 8 + 2) * 4 = 40 and holds 2, 1, 103.
            char* p = rgbx.data() + (qsizetype(y) * width + x) * 4;
            // The fourth byte is 0x7F, which is neither the 0 nor the 0xFF the tests expect in
            // that place, so a copied source byte would show.
            p[0] = char(x), p[1] = char(y), p[2] = char(100 + x + y), p[3] = char(0x7F);
        }
    return rgbx;
}

class HostCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runner.loadImage(8, 6, testImage(8, 6)));
        runner.configureGlobals();
        // Zeroing drops rectangles and planes left by an earlier test. It has to come before the
        // next call, which fills the record in, or it would wipe that setup.
        gFilterRecord = {};
        runner.configureFilterRecordWithImageSize(&handleProcs, &propertyProcs, &basic, &big);
    }
    void TearDown() override { runner.clearMemory(); }

    QXPSPluginRunner& runner = QXPSPluginRunner::sharedLauncher();
    // The runner is given the addresses of these tables, so they are members and live as long as
    // the test that uses the callbacks.
    HandleProcs handleProcs {};
    PropertyProcs propertyProcs {};
    SPBasicSuite basic {};
    BigDocumentStruct big {};
};

} // namespace

TEST_F(HostCallbacks, BasicSuiteHandsOutOnlyKnownSuites)
{
    const void* suite = nullptr;
    EXPECT_EQ(acquireSuite(kPIColorSpaceSuite, 1, &suite), kSPNoError);
    EXPECT_EQ(suite, &gColorSpaceSuite1);
    // The suite is handed out although this entry only reports that it is not implemented.
    EXPECT_EQ(gColorSpaceSuite1.Convert8(0, 0, nullptr, 0), kSPUnimplementedError);
    EXPECT_EQ(acquireSuite(kPIPropertySuite, 5, &suite), kSPNoError);
    // The property suite is the fixture's own table, the one passed in during SetUp.
    EXPECT_EQ(suite, &propertyProcs);

    // Starts at a known address that is not null, so a refused request that wrote anything, even
    // null, would be noticed.
    const void* untouched = &big;
    for (const char* name : {kPIGetPathSuite, kPIActionReferenceSuite, "No Such Suite"}) {
        EXPECT_EQ(acquireSuite(name, 1, &untouched), kSPUnimplementedError) << name;
        EXPECT_EQ(untouched, &big) << name;
    }
    // The version is part of the match: the same name succeeded with version 1.
    EXPECT_EQ(acquireSuite(kPIColorSpaceSuite, 2, &untouched), kSPUnimplementedError);
    EXPECT_EQ(untouched, &big);

    EXPECT_EQ(acquireSuite(kSPPluginsSuite, 1, &suite), kSPNoError);
    EXPECT_EQ(gPluginsSuite.GetPluginFileLocation(nullptr, nullptr), kPIPluginFileLocationResult);
    EXPECT_EQ(acquireSuite(kPIActionDescriptorSuite, 1, &suite), kSPNoError);
    EXPECT_EQ(gActionDescriptorProcs.HasKey(nullptr, 0, nullptr), paramErr);
}

TEST_F(HostCallbacks, PropertiesServeExifAndTitle)
{
    Handle h = nullptr;
    runner.setExifData({});
    // With no EXIF data the request fails and the handle stays null.
    EXPECT_EQ(getPropertyProc(kPhotoshopSignature, propEXIFData, 0, nullptr, &h), errPlugInHostInsufficient);
    EXPECT_EQ(h, nullptr);

    // The length is given because the literal contains zero bytes; without it the array would end
    // after "Exif".
    runner.setExifData(QByteArray("Exif\0\0MM", 8));
    ASSERT_EQ(getPropertyProc(kPhotoshopSignature, propEXIFData, 0, nullptr, &h), noErr);
    ASSERT_EQ(getPIHandleSizeProc(h), 8);
    EXPECT_EQ(std::memcmp(lockPIHandleProc(h, 0), "Exif\0\0MM", 8), 0);
    disposePIHandleProc(h);

    // An empty title is treated differently from empty EXIF data: the call succeeds and gives a
    // handle of size 0.
    sOriginalImageName.clear();
    ASSERT_EQ(getPropertyProc(kPhotoshopSignature, propTitle, 0, nullptr, &h), noErr);
    EXPECT_EQ(getPIHandleSizeProc(h), 0);
    disposePIHandleProc(h);
    sOriginalImageName = QStringLiteral("Lake");
    ASSERT_EQ(getPropertyProc(kPhotoshopSignature, propTitle, 0, nullptr, &h), noErr);
    EXPECT_EQ(QByteArray(lockPIHandleProc(h, 0), getPIHandleSizeProc(h)), QByteArray("Lake"));
    disposePIHandleProc(h);

    EXPECT_EQ(getPropertyProc(QX_FOURCC('x', 'x', 'x', 'x'), propTitle, 0, nullptr, &h), errPlugInHostInsufficient);
    EXPECT_EQ(getPropertyProc(kPhotoshopSignature, propPlugInIdentifier, 0, nullptr, &h), errPlugInHostInsufficient);
}

TEST_F(HostCallbacks, AdvanceFeedsPlanesAndStoresEachOutput)
{
    auto& r = gFilterRecord;
    // Rectangles are top, left, bottom, right, with the last two exclusive. This asks for rows 1
    // to 2 and columns 2 to 4, so three columns of four planes make 12 bytes a row.
    r.inRect = {1, 2, 3, 5};
    r.inLoPlane = 0, r.inHiPlane = 3;
    r.outRect = {0, 0, 1, 2};
    r.outLoPlane = 0, r.outHiPlane = 2;
    ASSERT_EQ(qxAdvanceStateProc(), noErr);
    const auto* in = static_cast<const uint8_t*>(r.inData);
    ASSERT_EQ(r.inRowBytes, 3 * 4);
    // Row 0 of the request is image row 1, column 0 is image column 2.
    EXPECT_EQ(in[0], 2);
    EXPECT_EQ(in[1], 1);
    EXPECT_EQ(in[2], 103);
    EXPECT_EQ(in[3], 0) << "the fourth plane is zero";
    // Second row and third column of the request, which is image column 4, so red is 4.
    EXPECT_EQ(in[r.inRowBytes + 2 * 4 + 0], 4);

    // The output is one row of two columns with three planes, 6 bytes.
    std::memset(r.outData, 9, 2 * 3);
    r.outRect = {5, 6, 6, 8};
    ASSERT_EQ(qxAdvanceStateProc(), noErr); // stores the first output, makes the second
    std::memset(r.outData, 7, 2 * 3);
    // No further advance follows to store the second output, so it is stored explicitly.
    runner.storeOutData();
    const QByteArray& res = runner.resImageData();
    EXPECT_EQ(uint8_t(res[0]), 9);
    // Row 5, column 7, third plane: the far end of the second output rectangle.
    EXPECT_EQ(uint8_t(res[(5 * 8 + 7) * 4 + 2]), 7);
    EXPECT_EQ(uint8_t(res[3]), 0xFF) << "the fourth byte is never written";
    EXPECT_EQ(uint8_t(res[(3 * 8 + 3) * 4]), 0xFF) << "outside every output: white";
}

TEST_F(HostCallbacks, RefusesRectanglesOutsideTheImage)
{
    struct Case {
        const char* name;
        Rect16 rect;
        int16_t lo, hi;
        OSErr expected;
    };
    // The clipped case must stay last, because the checks after the loop read the record it leaves
    // behind.
    const Case cases[] = {
        {"inverted", {4, 4, 2, 6}, 0, 2, paramErr},
        {"wholly outside", {10, 10, 20, 20}, 0, 2, paramErr},
        {"negative plane", {0, 0, 2, 2}, -1, 2, paramErr},
        {"output plane past the fourth", {0, 0, 2, 2}, 0, 9, paramErr},
        {"partly outside is clipped", {-3, 4, 100, 100}, 0, 2, noErr},
    };
    for (const auto& c : cases) {
        // An empty input rectangle leaves the output request as the only reason for a refusal.
        gFilterRecord.inRect = {0, 0, 0, 0};
        gFilterRecord.outRect = c.rect;
        gFilterRecord.outLoPlane = c.lo, gFilterRecord.outHiPlane = c.hi;
        EXPECT_EQ(qxAdvanceStateProc(), c.expected) << c.name;
    }
    EXPECT_EQ(gFilterRecord.outRect.top, 0);
    EXPECT_EQ(gFilterRecord.outRect.bottom, 6);
    EXPECT_EQ(gFilterRecord.outRect.right, 8);
    // Columns 4 to 8 remain after clipping, so four columns of three planes give 12 bytes.
    EXPECT_EQ(gFilterRecord.outRowBytes, 4 * 3);
}
