/*
 * Writes small gradient pictures through the image destination and the export helper, then reads
 * the files back with the ravx decoders, Exiv2, libtiff, Qt or raw header bytes. The helpers above
 * the tests make the 16-bit picture and the camera JPEG that serves as metadata source, and turn a
 * written file into bytes, a pixel error or a metadata record. Tests work in their own temporary
 * folder, but two things outlive a save: the packer path set on the export helper, and the alert
 * window a failed save leaves among the application's top-level widgets. A test that touches
 * either has to put the path back or close the alert.
 */
#include "Classes/Export/QXExportHelper.h"
#include "fixtures/Fixtures.h"
#include "QXCore/ImageProcessing/QXRavxHelper.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "TestSupport.h"
#include "ravx/io/JpegCodec.h"
#include "ravx/io/Jpeg2000Codec.h"
#include "ravx/io/PngCodec.h"
#include "ravx/io/TiffCodec.h"

#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QProcess>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

using dst = QXImageDestination;

// Red follows x, green follows y and blue their product, so a swapped channel, a flipped axis or a
// shifted row changes the values. Both sides must be at least 2, since the divisors are width - 1
// and height - 1. The blue term is computed in int, which holds while (width - 1) * (height - 1)
// stays at or below 32768; the 120 by 80 picture used further down reaches 9401.
QImage gradient16(int width, int height, int profileType)
{
    QImage image(width, height, QImage::Format_RGBX64);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Integer division spreads the full code range over the row: at width 48, x = 1 gives
            // 65535 / 47 = 1394 and x = 47 gives exactly 65535.
            row[x * 4 + 0] = quint16(x * 65535 / (width - 1));
            row[x * 4 + 1] = quint16(y * 65535 / (height - 1));
            row[x * 4 + 2] = quint16((x * y * 65535) / ((width - 1) * (height - 1)));
            row[x * 4 + 3] = 65535;
        }
    }
    // Attaching a colour space labels the samples without converting them, so the codes computed
    // above stay what the comparisons expect.
    image.setColorSpace(QXRavxHelper::createColorSpace(profileType));
    return image;
}

// A camera JPEG: make, model, capture date, GPS and orientation 6.
QString cameraJpeg(const QTemporaryDir& dir)
{
    const std::string path = dir.filePath(QStringLiteral("camera.jpg")).toStdString();
    fixtures::Exif exif;
    exif.make = "Maker";
    exif.model = "X1";
    exif.dateTimeOriginal = "2026:05:01 10:11:12";
    exif.orientation = 6;
    EXPECT_TRUE(fixtures::writeJpeg(path, 40, 30, fixtures::gradient(40, 30), exif));
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // The tags are added to a copy of the EXIF data just read, so putting it back keeps the make,
    // model, date and orientation of the fixture. Starting from empty data would lose them.
    Exiv2::ExifData data = image->exifData();
    data["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Three rationals for degrees, minutes and seconds: 48° 8' 0".
    data["Exif.GPSInfo.GPSLatitude"] = "48/1 8/1 0/1";
    image->setExifData(data);
    image->writeMetadata();
    return QString::fromStdString(path);
}

// A file that can't be opened fails the expectation but doesn't stop the test; the caller then
// gets an empty vector.
std::vector<uint8_t> bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The largest difference, in codes of `bits`, between the decoded pixels and the written image.
double largestError(const ravx::DecodedImage& decoded, const QImage& written, int bits)
{
    // Decoded samples are floats with 1.0 as full scale, so this factor turns them into codes of
    // the wanted depth.
    const double scale = bits == 16 ? 65535.0 : 255.0;
    double worst = 0;
    for (int y = 0; y < written.height(); ++y) {
        // The written image must hold four 16-bit channels per pixel, the layout gradient16 makes;
        // another format would be misread here. The fourth channel is stepped over and not
        // compared.
        const auto* row = reinterpret_cast<const quint16*>(written.constScanLine(y));
        for (int x = 0; x < written.width(); ++x) {
            const auto& p = decoded.pixels.at(x, y);
            const float values[] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                // 65535 is 257 * 255, so dividing by 257 maps 16-bit codes onto 8-bit ones: 1394 /
                // 257 = 5.42 rounds to 5. At 16 bits the stored code is compared as it is.
                const double expected = bits == 16 ? row[x * 4 + c] : std::round(row[x * 4 + c] / 257.0);
                worst = std::max(worst, std::abs(double(values[c]) * scale - expected));
            }
        }
    }
    return worst;
}

// The defaults stand for tags that aren't in the file: empty strings, no GPS, and -1 for
// orientation, which can't be mistaken for a valid value from 1 to 8.
struct Metadata {
    QString make, model, date;
    bool gps = false;
    long orientation = -1;
};

// Looks the tags up in a freshly parsed file. Exiv2 throws when it can't open the file or doesn't
// know its format, so a broken output ends the calling test as a failure rather than giving an
// empty record.
Metadata metadataOf(const QString& path)
{
    Metadata found;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    // Searching with findKey leaves the data as it is and lets a missing tag come back as an empty
    // string.
    const auto text = [&](const char* key) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it == exif.end() ? QString() : QString::fromStdString(it->toString()).trimmed();
    };
    found.make = text("Exif.Image.Make");
    found.model = text("Exif.Image.Model");
    found.date = text("Exif.Photo.DateTimeOriginal");
    // The latitude alone decides; the reference letter written beside it isn't looked at.
    found.gps = exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")) != exif.end();
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end())
        found.orientation = orientation->toLong();
    return found;
}

} // namespace

// String lists compare position by position, so a changed order fails just like a dropped type. Of
// the readable names just the count is checked.
TEST(ImageWriter, OffersTheSixTypesInOrder)
{
    EXPECT_EQ(dst::saveTypes(), (QStringList{QStringLiteral("public.jpeg"), QStringLiteral("public.png"),
                                             QStringLiteral("public.tiff"), QStringLiteral("public.jpeg-2000"),
                                             QStringLiteral("com.adobe.photoshop-image"), QStringLiteral("com.adobe.pdf")}));
    EXPECT_EQ(dst::readableSaveTypesForSaveTypes(dst::saveTypes()).size(), 6);
}

// Takes one Adobe RGB picture through several type and depth pairs and asks for the same pixels,
// the same embedded profile and the camera file's tags in the result. The written file is decoded
// for pixels and profile, then parsed again with Exiv2 for the tags.
TEST(ImageWriter, RoundTripsEveryTypeWithPixelsProfileAndSourceMetadata)
{
    QTemporaryDir dir;
    const QString source = cameraJpeg(dir);
    const QImage image = gradient16(48, 32, ravx::ColorProfileAdobeRGB);
    // Taken from the source picture as the reference for the profile found in the files. It must
    // not be empty, or a writer that embeds nothing would match it.
    const QByteArray adobeICC = image.colorSpace().iccProfile();
    ASSERT_FALSE(adobeICC.isEmpty());
    struct Case {
        QString type;
        int depth;
        double tolerance; // codes of the depth
    };
    // Tolerances count codes of the case's depth. JPEG is lossy even at quality 1.0 and may be off
    // by 6 of 255; the 8-bit lossless files get one code for the reduction from 16 bits. Rounding
    // a value below 1 to float costs about 3e-8, or 0.002 of a 16-bit code, so 0.01 leaves room
    // for that but not for a sample one code off.
    const Case cases[] = {
        // 16-bit types are exact up to the decoder's float precision.
        {dst::TypeJPEG, 8, 6},       {dst::TypePNG, 8, 1},     {dst::TypePNG, 16, 0.01},
        {dst::TypeTIFF, 8, 1},       {dst::TypeTIFF, 16, 0.01}, {dst::TypeJPEG2000, 16, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + std::to_string(c.depth));
        // The depth is part of the name, which keeps the 8-bit and 16-bit files of one type apart.
        const QString path = dir.filePath(QStringLiteral("out%1.%2").arg(c.depth).arg(dst::fileExtensionForType(c.type)));
        const QVariantMap properties{{QStringLiteral("Depth"), c.depth},
                                     {QStringLiteral("kCGImageDestinationLossyCompressionQuality"), 1.0}};
        QXError error;
        ASSERT_TRUE(dst::writeToFile(image, path, c.type, properties, source, &error)) << error.localizedDescription().toStdString();
        const std::vector<uint8_t> bytes = bytesOf(path);
        ravx::DecodeRequest request;
        ravx::DecodedImage decoded;
        // The last branch takes whatever isn't named before it, so a new type in the table needs
        // its own branch ahead of the JPEG 2000 one.
        if (c.type == dst::TypeJPEG)
            decoded = ravx::decodeJpeg(bytes, request);
        else if (c.type == dst::TypePNG)
            decoded = ravx::decodePng(bytes, request);
        else if (c.type == dst::TypeTIFF)
            decoded = ravx::decodeTiff(bytes, request);
        else
            decoded = ravx::decodeJpeg2000(bytes, request);
        ASSERT_FALSE(decoded.isEmpty());
        EXPECT_EQ(decoded.pixels.width(), 48);
        EXPECT_EQ(decoded.bitsPerSample, c.type == dst::TypeJPEG ? 8 : c.depth);
        EXPECT_LE(largestError(decoded, image, c.type == dst::TypeJPEG ? 8 : c.depth), c.tolerance);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(decoded.iccProfile.data()), qsizetype(decoded.iccProfile.size())),
                  adobeICC);
        const Metadata metadata = metadataOf(path);
        EXPECT_EQ(metadata.make, QStringLiteral("Maker"));
        EXPECT_EQ(metadata.model, QStringLiteral("X1"));
        EXPECT_EQ(metadata.date, QStringLiteral("2026:05:01 10:11:12"));
        EXPECT_TRUE(metadata.gps);
        // The source says 6, yet the file must say 1: the pixels are stored as given, and a copied
        // 6 would make viewers turn the picture once more.
        EXPECT_EQ(metadata.orientation, 1);
    }
}

// These two formats are checked from their raw bytes instead of being decoded. The PSD gets the
// camera file as metadata source, the PDF none.
TEST(ImageWriter, PhotoshopAndPDF)
{
    QTemporaryDir dir;
    const QString source = cameraJpeg(dir);
    const QImage image = gradient16(20, 10, ravx::ColorProfileSRGB);
    const QString psd = dir.filePath(QStringLiteral("out.psd"));
    ASSERT_TRUE(dst::writeToFile(image, psd, dst::TypePhotoshop, {{QStringLiteral("Depth"), 16}}, source));
    QFile file(psd);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("8BPS"));
    // PSD numbers are big-endian. Signature (4 bytes), version (2), reserved bytes (6) and channel
    // count (2) come first, which puts the height at offset 14.
    EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 14), 10u); // height
    EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 18), 20u); // width
    EXPECT_EQ(qFromBigEndian<quint16>(bytes.constData() + 22), 16);  // depth
    // The last plane (blue) ends the file: its last sample is the last pixel's blue.
    const auto* lastRow = reinterpret_cast<const quint16*>(image.constScanLine(9));
    // Reading the final two bytes as a sample holds as long as the planes are stored one after
    // another and uncompressed. Pixel (19, 9) is the last one, with blue at index 19 * 4 + 2; its
    // expected code is 65535.
    EXPECT_EQ(qFromBigEndian<quint16>(bytes.constData() + bytes.size() - 2), lastRow[19 * 4 + 2]);
    EXPECT_EQ(metadataOf(psd).make, QStringLiteral("Maker"));
    EXPECT_EQ(metadataOf(psd).orientation, 1);

    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ASSERT_TRUE(dst::writeToFile(image, pdf, dst::TypePDF, {{QStringLiteral("DPIWidth"), 72}}));
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray pdfBytes = pdfFile.readAll();
    EXPECT_TRUE(pdfBytes.startsWith("%PDF"));
    // The character after the name is part of the search because the page tree node is "/Type
    // /Pages": a search for "/Type /Page" alone would count that node as well.
    EXPECT_EQ(pdfBytes.count("/Type /Page\n") + pdfBytes.count("/Type /Page\r") + pdfBytes.count("/Type /Page "), 1);
}

// Reads the tags back with libtiff to see that compression, depth and resolution reach the file as
// asked. Two further writes cover a compression value taken over from a JPEG source and the DPI
// properties of a PNG.
TEST(ImageWriter, TiffCompressionDepthAndResolution)
{
    QTemporaryDir dir;
    const QImage image = gradient16(16, 16, ravx::ColorProfileSRGB);
    for (int compression : {1, 5, 8}) {
        SCOPED_TRACE(compression);
        const QString path = dir.filePath(QStringLiteral("c%1.tiff").arg(compression));
        const QVariantMap properties{
            {QStringLiteral("Depth"), 8},
            {QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("Compression"), compression},
                                                   {QStringLiteral("XResolution"), 100.0},
                                                   {QStringLiteral("YResolution"), 100.0},
                                                   {QStringLiteral("ResolutionUnit"), 3}}}};
        ASSERT_TRUE(dst::writeToFile(image, path, dst::TypeTIFF, properties));
        TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
        ASSERT_NE(tiff, nullptr);
        // TIFFGetField leaves its output alone when a tag is absent, so starting from 0 makes a
        // missing tag show up as a mismatch.
        uint16_t written = 0, bits = 0, unit = 0;
        float x = 0;
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &written);
        TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
        TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFClose(tiff);
        // libtiff knows two codes for deflate. The older COMPRESSION_DEFLATE is counted as 8 here,
        // so either one satisfies the request for 8.
        EXPECT_EQ(written == COMPRESSION_DEFLATE ? 8 : written, compression);
        EXPECT_EQ(bits, 8);
        EXPECT_FLOAT_EQ(x, 100.f);
        EXPECT_EQ(unit, RESUNIT_CENTIMETER);
    }
    // A source without EXIF and the source's JPEG compression in the properties: a whole 8-bit TIFF.
    const std::string plainJpeg = dir.filePath(QStringLiteral("plain.jpg")).toStdString();
    ASSERT_TRUE(fixtures::writeJpeg(plainJpeg, 30, 20, fixtures::gradient(30, 20)));
    const QString eight = dir.filePath(QStringLiteral("eight.tiff"));
    ASSERT_TRUE(dst::writeToFile(gradient16(120, 80, ravx::ColorProfileSRGB), eight, dst::TypeTIFF,
                                 {{QStringLiteral("Depth"), 8}, {QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("Compression"), 6}}}},
                                 QString::fromStdString(plainJpeg)));
    // The size must be that of the picture passed in, 120 by 80, and not the 30 by 20 of the
    // metadata source.
    const ravx::DecodedImage decoded = ravx::decodeTiff(bytesOf(eight), {});
    EXPECT_EQ(decoded.pixels.width(), 120);
    EXPECT_EQ(decoded.pixels.height(), 80);
    // Where a type carries DPI, 254 dots per inch are 100 per centimetre.
    const QString png = dir.filePath(QStringLiteral("dpi.png"));
    ASSERT_TRUE(dst::writeToFile(image, png, dst::TypePNG, {{QStringLiteral("DPIWidth"), 254.0}, {QStringLiteral("DPIHeight"), 254.0}}));
    // 254 / 0.0254 = 10000 dots per metre. The tolerance of 1 allows for PNG storing whole numbers
    // per metre.
    EXPECT_NEAR(QImage(png).dotsPerMeterX(), 10000, 1);
}

// Goes through saves that must return false: a null picture, an empty path and a place that can't
// be written. The last one must also raise the alert and leave the file that was there before with
// its old content.
TEST(ExportWriter, FailuresLeaveNoFileAndKeepAnOlderOne)
{
    QTemporaryDir dir;
    const QImage image = gradient16(8, 8, ravx::ColorProfileSRGB);
    // No image and no destination: false, nothing written.
    EXPECT_FALSE(QXExportHelper::saveImage(QImage(), dir.filePath(QStringLiteral("none.jpg")), dst::TypeJPEG, {}, {}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.jpg"))));
    EXPECT_FALSE(QXExportHelper::saveImage(image, QString(), dst::TypeJPEG, {}, {}));

    // An unwritable folder: the alert, false, the older file untouched.
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString older = folder + QStringLiteral("/picture.jpg");
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("older");
    file.close();
    // Creating or replacing a file needs write permission on its folder, so this blocks the save
    // while the older picture stays readable.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits don't stop root, so the folder still counting as writable shows that the
    // lock has no effect. The other branch then makes the failure with a path that treats
    // picture.jpg as a folder.
    if (QFileInfo(folder).isWritable()) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Running as root ignores the folder's rights: use a path below a file instead.
        EXPECT_FALSE(QXExportHelper::saveImage(image, older + QStringLiteral("/below.jpg"), dst::TypeJPEG, {}, {}));
    } else {
        EXPECT_FALSE(QXExportHelper::saveImage(image, older, dst::TypeJPEG, {}, {}));
        // Write permission has to come back before the test ends, or the temporary folder couldn't
        // delete what is inside.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // saveImage has already returned while its alert is still open, so the box can be found among
    // the top-level widgets by its text. Closing it keeps it from being picked up by a later
    // search.
    QMessageBox* alert = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->text() == QStringLiteral("Image cannot be saved"))
            alert = box;
    ASSERT_NE(alert, nullptr);
    alert->close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("older"));
    // The listing must hold just the older picture, so a partly written file left beside it fails
    // the test.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("picture.jpg")});
}

// Saves five times with a script in the packer's place and compares the recorded calls. The first
// two saves, a PSD and a JPEG with a RAF source and no properties, must start it. The JPEG with an
// {Exif} entry, the PNG type without a source and the failed write must not.
TEST(ExportWriter, ThePackerRunsWithItsArgumentsOnlyWhenTheRulesSayAndTheWriteWorked)
{
    QTemporaryDir dir;
    // A stand-in packer that records its arguments.
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    const QString packer = dir.filePath(QStringLiteral("packer.sh"));
    QFile script(packer);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // printf repeats its format for each argument and both outputs are appended, so a call becomes
    // one line such as -cm|SOURCE.RAF|a.psd| with full paths. A changed order, count or split of
    // the arguments is therefore visible.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" >> '%1'\necho >> '%1'\n").arg(record).toUtf8());
    // Closing flushes the script and ends the write access; Linux refuses to execute a file that
    // is still open for writing.
    script.close();
    QFile::setPermissions(packer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QXExportHelper::setTiffPackerPathForTesting(packer);
    const QImage image = gradient16(8, 8, ravx::ColorProfileSRGB);
    const QString raf = dir.filePath(QStringLiteral("SOURCE.RAF"));
    // Opening for writing creates the file, and the temporary object closes it at once. The source
    // therefore exists but is empty, and the saves must still succeed with it.
    QFile(raf).open(QIODevice::WriteOnly);
    const QString psdOut = dir.filePath(QStringLiteral("a.psd"));
    const QString jpgOut = dir.filePath(QStringLiteral("b.jpg"));

    // The type is passed in capitals, so the save and the packer rule must both accept it
    // regardless of case.
    EXPECT_TRUE(QXExportHelper::saveImage(image, psdOut, QStringLiteral("COM.ADOBE.PHOTOSHOP-IMAGE"), {}, raf));
    EXPECT_TRUE(QXExportHelper::saveImage(image, jpgOut, dst::TypeJPEG, {}, raf));
    EXPECT_TRUE(QXExportHelper::saveImage(image, jpgOut, dst::TypeJPEG, {{QStringLiteral("{Exif}"), QVariantMap{}}}, raf));
    EXPECT_TRUE(QXExportHelper::saveImage(image, jpgOut, dst::TypePNG, {}, {}));
    // A failed write runs nothing.
    EXPECT_FALSE(QXExportHelper::saveImage(image, psdOut + QStringLiteral("/x.psd"), dst::TypePhotoshop, {}, raf));
    // The failed save leaves its alert open; closing it here keeps it out of the searches of other
    // tests.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget))
            widget->close();
    // The path is shared by the whole process, so it is cleared before the temporary script
    // disappears.
    QXExportHelper::setTiffPackerPathForTesting({});

    QFile lines(record);
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromUtf8(lines.readAll()).split(QChar('\n'), Qt::SkipEmptyParts);
    // The record is read without waiting, so this relies on saveImage returning after the packer
    // has finished.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("-cm|%1|%2|").arg(raf, psdOut), QStringLiteral("-cm|%1|%2|").arg(raf, jpgOut)}));
}

// Runs the packer program itself on a TIFF written without a metadata source, so the make found
// afterwards can only come from the -cm call. Compression is read after both calls, which also
// shows that copying metadata keeps the deflated data.
TEST(ExportWriter, TheRealPackerCopiesMetadataAndDeflates)
{
    QTemporaryDir dir;
    const QString source = cameraJpeg(dir);
    const QString out = dir.filePath(QStringLiteral("plain.tiff"));
    ASSERT_TRUE(dst::writeToFile(gradient16(12, 12, ravx::ColorProfileSRGB), out, dst::TypeTIFF, {{QStringLiteral("Depth"), 16}}));
    const QString packer = QXExportHelper::tiffPackerPath();
    ASSERT_TRUE(QFileInfo(packer).isExecutable()) << packer.toStdString();
    EXPECT_EQ(QProcess::execute(packer, {QStringLiteral("-z"), out}), 0);
    EXPECT_EQ(QProcess::execute(packer, {QStringLiteral("-cm"), source, out}), 0);
    EXPECT_EQ(metadataOf(out).make, QStringLiteral("Maker"));
    TIFF* tiff = TIFFOpen(QFile::encodeName(out).constData(), "r");
    ASSERT_NE(tiff, nullptr);
    uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
    // A missing input must give a non-zero exit code. That the program can be started is already
    // settled above, so a failed start can't pass for this result.
    EXPECT_NE(QProcess::execute(packer, {QStringLiteral("-z"), dir.filePath(QStringLiteral("missing.tiff"))}), 0);
}

// JPEGs are encoded by the engine in bands on every core. Against Qt's own writer (what wrote
// them before): a small picture gives the same file byte for byte, header and density
// included; a large one, joined by restart markers, decodes to the same pixels.
TEST(ImageWriter, JpegsMatchQtsWriter)
{
    // Gives the reference bytes: the same pixels through Qt's JPEG plug-in, with quality on its
    // scale of 0 to 100.
    const auto qtWriter = [](const QImage& image, int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        EXPECT_TRUE(writer.write(image));
        return bytes;
    };
    // The channels wrap at 256, which gives sharp jumps and much detail, so a difference in
    // quantising or at a band's edge has little chance to vanish in flat areas.
    const auto picture = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, (x * y) & 255));
        return image;
    };
    // A dpi of 0 means that no density is passed on, and quality runs from 0 to 1 as in the export
    // properties.
    struct Case {
        int width, height;
        double dpi;
        bool profile;
        double quality;
    };
    // The first three are lower than 256 rows and are compared byte for byte; 1203 by 811 is the
    // large one. Sides such as 97, 61, 1203 and 811 aren't multiples of 8, so blocks at the right
    // and bottom edges are only partly filled.
    for (const Case& c : {Case{64, 48, 0, false, 0.9}, Case{97, 61, 300, true, 0.75}, Case{50, 50, 72, false, 1.0},
                          Case{1203, 811, 240, true, 0.9}}) {
        QImage image = picture(c.width, c.height);
        if (c.profile)
            image.setColorSpace(QColorSpace::SRgb);
        QVariantMap properties{{QStringLiteral("kCGImageDestinationLossyCompressionQuality"), c.quality}};
        QImage expected = image;
        if (c.dpi > 0) {
            properties.insert(QStringLiteral("DPIWidth"), c.dpi);
            properties.insert(QStringLiteral("DPIHeight"), c.dpi);
            // Our encoder gets the density as DPI properties, while Qt's writer takes it from the
            // picture in dots per metre: 300 / 0.0254 = 11811.02 becomes 11811, and 72 dpi becomes
            // 2835. Just the reference copy is changed.
            expected.setDotsPerMeterX(int(std::lround(c.dpi / 0.0254)));
            expected.setDotsPerMeterY(int(std::lround(c.dpi / 0.0254)));
        }
        const std::optional<QByteArray> ours = dst::encode(image, dst::TypeJPEG, properties, {});
        ASSERT_TRUE(ours) << c.width;
        const QByteArray theirs = qtWriter(expected, int(std::lround(c.quality * 100)));
        if (c.height < 256) {
            EXPECT_EQ(*ours, theirs) << c.width << " × " << c.height;
            continue;
        }
        // FF DD is the JPEG marker that defines the restart interval. Restart markers make the
        // file's bytes differ from Qt's, which is why the large picture is compared after
        // decoding.
        EXPECT_TRUE(ours->contains(QByteArray("\xFF\xDD", 2))) << "restart interval";
        const QImage a = QImage::fromData(*ours, "JPEG").convertToFormat(QImage::Format_RGB888);
        const QImage b = QImage::fromData(theirs, "JPEG").convertToFormat(QImage::Format_RGB888);
        // Two null pictures would compare as equal, so a failed decode has to stop the test before
        // the comparison.
        ASSERT_FALSE(a.isNull());
        EXPECT_EQ(a.size(), b.size());
        // Exact equality is a fair demand: restart markers change how the coefficients are packed,
        // not their values.
        EXPECT_TRUE(a == b) << "decoded pixels";
        EXPECT_EQ(a.dotsPerMeterX(), b.dotsPerMeterX());
        EXPECT_EQ(a.colorSpace().iccProfile(), b.colorSpace().iccProfile());
    }
}
