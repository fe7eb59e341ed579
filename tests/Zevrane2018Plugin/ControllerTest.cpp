// The round trip's parts on their own: the argument list, the owner, the EXIF copy.
#include "HostPlugins/Zevrane2018Plugin/QXFilterController_C9F8514DB9C8409392C436AC14EF023A.h"

#include "QXCore/Services/ImageIO/QXImageDestination.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

using Controller = QXFilterController_C9F8514DB9C8409392C436AC14EF023A;

// Pins the order: image, preset, the title if there is one, the automatic flag if there is no
// dialog, then owner and plugin mode.
TEST(HostFilterController, ArgumentListTable)
{
    const QString owner = QStringLiteral("-QXPhotoshopPluginOwner");
    struct Case {
        // Without a value, both the name flag and its argument are left out, so no flag stands
        // there without its value.
        std::optional<QString> title;
        bool dialog;
        QStringList expected;
    } cases[] = {
        {std::nullopt, true, {"/i.tiff", "-QXPresetPath", "/p.qtp", owner, "-QXPluginMode"}},
        {QStringLiteral("Photo.psd"), true,
            {"/i.tiff", "-QXPresetPath", "/p.qtp", "-QXPluginOriginalImageName", "Photo.psd", owner, "-QXPluginMode"}},
        {std::nullopt, false, {"/i.tiff", "-QXPresetPath", "/p.qtp", "-QXShouldProcessAutomatically", owner, "-QXPluginMode"}},
        {QStringLiteral("T"), false,
            {"/i.tiff", "-QXPresetPath", "/p.qtp", "-QXPluginOriginalImageName", "T", "-QXShouldProcessAutomatically", owner,
                "-QXPluginMode"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Controller::launchArguments(QStringLiteral("/i.tiff"), QStringLiteral("/p.qtp"), c.title, c.dialog, owner),
            c.expected);
}

TEST(HostFilterController, OwnerFollowsTheHostProcessName)
{
    // "Elements" counts anywhere in the name but only in this case: "XElementsY" matches,
    // "elements" does not. Every other name here gets the default owner.
    struct Case {
        const char* name;
        const char* owner;
    } cases[] = {{"Photoshop Elements 2018", "-QXElementsPluginOwner"}, {"XElementsY", "-QXElementsPluginOwner"},
        {"Adobe Photoshop", "-QXPhotoshopPluginOwner"}, {"elements", "-QXPhotoshopPluginOwner"},
        {"filter-host", "-QXPhotoshopPluginOwner"}};
    for (const auto& c : cases)
        EXPECT_EQ(Controller::pluginOwnerArgForProcessName(QString::fromLatin1(c.name)), QString::fromLatin1(c.owner))
            << c.name;
}

namespace {

// Builds a host's block with one tag that must survive (Make) and three things that must not: the
// orientation, tag 0x0118 and a thumbnail.
QByteArray exifBlock()
{
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Image.Make"] = "Camera Maker";
    exif["Exif.Image.0x0118"] = uint16_t(0);
    QImage thumbnail(16, 12, QImage::Format_RGB888);
    thumbnail.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPEG");
    // Has to come before the encoding below, which writes out what `exif` holds at that moment.
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    // The length 6 is given because the header ends in two null bytes, at which a plain C string
    // would stop.
    return QByteArray("Exif\0\0", 6) + QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

} // namespace

TEST(HostFilterController, HostExifGoesInWithoutOrientationOrThumbnail)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.tiff"));
    QImage image(8, 8, QImage::Format_RGB888);
    image.fill(Qt::gray);
    // The file must exist first: the EXIF data is added to it afterwards.
    ASSERT_TRUE(Controller::saveImage(image, path, {}));
    ASSERT_TRUE(Controller::addExifFromData(exifBlock(), path));

    auto file = Exiv2::ImageFactory::open(path.toStdString());
    file->readMetadata();
    Exiv2::ExifData& exif = file->exifData();
    // Shows that the copy took place; without it, the checks for absent tags would also pass on a
    // file that got no EXIF at all.
    EXPECT_NE(exif.findKey(Exiv2::ExifKey("Exif.Image.Make")), exif.end());
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")), exif.end());
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.0x0118")), exif.end());
    EXPECT_EQ(Exiv2::ExifThumbC(exif).copy().size_, 0);
    // The pixels must still decode after the metadata was written into the file.
    EXPECT_FALSE(Controller::readReturnedImage([&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }()).isNull());
}

TEST(HostFilterController, UnreadableExifLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.tiff"));
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(Qt::blue);
    ASSERT_TRUE(Controller::saveImage(image, path, {}));
    QFile before(path);
    before.open(QIODevice::ReadOnly);
    const QByteArray bytes = before.readAll();
    before.close();
    // The first has no EXIF header. The second has one and a valid big-endian TIFF start, but its
    // directory at offset 8 claims 65535 entries and the data ends there. Its length of 16 is
    // explicit because of the null bytes inside.
    for (const QByteArray& junk : {QByteArray("not exif"), QByteArray("Exif\0\0MM\0*\0\0\0\x08\xff\xff", 16)}) {
        EXPECT_FALSE(Controller::addExifFromData(junk, path));
        QFile after(path);
        after.open(QIODevice::ReadOnly);
        // Compared byte by byte, so even a rewrite that keeps the picture the same would fail.
        EXPECT_EQ(after.readAll(), bytes);
    }
}
