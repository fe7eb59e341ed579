/*
 * Runs filters at several levels: entry functions called inside the test process, sample libraries
 * through the launcher, and TIFF files through the helper. The entry functions act on the selector
 * they receive and leave traces in file-level variables for the test to read. The other tests
 * build their bundles in a temporary folder of their own. Together they check that a good run
 * returns the changed pixels, while a failure, crash or time-out returns nothing.
 */
#include "Classes/PluginHost/QXPSFilterLauncher.h"
#include "Classes/PluginHost/QXPSPluginsHelper.h"
#include "Classes/PluginHost/Runner/QXPSPluginRunner.h"

#include "PluginBundleFixture.h"

#include "Platform/QXPropertyList.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pluginfixture;

namespace {

// The entry functions have a fixed signature with no room for test data, so they report through
// these variables.
int gContinueCalls = 0;
// The value -1 means that the parameters selector has not been seen; a real run is expected to
// store 0.
int16_t gInLoPlaneAtParameters = -1;

// Asks for rows 1–2 of the output only and writes only its first column.
void partialEntry(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    *result = noErr;
    if (selector == filterSelectorParameters)
        gInLoPlaneAtParameters = r->inLoPlane;
    if (selector == filterSelectorStart) {
        // Top 1 and bottom 3 give rows 1 and 2 over the full width.
        r->outRect = {1, 0, 3, r->filterRect.right};
        r->outLoPlane = 0, r->outHiPlane = 2;
    } else if (selector == filterSelectorContinue) {
        ++gContinueCalls;
        // Rows are stepped by outRowBytes, and only the first three bytes of each, the planes of
        // column 0, are set.
        auto* out = static_cast<uint8_t*>(r->outData);
        for (int y = 0; y < 2; ++y)
            for (int k = 0; k < 3; ++k)
                out[y * r->outRowBytes + k] = 50;
        // Emptying the rectangle tells the host that there is no more work, which ends the
        // continue calls.
        r->outRect = {0, 0, 0, 0};
    }
}

// Fails at the prepare selector and succeeds at the others. The 7 it puts in inLoPlane is a mark
// that would show up in the next run if the record were not zeroed in between.
void failPrepareEntry(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    *result = selector == filterSelectorPrepare ? int16_t(memFullErr) : int16_t(noErr);
    if (selector == filterSelectorParameters)
        r->inLoPlane = 7;
}

// Does no filtering; it only declares at the parameters selector that it takes 32-bit coordinates.
void bigEntry(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result)
{
    *result = noErr;
    if (selector == filterSelectorParameters)
        r->bigDocumentData->PluginUsing32BitCoordinates = 1;
}

QImage syntheticImage(int width, int height)
{
    // Red follows x, green y and blue their sum, so a shifted or swapped pixel shows: (3, 4) is
    // 30, 80, 7. The alpha of 128 gives the launcher a translucent image to turn into an opaque
    // result.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 10 % 256, y * 20 % 256, (x + y) % 256, 128));
    return image;
}

} // namespace

TEST(PluginRun, HostRunInProcess)
{
    auto& runner = QXPSPluginRunner::sharedLauncher();
    // Every source byte is 10, so the three values expected below, 50, 0 and 0xFF, cannot be
    // source pixels. An image is loaded anew before each run in this test.
    ASSERT_TRUE(runner.loadImage(4, 4, QByteArray(4 * 4 * 4, 10)));
    QString error;
    const auto result = runner.runEntryPoint(partialEntry, &error);
    ASSERT_TRUE(result) << qPrintable(error);
    EXPECT_EQ(gContinueCalls, 1) << "a plug-in that empties its rectangles gets one call";
    EXPECT_EQ(uint8_t((*result)[(1 * 4 + 0) * 4]), 50);
    EXPECT_EQ(uint8_t((*result)[(2 * 4 + 3) * 4 + 1]), 0) << "requested, unwritten: 0";
    EXPECT_EQ(uint8_t((*result)[(0 * 4 + 2) * 4]), 0xFF) << "never requested: white";

    ASSERT_TRUE(runner.loadImage(4, 4, QByteArray(4 * 4 * 4, 10)));
    EXPECT_FALSE(runner.runEntryPoint(failPrepareEntry, &error));
    ASSERT_TRUE(runner.loadImage(4, 4, QByteArray(4 * 4 * 4, 10)));
    // Reset so that a 0 afterwards must come from the coming run and not from the first one. That
    // run's result does not matter here.
    gInLoPlaneAtParameters = -1;
    runner.runEntryPoint(partialEntry, &error);
    EXPECT_EQ(gInLoPlaneAtParameters, 0) << "the next run starts from a zeroed record";

    // Wider than 16-bit coordinates: refused unless the plug-in takes 32-bit ones.
    ASSERT_TRUE(runner.loadImage(40000, 1, QByteArray(40000 * 4, 10)));
    EXPECT_FALSE(runner.runEntryPoint(partialEntry, &error));
    ASSERT_TRUE(runner.loadImage(40000, 1, QByteArray(40000 * 4, 10)));
    EXPECT_TRUE(runner.runEntryPoint(bigEntry, &error)) << qPrintable(error);
}

// Each test gets its own folder, removed with its bundles at the end. The launcher is shared by
// the whole process, so a test that changes its settings has to put them back.
class PluginRunner : public ::testing::Test {
protected:
    // The namespace must be spelled out: inside the class, the plain name finds this one-argument
    // method and hides the free function.
    QString sampleBundle(const QString& name) { return pluginfixture::sampleBundle(dir.path(), name); }
    QTemporaryDir dir;
    QXPSFilterLauncher& launcher = QXPSFilterLauncher::sharedLauncher();
};

TEST_F(PluginRunner, InverterAndTilesReturnInvertedPixelsWithoutAlpha)
{
    const QImage image = syntheticImage(7, 8);
    const auto inverted = launcher.filterImage(image, sampleBundle(QStringLiteral("Invert")), QStringLiteral("x"), {});
    ASSERT_TRUE(inverted);
    EXPECT_FALSE(inverted->hasAlphaChannel());
    // The expected values come from a copy without alpha, since the result has none. A red of 60
    // must come back as 195.
    const QImage opaque = image.convertToFormat(QImage::Format_RGBX8888);
    for (const QPoint p : {QPoint(0, 0), QPoint(6, 7), QPoint(3, 4)}) {
        const QRgb in = opaque.pixel(p), out = inverted->pixel(p);
        EXPECT_EQ(qRed(out), 255 - qRed(in));
        EXPECT_EQ(qBlue(out), 255 - qBlue(in));
    }

    // Every band of three rows arrives; the last column of each is left unwritten.
    const auto tiled = launcher.filterImage(image, sampleBundle(QStringLiteral("Tiles")), std::nullopt, {});
    ASSERT_TRUE(tiled);
    // Eight rows in bands of three leave a last band of two, so checking every row covers the
    // short band as well. Column 6 is the unwritten last one and reads 0.
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(qGreen(tiled->pixel(0, y)), 255 - qGreen(opaque.pixel(0, y))) << y;
        EXPECT_EQ(qRed(tiled->pixel(6, y)), 0) << y;
    }
}

TEST_F(PluginRunner, CrashHangAndFailureGiveNoResult)
{
    const QImage image = syntheticImage(5, 5);
    EXPECT_FALSE(launcher.filterImage(image, sampleBundle(QStringLiteral("Crash")), std::nullopt, {}));
    EXPECT_FALSE(launcher.filterImage(image, sampleBundle(QStringLiteral("FailPrepare")), std::nullopt, {}));

    // Shortened so that the hanging plug-in is given up after 1.5 seconds. The limit of 10 seconds
    // below leaves slack for a slow machine.
    launcher.setTimeoutMs(1500);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(launcher.filterImage(image, sampleBundle(QStringLiteral("Hang")), std::nullopt, {}));
    EXPECT_LT(clock.elapsed(), 10000);
    launcher.setTimeoutMs(QXPSFilterLauncher::DefaultTimeoutMs);

    // A good run after the three bad ones shows that they leave the launcher usable.
    EXPECT_TRUE(launcher.filterImage(image, sampleBundle(QStringLiteral("Invert")), std::nullopt, {}));
}

TEST_F(PluginRunner, RemovesItsPrivateFolderOnEveryRoad)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Points temporary files at an empty folder that can be inspected afterwards. The bundles stay
    // out of it because the fixture's folder was created earlier.
    qputenv("TMPDIR", temp.path().toUtf8());
    const QImage image = syntheticImage(3, 3);
    // One run that succeeds and two that fail, so the clean-up is checked for each outcome.
    for (const char* name : {"Invert", "Crash", "FailPrepare"})
        launcher.filterImage(image, sampleBundle(QString::fromLatin1(name)), QStringLiteral("n"), "exif");
    qputenv("TMPDIR", oldTemp);
    // Hidden entries are included, so a leftover whose name starts with a dot counts too.
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(PluginRunner, RefusesBundlesThatNameNoUsableExecutable)
{
    const QString bundle = makeBundle(dir.path(), QStringLiteral("Escape"), filterPiPL("Escape", "PluginMain"));
    // The bundle is first made in the usual way, then its Info.plist is replaced by one whose
    // executable name climbs out of the bundle. An empty path is the sign of refusal.
    QVariantMap info{{QStringLiteral("CFBundlePackageType"), QStringLiteral("8BFM")},
        {QStringLiteral("CFBundleExecutable"), QStringLiteral("../../../../bin/sh")}};
    QXPropertyList::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), info);
    EXPECT_TRUE(QXPSFilterLauncher::executablePathForPluginPath(bundle).isEmpty());
    EXPECT_FALSE(launcher.filterImage(syntheticImage(2, 2), bundle, std::nullopt, {}));
}

TEST_F(PluginRunner, LaunchReplacesTheTiffOnlyWithAResult)
{
    const QString tiff = dir.filePath(QStringLiteral("image.tiff"));
    const QImage image = syntheticImage(6, 4).convertToFormat(QImage::Format_RGBX8888);
    ASSERT_TRUE(QXImageDestination::writeToFile(image, tiff, QXImageDestination::TypeTIFF, {}));
    ASSERT_TRUE(QXPSPluginsHelper::launchPlugin(sampleBundle(QStringLiteral("Invert")), tiff, std::nullopt, {}));
    const QImage inverted = QXPSPluginsHelper::readTiff(tiff);
    ASSERT_EQ(inverted.size(), image.size());
    EXPECT_EQ(qRed(inverted.pixel(5, 3)), 255 - qRed(image.pixel(5, 3)));

    QFile file(tiff);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read after the successful run, so the baseline is the inverted file. Comparing all bytes
    // would also catch a file rewritten with the same pixels but different encoding.
    const QByteArray before = file.readAll();
    file.close();
    EXPECT_FALSE(QXPSPluginsHelper::launchPlugin(sampleBundle(QStringLiteral("Crash")), tiff, std::nullopt, {}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "no result leaves the file as it was";
    file.close();
    QXPSPluginsHelper::removeTempPluginImgAtPath(tiff);
    EXPECT_FALSE(QFile::exists(tiff));
}

TEST_F(PluginRunner, HelperRefusesALibraryThatChangedSinceItWasChecked)
{
    const QString library = QXPSFilterLauncher::executablePathForPluginPath(sampleBundle(QStringLiteral("Invert")));
    // Taken before the library is altered. One appended byte is enough to change it.
    const QString identity = QXPSFilterLauncher::fileIdentity(library);
    ASSERT_FALSE(identity.isEmpty());
    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    EXPECT_NE(QXPSFilterLauncher::fileIdentity(library), identity);

    QTemporaryDir work;
    // A valid image of one pixel, four bytes, is put in place so that missing input cannot be the
    // reason for the refusal.
    ASSERT_TRUE(QXPSFilterLauncher::writeImageFile(work.filePath(QXPSFilterLauncher::ImageFileName),
        {1, 1, QByteArray(4, 1)}));
    QProcess runner;
    // The runner is started directly, in the order library, entry point, work folder, identity.
    // The identity is the old one, which no longer matches the file.
    runner.start(launcher.runnerPath(), {library, QStringLiteral("PluginMain"), work.path(), identity});
    ASSERT_TRUE(runner.waitForFinished(30000));
    EXPECT_EQ(runner.exitCode(), 5);
    // The refusal must also leave no result file that could be taken for output.
    EXPECT_FALSE(QFile::exists(work.filePath(QXPSFilterLauncher::ResultFileName)));
}
