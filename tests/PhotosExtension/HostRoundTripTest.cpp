/*
 * Runs the extension under a separate host program and judges it by what comes back: the exit
 * status, the output, the rendered TIFF and the adjustment data. Each test writes an input image,
 * passes it to runHost with options that steer the edit, and then examines the files the host left
 * in the fixture's temporary folder. The host gets a container folder there through its
 * environment, and SetUp prepares that same folder beforehand. Output paths are the same for all
 * runs of a test, so a test that runs the host repeatedly has to mind files from an earlier run.
 */
#include "Extensions/PhotosExtension/PhotoEditingViewController.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Platform/QXFileManager.h"
#include "fixtures/Fixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

// Compared with the host's exit code, so the numbers must stay equal to those the host returns.
enum HostStatus { Finished = 0, Failed = 1, Cancelled = 2, EndedBySizeCheck = 3 };

struct HostRun {
    int status = -1;
    QString output;
};

class HostRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Not a first run: the onboarding would stand before the image.
        qxfile::setContainerDirectory(container());
        QXOnboardingViewController::setSavedSettings({ { QXOnboardingViewController::kOnboardingAlreadyShownKey, true } });
        qxfile::setContainerDirectory({});
    }
    QString container() const { return dir.filePath(QStringLiteral("container")); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString tiffOut() const { return path("rendered.tiff"); }
    QString adjustmentOut() const { return path("adjustment.json"); }

    HostRun runHost(const QString& image, const QStringList& options = {})
    {
        QProcess host;
        // Error output is joined to standard output, so the text attached to a failed check holds
        // both.
        host.setProcessChannelMode(QProcess::MergedChannels);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZEVRANE_CONTAINER"), container());
        host.setProcessEnvironment(environment);
        // PHOTOS_HOST and PHOTOS_EXTENSION have to be string literals defined by the build. The
        // extension, image and two output paths are positional; the options follow them.
        host.start(QStringLiteral(PHOTOS_HOST),
            QStringList { QStringLiteral(PHOTOS_EXTENSION), image, tiffOut(), adjustmentOut() } + options);
        EXPECT_TRUE(host.waitForFinished(120000)) << "the host did not end";
        // An exit code means something only after a normal exit. A crash gives -1, which equals
        // none of the HostStatus values.
        return { host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1, QString::fromLocal8Bit(host.readAll()) };
    }

    QTemporaryDir dir;
};

// The camera JPEG of the round trip: turned a quarter (orientation 6), with a make and a GPS position.
QString cameraJpeg(const QString& path, int width, int height)
{
    fixtures::Exif exif;
    exif.make = "Maker";
    exif.orientation = 6;
    EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height), exif));
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    // The metadata is read before the change because setExifData replaces the whole set: without
    // this step the make and the orientation written above would be lost.
    image->readMetadata();
    Exiv2::ExifData data = image->exifData();
    data["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Three fractions for degrees, minutes and seconds: 48 degrees, 8 minutes, 0 seconds.
    data["Exif.GPSInfo.GPSLatitude"] = "48/1 8/1 0/1";
    image->setExifData(data);
    image->writeMetadata();
    return path;
}

// The starting values are what readTiff returns for a file it cannot open, so a missing result
// fails on its width of 0. Orientation starts at 1, the TIFF default, because TIFFGetField leaves
// the variable alone when the tag is absent.
struct TiffFacts {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, orientation = 1;
    bool hasIcc = false;
};

TiffFacts readTiff(const QString& path)
{
    TiffFacts facts;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return facts;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &facts.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &facts.height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &facts.bits);
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &facts.orientation);
    uint32_t iccSize = 0;
    void* icc = nullptr;
    // The profile's memory belongs to the TIFF handle, so only its size is looked at, and that
    // before the handle is closed.
    facts.hasIcc = TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc) && iccSize > 0;
    TIFFClose(tiff);
    return facts;
}

// Every scanline's bytes, one after the other.
QByteArray pixelsOf(const QString& path)
{
    // Decoded rows are collected, so two files compare equal even if they are compressed
    // differently. A 16-bit RGB row of 120 pixels takes 120 x 3 x 2 = 720 bytes. A file that
    // cannot be opened gives an empty array, and a row that cannot be read is left out.
    QByteArray pixels;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return pixels;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QByteArray line(TIFFScanlineSize(tiff), 0);
    for (uint32_t row = 0; row < height; ++row)
        if (TIFFReadScanline(tiff, line.data(), row) == 1)
            pixels += line;
    TIFFClose(tiff);
    return pixels;
}

// An absent key gives an empty string, so callers can test for presence with isEmpty().
QString exifValue(const QString& path, const char* key)
{
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    const auto& data = image->exifData();
    const auto found = data.findKey(Exiv2::ExifKey(key));
    return found == data.end() ? QString() : QString::fromStdString(found->toString());
}

// A 16-bit TIFF and a camera JPEG go through the host with an exposure edit: a
// 16-bit TIFF at the image's upright full size comes back with the original's
// metadata, orientation 1, and the extension's adjustment data.
TEST_F(HostRoundTripTest, FinishWritesTheRenderedTiffAndAdjustmentData)
{
    struct Case {
        const char* name;
        QString input;
        uint32_t width, height;
        bool camera;
    };
    const QString tiff = path("input16.tif");
    ASSERT_TRUE(fixtures::writeTiff(tiff.toStdString(), 120, 80, fixtures::gradient(120, 80), 16));
    const QString jpeg = cameraJpeg(path("camera.jpg"), 120, 80);
    // The sizes are those expected of the result. The camera file is stored as 120 x 80, but its
    // orientation of 6 means a quarter turn, so it must come back as 80 x 120.
    for (const Case& c : { Case { "16-bit TIFF", tiff, 120, 80, false }, Case { "camera JPEG", jpeg, 80, 120, true } }) {
        SCOPED_TRACE(c.name);
        // Without the removals, the first case's files could pass for the second's if the host
        // wrote nothing.
        QFile::remove(tiffOut());
        QFile::remove(adjustmentOut());
        const QString reference = path("reference.tiff");
        QFile::remove(reference);
        QStringList options { QStringLiteral("--exposure"), QStringLiteral("0.8"), QStringLiteral("--reference"), reference };
        if (c.camera)
            options << QStringLiteral("--screenshot")
                    << QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("photos-host-editor.png"));
        const HostRun run = runHost(c.input, options);
        ASSERT_EQ(run.status, Finished) << run.output.toStdString();
        const TiffFacts facts = readTiff(tiffOut());
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.bits, 16);
        // The pixels are already upright, so the original's 6 must not be carried over: a viewer
        // would turn the picture a second time.
        EXPECT_EQ(facts.orientation, 1);
        EXPECT_TRUE(facts.hasIcc) << "the sRGB profile goes with the pixels";
        const QByteArray pixels = pixelsOf(tiffOut());
        // Needed before the comparison below, since two unreadable files would give two empty
        // arrays and compare equal.
        EXPECT_FALSE(pixels.isEmpty());
        // Compared inside EXPECT_TRUE, so a mismatch prints the message and not both pixel arrays.
        EXPECT_TRUE(pixels == pixelsOf(reference)) << "the pixels of an export of the same stack";
        if (c.camera) {
            EXPECT_EQ(exifValue(tiffOut(), "Exif.Image.Make"), QStringLiteral("Maker"));
            EXPECT_FALSE(exifValue(tiffOut(), "Exif.GPSInfo.GPSLatitude").isEmpty());
        }
        QFile adjustment(adjustmentOut());
        ASSERT_TRUE(adjustment.open(QIODevice::ReadOnly));
        const QJsonObject data = QJsonDocument::fromJson(adjustment.readAll()).object();
        EXPECT_EQ(data.value(QStringLiteral("formatIdentifier")).toString(), PhotoEditingViewController::kDefaultBundleIdentifier);
        EXPECT_EQ(data.value(QStringLiteral("formatVersion")).toString(), QStringLiteral("1.0"));
        // The payload travels as Base64 text inside the JSON and is decoded before it is compared.
        EXPECT_EQ(QByteArray::fromBase64(data.value(QStringLiteral("data")).toString().toLatin1()),
            QByteArrayLiteral("ZevraneExtentionAdjustData"));
    }
}

// A render that answers no image and a cancel both leave no file behind, each with its own status.
TEST_F(HostRoundTripTest, NoRenderedImageFailsAndCancelRendersNothing)
{
    const QString jpeg = path("plain.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(jpeg.toStdString(), 100, 70, fixtures::gradient(100, 70)));
    const HostRun failed = runHost(jpeg, { QStringLiteral("--no-render") });
    EXPECT_EQ(failed.status, Failed) << failed.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tiffOut()));
    EXPECT_FALSE(QFileInfo::exists(adjustmentOut()));

    // The run before left no TIFF, as just checked, so one found after this run could only come
    // from the cancelled edit.
    const HostRun cancelled = runHost(jpeg, { QStringLiteral("--exposure"), QStringLiteral("0.5"), QStringLiteral("--cancel") });
    EXPECT_EQ(cancelled.status, Cancelled) << cancelled.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tiffOut()));
}

// Below 50 pixels on a side the extension says so and ends the process; 50 × 50 edits.
TEST_F(HostRoundTripTest, SizeCheckEndsTheExtensionForTooSmallImages)
{
    // One short side is enough to be refused, however long the other is.
    const QString narrow = path("narrow.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(narrow.toStdString(), 40, 600, fixtures::gradient(40, 600)));
    const HostRun refused = runHost(narrow);
    EXPECT_EQ(refused.status, EndedBySizeCheck) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("Incorrect image size"))) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("The minimum image size is 50x50 pixels.")));
    EXPECT_FALSE(QFileInfo::exists(tiffOut()));

    // Exactly at the limit, to show that 50 itself is accepted. The width read back proves that a
    // picture was really written, as a missing TIFF would read as 0.
    const QString square = path("square.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(square.toStdString(), 50, 50, fixtures::gradient(50, 50)));
    const HostRun accepted = runHost(square);
    EXPECT_EQ(accepted.status, Finished) << accepted.output.toStdString();
    EXPECT_EQ(readTiff(tiffOut()).width, 50u);
}

} // namespace
