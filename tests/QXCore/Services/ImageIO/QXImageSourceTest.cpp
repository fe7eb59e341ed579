/*
 * Reads image properties through QXImageSource, made once from a path and once from the file's
 * bytes, and expects the same answers from both. Fixtures are written to a temporary folder first,
 * and the properties are then compared with the numbers they were written with. A JPEG with EXIF
 * covers the camera fields, while TIFF and JPEG 2000 files cover size and depth. Unusable input is
 * refused when the source is created, not later through empty properties.
 */
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "QXCore/Services/ImageIO/QXImageSource.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

namespace p = qximageproperty;

namespace {
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}
} // namespace

// The properties come from the engine's metadata reader, from a path or from bytes,
// with the engine's header read standing in where neither EXIF nor Qt gives a size.
TEST(QXImageSource, PropertiesComeFromTheEngine)
{
    fixtures::TempFolder folder;
    const std::string jpeg = folder.file("shot.jpg");
    fixtures::Exif exif;
    exif.make = "Zevtest";
    exif.model = "Z1";
    // Orientation 8 is a quarter turn, yet PixelWidth is expected to stay 40 below: the properties
    // give the stored size and leave the turning to the caller.
    exif.orientation = 8;
    exif.dateTimeOriginal = "2018:05:14 10:20:30";
    ASSERT_TRUE(fixtures::writeJpeg(jpeg, 40, 30, fixtures::gradient(40, 30), exif));
    const std::string tiff = folder.file("plain.tif");
    ASSERT_TRUE(fixtures::writeTiff(tiff, 24, 12, fixtures::gradient(24, 12), 16));
    const std::string jp2 = folder.file("plain.jp2");
    ASSERT_TRUE(fixtures::writeJpeg2000(jp2, 18, 14, fixtures::gradient(18, 14)));

    QFile file(q(jpeg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto fromPath = QXImageSource::createWithPath(q(jpeg));
    const auto fromData = QXImageSource::createWithData(file.readAll());
    for (const auto& source : { fromPath, fromData }) {
        ASSERT_TRUE(source);
        const auto properties = source->properties();
        ASSERT_TRUE(properties);
        EXPECT_EQ(properties->value(p::PixelWidth).toInt(), 40);
        EXPECT_EQ(properties->value(p::Orientation).toInt(), 8);
        const QVariantMap tiffData = properties->value(p::TIFFDictionary).toMap();
        EXPECT_EQ(tiffData.value(p::TIFFMake), QStringLiteral("Zevtest"));
        EXPECT_EQ(tiffData.value(p::TIFFModel), QStringLiteral("Z1"));
        EXPECT_EQ(tiffData.value(p::TIFFOrientation).toInt(), 8);
        EXPECT_EQ(properties->value(p::ExifDictionary).toMap().value(p::ExifDateTimeOriginal),
            QStringLiteral("2018:05:14 10:20:30"));
    }

    // Qt decodes neither here: the TIFF's size and compression come from its directory,
    // the JPEG 2000's size from the engine's header read.
    const auto tiffProperties = QXImageSource::createWithPath(q(tiff))->properties();
    ASSERT_TRUE(tiffProperties);
    EXPECT_EQ(tiffProperties->value(p::PixelWidth).toInt(), 24);
    EXPECT_EQ(tiffProperties->value(p::PixelHeight).toInt(), 12);
    EXPECT_EQ(tiffProperties->value(p::TIFFDictionary).toMap().value(p::TIFFCompression).toInt(), 1);
    EXPECT_EQ(tiffProperties->value(p::Depth).toInt(), 16);
    // Differs from the first TIFF in bit depth alone, so 16 above and 8 here show that Depth
    // follows the file and is no constant.
    const std::string tiff8 = folder.file("plain8.tif");
    ASSERT_TRUE(fixtures::writeTiff(tiff8, 24, 12, fixtures::gradient(24, 12), 8));
    EXPECT_EQ(QXImageSource::createWithPath(q(tiff8))->properties()->value(p::Depth).toInt(), 8);
    const auto jp2Source = QXImageSource::createWithPath(q(jp2));
    ASSERT_TRUE(jp2Source);
    EXPECT_EQ(jp2Source->properties()->value(p::PixelWidth).toInt(), 18);
    EXPECT_EQ(jp2Source->properties()->value(p::PixelHeight).toInt(), 14);

    // A .jpg name does not help 300 bytes of junk: the content decides, so callers have to test
    // the source before they ask it for properties.
    ASSERT_TRUE(fixtures::writeBytes(folder.file("junk.jpg"), fixtures::garbage(300, 2)));
    EXPECT_FALSE(QXImageSource::createWithPath(q(folder.file("junk.jpg"))));
    EXPECT_FALSE(QXImageSource::createWithData(QByteArray("not an image")));
}
