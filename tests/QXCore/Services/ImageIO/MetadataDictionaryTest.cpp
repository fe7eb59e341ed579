/*
 * Pins down how capture data is looked up in property maps and how bracket files are ordered by
 * it. The first two tests build their maps in memory and touch no files, so they cover the lookups
 * and fallbacks alone. The last writes real images to a temporary folder and goes through file
 * URLs, so reading the metadata and comparing the dates are tested together.
 */
#include "QXCore/Services/ImageIO/MetadataDictionary.h"
#include "QXCore/Services/ImageIO/HDRBracket.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

namespace p = qximageproperty;

namespace {
// A null string leaves the whole sub-dictionary out, while an empty one is stored as an empty
// date. The cases below rely on that difference: {} means absent, "" means present but not a date.
QVariantMap withDates(const QString& exifDate, const QString& tiffDate)
{
    QVariantMap properties;
    if (!exifDate.isNull())
        properties.insert(p::ExifDictionary, QVariantMap { { p::ExifDateTimeOriginal, exifDate } });
    if (!tiffDate.isNull())
        properties.insert(p::TIFFDictionary, QVariantMap { { p::TIFFDateTime, tiffDate } });
    return properties;
}
} // namespace

TEST(MetadataDictionary, DatestampFallsBackFromExifToTiffToNow)
{
    const QDateTime may(QDate(2018, 5, 14), QTime(10, 20, 30), Qt::LocalTime);
    const QDateTime newYear(QDate(2017, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
    struct Case {
        QString exif, tiff;
        QDateTime expected; // invalid: the moment of the call
    };
    // A value that does not parse counts as missing, so each source is tried in turn. In the last
    // case the dashes in "2018-05-14" do not fit the colon form and "garbage" fails as well, which
    // leaves the current time.
    const Case cases[] = {
        { "2018:05:14 10:20:30", "2017:12:31 23:59:59", may },
        { {}, "2017:12:31 23:59:59", newYear },
        { "not a date", "2017:12:31 23:59:59", newYear },
        { "", "2017:12:31 23:59:59", newYear },
        { {}, {}, {} },
        { "2018-05-14 10:20:30", "garbage", {} },
    };
    for (const Case& c : cases) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime got = qxmetadata::datestamp(withDates(c.exif, c.tiff));
        ASSERT_TRUE(got.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(got, c.expected) << c.exif.toStdString();
        } else {
            // The second of slack on either side admits a result cut to whole seconds: a call at
            // 10:20:30.900 may answer 10:20:30.000, which is earlier than the time taken before
            // it.
            EXPECT_GE(got, before.addSecs(-1));
            EXPECT_LE(got, QDateTime::currentDateTime().addSecs(1));
        }
    }
}

TEST(MetadataDictionary, SizeOrientationAndSubDictionaries)
{
    // The size of an empty map is zero by zero, which differs from a default QSizeF, whose sides
    // are -1.
    EXPECT_EQ(qxmetadata::imageSize({}), QSizeF(0, 0));
    EXPECT_FALSE(qxmetadata::orientation({}));
    EXPECT_FALSE(qxmetadata::exifData({}));
    EXPECT_FALSE(qxmetadata::tiffData({}));
    const QVariantMap properties { { p::PixelWidth, 4000 }, { p::PixelHeight, 3000 }, { p::Orientation, 6 },
        { p::TIFFDictionary, QVariantMap { { p::TIFFMake, "Zevtest" } } } };
    EXPECT_EQ(qxmetadata::imageSize(properties), QSizeF(4000, 3000));
    EXPECT_EQ(qxmetadata::orientation(properties), 6);
    EXPECT_EQ(qxmetadata::tiffData(properties)->value(p::TIFFMake), QStringLiteral("Zevtest"));
    EXPECT_FALSE(qxmetadata::exifData(properties));
}

TEST(HDRBracket, FilesCompareByCaptureTime)
{
    fixtures::TempFolder folder;
    auto shot = [&](const std::string& name, const std::string& date) {
        fixtures::Exif exif;
        exif.dateTimeOriginal = date;
        EXPECT_TRUE(fixtures::writeJpeg(folder.file(name), 16, 16, fixtures::solid(0.5f, 0.5f, 0.5f), exif));
        return QUrl::fromLocalFile(QString::fromStdString(folder.file(name)));
    };
    // The two dates differ by one second, the smallest step this date format can express.
    const QUrl early = shot("early.jpg", "2018:05:14 10:20:30");
    const QUrl late = shot("late.jpg", "2018:05:14 10:20:31");
    ASSERT_TRUE(qxhdrbracket::metadata(early));
    EXPECT_LT(qxhdrbracket::compareByDatestampWithURL(early, late), 0);
    EXPECT_GT(qxhdrbracket::compareByDatestampWithURL(late, early), 0);
    EXPECT_EQ(qxhdrbracket::compareByDatestampWithURL(early, early), 0);

    ASSERT_TRUE(fixtures::writeBytes(folder.file("a.bin"), fixtures::garbage(300, 1)));
    ASSERT_TRUE(fixtures::writeBytes(folder.file("b.bin"), fixtures::garbage(300, 2)));
    const QUrl a = QUrl::fromLocalFile(QString::fromStdString(folder.file("a.bin")));
    const QUrl b = QUrl::fromLocalFile(QString::fromStdString(folder.file("b.bin")));
    // Without metadata there is no date to compare, and the answer is 0 even against a dated file.
    // A 0 therefore means either the same time or no basis for an order.
    EXPECT_FALSE(qxhdrbracket::metadata(a));
    EXPECT_EQ(qxhdrbracket::compareByDatestampWithURL(a, b), 0);
    EXPECT_EQ(qxhdrbracket::compareByDatestampWithURL(early, a), 0);
}
