/*
 * Covers the static helpers that turn image files into sizes, thumbnails, metadata and redrawn
 * bitmaps. The tests write small fixtures whose size, colour or tags reveal which route produced a
 * result. Thumbnails go through a chain of stages, from the embedded thumbnail through a native
 * decoding to a last resort, and the optional Stage output names the one that answered. Failures
 * show in the return value as a zero size, a null image, empty bytes or a result that tests false.
 */
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "fixtures/Fixtures.h"
#include "ravx/metadata/DcpProfile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <cmath>
#include <limits>

namespace p = qximageproperty;
using Stage = QXImageUtils::ThumbnailStage;

namespace {
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A JPEG of blue pixels carrying a red embedded thumbnail, so the colour tells which stage answered.
std::string jpegWithThumbnail(const fixtures::TempFolder& folder, const std::string& name, int width,
    int height, int thumbWidth, int thumbHeight)
{
    // The thumbnail becomes a JPEG file of its own first, because its finished bytes are what gets
    // embedded in the larger picture below.
    const std::string thumb = folder.file("thumb-" + name + ".jpg");
    EXPECT_TRUE(fixtures::writeJpeg(thumb, thumbWidth, thumbHeight, fixtures::solid(0.9f, 0.1f, 0.1f)));
    const std::string path = folder.file(name);
    fixtures::Exif exif;
    exif.iso = 100;
    EXPECT_TRUE(fixtures::writeJpeg(path, width, height, fixtures::solid(0.1f, 0.1f, 0.9f), exif));
    EXPECT_TRUE(fixtures::writeExifThumbnail(path, fixtures::readBytes(thumb)));
    return path;
}
} // namespace

TEST(QXImageUtils, OrientationSixSwapsTheSize)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("turned.jpg");
    fixtures::Exif exif;
    // Orientation 6 is a quarter turn, so the stored 40 x 30 is displayed as 30 x 40, and both
    // size calls report the displayed size.
    exif.orientation = 6;
    ASSERT_TRUE(fixtures::writeJpeg(path, 40, 30, fixtures::gradient(40, 30), exif));
    EXPECT_EQ(QXImageUtils::getImageSizeNatively(q(path)), QSizeF(30, 40));
    EXPECT_EQ(QXImageUtils::sizeForImageWithPath(q(path)), QSizeF(30, 40));

    const std::string upright = folder.file("upright.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(upright, 40, 30, fixtures::gradient(40, 30)));
    EXPECT_EQ(QXImageUtils::sizeForImageWithPath(q(upright)), QSizeF(40, 30));
    // Failure is 0 x 0 and not a default QSizeF, whose sides are -1. isValid() is true for it, so
    // a caller needs isEmpty() to notice.
    EXPECT_EQ(QXImageUtils::getImageSizeNatively(q(folder.file("missing.jpg"))), QSizeF(0, 0));
    EXPECT_EQ(QXImageUtils::getImageSizeNatively(QString()), QSizeF(0, 0));

    // The desktop decoder knows no DNG mosaic; the engine answers.
    const std::string dng = folder.file("raw.dng");
    ASSERT_TRUE(fixtures::writeDng(dng, 32, 24, fixtures::gradient(32, 24)));
    EXPECT_EQ(QXImageUtils::sizeForImageWithPath(q(dng)), QSizeF(32, 24));
}

TEST(QXImageUtils, ThumbnailFallBackOrder)
{
    fixtures::TempFolder folder;
    const std::string big = jpegWithThumbnail(folder, "big.jpg", 800, 600, 160, 120);
    const std::string small = jpegWithThumbnail(folder, "small.jpg", 300, 200, 96, 64);
    // The copies hold the same bytes as big.jpg, so a different stage for .dcr and .MEF can only
    // come from the name. The capitals in .MEF show that upper case is recognised too, and .cr2
    // shows that not every raw extension is treated this way.
    QFile::copy(q(big), q(folder.file("big.dcr")));
    QFile::copy(q(big), q(folder.file("big.MEF")));
    QFile::copy(q(big), q(folder.file("big.cr2")));
    ASSERT_TRUE(fixtures::writeTiff(folder.file("plain.tif"), 800, 600, fixtures::solid(0.1f, 0.1f, 0.9f)));
    // Stage and colour are checked separately, so a wrongly reported stage cannot hide behind the
    // right picture, nor the reverse.
    struct Case {
        std::string file;
        double size;
        Stage stage;
        bool red; // the embedded thumbnail's colour
    };
    // big.jpg embeds a 160 x 120 thumbnail, which covers a request for 100 but not one for 400.
    // small.jpg is 300 x 200 with a 96 x 64 thumbnail, so 640 is beyond both.
    const Case cases[] = {
        { "big.jpg", 100, Stage::Quickly, true },
        // The embedded thumbnail is too small: the desktop decoder reaches 400.
        { "big.jpg", 400, Stage::Natively, false },
        { "big.cr2", 400, Stage::Natively, false },
        // No thumbnail to take; Qt here decodes no TIFF, the engine's reader does.
        { "plain.tif", 400, Stage::Natively, false },
        // Those two formats skip the desktop decoder.
        { "big.dcr", 400, Stage::Hardly, false },
        { "big.MEF", 400, Stage::Hardly, false },
        // Embedded thumbnail too small and the picture smaller than 640 both ways.
        { "small.jpg", 640, Stage::Hardly, false },
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a stage left over from the previous one cannot pass for an
        // answer.
        Stage stage = Stage::None;
        const QImage image
            = QXImageUtils::thumbnailJPEGFromImageAtPath(q(folder.file(c.file)), c.size, &stage);
        EXPECT_EQ(stage, c.stage) << c.file << " " << c.size;
        ASSERT_FALSE(image.isNull()) << c.file;
        // An upper bound and no exact size, since small.jpg has fewer than 640 pixels on either
        // side.
        EXPECT_LE(std::max(image.width(), image.height()), int(c.size)) << c.file;
        // Comparing two channels is enough to tell the red thumbnail from the blue picture, and it
        // tolerates the small colour shifts of JPEG coding.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_EQ(centre.red() > centre.blue(), c.red) << c.file << " " << c.size;
    }
    // The longer side takes the asked size and the other keeps the ratio: 400 / 800 is 0.5, which
    // turns 600 into 300. The stage output may be left out.
    EXPECT_EQ(QXImageUtils::thumbnailJPEGFromImageAtPath(q(big), 400).size(), QSize(400, 300));

    // Starts at a value other than None, so the check below passes only if the failed call writes
    // None itself.
    Stage stage = Stage::Quickly;
    ASSERT_TRUE(fixtures::writeBytes(folder.file("junk.jpg"), fixtures::garbage(500, 4)));
    EXPECT_TRUE(QXImageUtils::thumbnailJPEGFromImageAtPath(q(folder.file("junk.jpg")), 100, &stage).isNull());
    EXPECT_EQ(stage, Stage::None);
    EXPECT_TRUE(QXImageUtils::thumbnailJPEGDataFromImageAtPath(q(folder.file("junk.jpg")), 100).isEmpty());

    const QByteArray jpeg = QXImageUtils::thumbnailJPEGDataFromImageAtPath(q(big), 200);
    ASSERT_FALSE(jpeg.isEmpty());
    // Naming the format makes Qt read the bytes as JPEG. A size of 200 is a quarter of 800, which
    // turns 600 into 150.
    EXPECT_EQ(QImage::fromData(jpeg, "jpeg").size(), QSize(200, 150));
}

TEST(QXImageUtils, ChannelValuesBecomeBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The scaled value is cut off, not rounded: 0.5 * 255 = 127.5 gives 127, and 0.999 * 255 =
    // 254.7 gives 254. Values outside 0 to 1 are clamped first. NaN needs care, because every
    // ordered comparison with it is false and converting it to an integer is undefined; it has to
    // end up as 0.
    const std::pair<float, uint8_t> cases[] = { { -0.2f, 0 }, { 0.5f, 127 }, { 1.7f, 255 }, { nan, 0 },
        { 0.0f, 0 }, { 1.0f, 255 }, { 0.999f, 254 } };
    for (const auto& [value, byte] : cases)
        EXPECT_EQ(QXImageUtils::channelByte(value), byte) << value;

    // Through the engine-thumbnail encoding as well: one pixel per value, on every row.
    auto data = std::make_shared<ravx::RGBImageData>(ravx::_Size<int>(3, 5), ravx::ColorProfileSRGB);
    for (int y = 0; y < 5; ++y) {
        data->row(y)[0] = { -0.2f, 0.5f, 1.7f };
        data->row(y)[1] = { nan, 1.0f, 0.0f };
        data->row(y)[2] = { 0.5f, 0.5f, 0.5f };
    }
    const QByteArray encoded = QXImageUtils::thumbnailDataFromImageData(data);
    const QImage image = QImage::fromData(encoded).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(image.size(), QSize(3, 5));
    EXPECT_TRUE(image.colorSpace().isValid());
    for (int y = 0; y < 5; ++y) {
        // The values are compared exactly after encoding and decoding, so the encoding has to be
        // lossless; JPEG could shift them. 127 here is the 0.5 from above, cut off in the same
        // way.
        EXPECT_EQ(image.pixel(0, y), qRgb(0, 127, 255));
        EXPECT_EQ(image.pixel(1, y), qRgb(0, 255, 0));
    }
    EXPECT_TRUE(QXImageUtils::thumbnailDataFromImageData(nullptr).isEmpty());
    EXPECT_TRUE(QXImageUtils::createCGImageFromThumbnailData({}, 100).isNull());
}

TEST(QXImageUtils, MetadataShapedForExport)
{
    fixtures::TempFolder folder;
    const std::string png = folder.file("plain.png");
    ASSERT_TRUE(fixtures::writePng(png, 20, 10, fixtures::gradient(20, 10)));
    const auto plain = QXImageUtils::imagePropertiesAtPath(q(png));
    ASSERT_TRUE(plain);
    // The TIFF dictionary is there but empty. Comparing with a QVariant that holds an empty map
    // tells this from a missing key, for which value() gives an invalid QVariant.
    EXPECT_EQ(plain->value(p::TIFFDictionary), QVariant(QVariantMap {}));
    EXPECT_FALSE(plain->contains(p::Orientation));
    EXPECT_EQ(plain->value(p::PixelWidth).toInt(), 20);

    const std::string jpeg = folder.file("turned.jpg");
    fixtures::Exif exif;
    exif.orientation = 6;
    exif.make = "Zevtest";
    exif.dateTimeOriginal = "2018:05:14 10:20:30";
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 40, 30, fixtures::gradient(40, 30), exif));
    const auto properties = QXImageUtils::imagePropertiesAtPath(q(jpeg));
    ASSERT_TRUE(properties);
    // The file says 6, but the orientation is dropped both at the top level and inside the TIFF
    // dictionary, while the make and the date are kept.
    EXPECT_FALSE(properties->contains(p::Orientation));
    const QVariantMap tiff = properties->value(p::TIFFDictionary).toMap();
    EXPECT_FALSE(tiff.contains(p::TIFFOrientation));
    EXPECT_EQ(tiff.value(p::TIFFMake), QStringLiteral("Zevtest"));
    EXPECT_FALSE(properties->value(p::ExifDictionary).toMap().contains(p::ExifColorSpace));
    EXPECT_EQ(properties->value(p::ExifDictionary).toMap().value(p::ExifDateTimeOriginal),
        QStringLiteral("2018:05:14 10:20:30"));

    const auto metadata = QXImageUtils::metadataWithPath(q(jpeg));
    ASSERT_TRUE(metadata);
    // Unlike imagePropertiesAtPath, which leaves the tag out, metadataWithPath gives an
    // orientation of 1, meaning upright, although the file says 6.
    EXPECT_EQ(metadata->value(p::TIFFDictionary).toMap().value(p::TIFFOrientation).toInt(), 1);
    // Passes in a TIFF dictionary with nothing but a compression. The 5 has to arrive in the
    // result without displacing the orientation of 1.
    const QVariantMap withCompression { { p::TIFFDictionary, QVariantMap { { p::TIFFCompression, 5 } } } };
    const auto compressed = QXImageUtils::metadataWithPath(q(jpeg), withCompression);
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->value(p::TIFFDictionary).toMap().value(p::TIFFCompression).toInt(), 5);
    EXPECT_EQ(compressed->value(p::TIFFDictionary).toMap().value(p::TIFFOrientation).toInt(), 1);

    // No file and no path give a result that tests false, whereas a readable picture without tags,
    // like the PNG above, still gives properties.
    EXPECT_FALSE(QXImageUtils::imagePropertiesAtPath(q(folder.file("missing.jpg"))));
    EXPECT_FALSE(QXImageUtils::metadataWithPath(QString()));
}

TEST(QXImageUtils, FileKindsDepthWhiteBalanceAndProfiles)
{
    fixtures::TempFolder folder;
    const std::string jpeg = folder.file("a.jpg");
    const std::string png16 = folder.file("deep.png");
    const std::string dng = folder.file("raw.dng");
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 16, 16, fixtures::gradient(16, 16)));
    ASSERT_TRUE(fixtures::writePng(png16, 16, 16, fixtures::gradient(16, 16), 16));
    fixtures::DngOptions options;
    // The neutral gives the temperature check a white balance to read, and the profile gives the
    // extraction something to write out.
    options.asShotNeutral = { 0.5, 1.0, 0.8 };
    options.profile = fixtures::DngProfile {};
    ASSERT_TRUE(fixtures::writeDng(dng, 32, 24, fixtures::gradient(32, 24), options));

    EXPECT_FALSE(QXImageUtils::isRawImage(q(jpeg)));
    EXPECT_TRUE(QXImageUtils::isRawImage(q(dng)));
    EXPECT_TRUE(QXImageUtils::isDngImage(q(dng)));
    EXPECT_TRUE(QXImageUtils::canOpenImageAtURL(QUrl::fromLocalFile(q(jpeg))));
    EXPECT_FALSE(QXImageUtils::canOpenImageAtURL(QUrl::fromLocalFile(q(folder.file("none.jpg")))));
    EXPECT_EQ(QXImageUtils::colorDepthAtPath(q(png16)), 16);
    EXPECT_EQ(QXImageUtils::colorDepthAtPath(q(jpeg)), 8);

    // The -1 marks an untouched output: for the JPEG the call returns false and leaves temperature
    // as it was, so a caller's preset value survives a failure.
    float temperature = -1, tint = -1;
    EXPECT_FALSE(QXImageUtils::getTemperature(&temperature, &tint, q(jpeg)));
    EXPECT_EQ(temperature, -1);
    EXPECT_TRUE(QXImageUtils::getTemperature(&temperature, &tint, q(dng)));
    EXPECT_GT(temperature, 1000);

    const std::string dcp = folder.file("out.dcp");
    EXPECT_TRUE(QXImageUtils::extractDcpFromDng(q(dng), q(dcp)));
    // Reading the result back with the engine's DCP reader checks that it is a usable profile, not
    // merely that a file appeared.
    const auto profile = ravx::readDcpFile(dcp);
    ASSERT_TRUE(profile);
    // The JPEG has no profile to extract. The call has to fail without leaving an output file
    // behind that could be taken for a profile.
    EXPECT_FALSE(QXImageUtils::extractDcpFromDng(q(jpeg), q(folder.file("none.dcp"))));
    EXPECT_FALSE(QFile::exists(q(folder.file("none.dcp"))));
}

TEST(QXImageUtils, RedrawnBitmapHasTheAskedSizeDepthAndSpace)
{
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(Qt::red);
    // The 8 x 8 source is drawn into 4 x 2, so the asked size is used as given and the picture's
    // own ratio is not kept.
    const QImage eight = QXImageUtils::cgImageFromCGImage(source, QSize(4, 2), 1, 8);
    ASSERT_FALSE(eight.isNull());
    EXPECT_EQ(eight.size(), QSize(4, 2));
    EXPECT_EQ(eight.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_TRUE(eight.colorSpace().isValid());
    EXPECT_EQ(QXImageUtils::cgImageFromCGImage(source, QSize(4, 2), 0, 16).format(),
        QImage::Format_RGBA64_Premultiplied);
    // The last argument is the bits per channel: 8 and 16 each have a format, while 12 gives a
    // null image, as does a size with a zero side.
    EXPECT_TRUE(QXImageUtils::cgImageFromCGImage(source, QSize(4, 2), 1, 12).isNull());
    EXPECT_TRUE(QXImageUtils::cgImageFromCGImage(source, QSize(0, 2), 1, 8).isNull());
}
