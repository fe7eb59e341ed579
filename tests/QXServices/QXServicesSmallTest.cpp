/*
 * Checks the helpers that need no window against fixed inputs: container paths and names, tolerant
 * number comparison, hex colour parsing and image resizing. The path and name settings are reached
 * through static calls and so outlive the test that changes them, which is why those tests set a
 * value, read it back and then pass an empty one. The other tests only pass values in and compare
 * what comes out.
 */
#include "Frameworks/QXServices/QXAssistant.h"
#include "Frameworks/QXServices/QXColorAdditions.h"
#include "Frameworks/QXServices/QXImageAdditions.h"
#include "Frameworks/QXServices/QXMathUtils.h"
#include "Frameworks/QXServices/QXServiceUtils.h"

#include "Platform/QXFileManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

TEST(QXAssistant, ContainerIsTheAppGroupContainerUnlessConfigured)
{
    EXPECT_EQ(QXAssistant::qxAppContainerPath(), qxfile::containerDirectory());
    QTemporaryDir folder;
    const QString own = folder.filePath("own/container");
    // Neither level of this nested folder exists yet; the directory check below expects both to be
    // there once the path has been set and read.
    QXAssistant::setQxAppContainerPath(own);
    EXPECT_EQ(QXAssistant::qxAppContainerPath(), own);
    EXPECT_TRUE(QFileInfo(own).isDir());
    QXAssistant::setQxAppContainerPath({});
    EXPECT_EQ(QXAssistant::qxAppContainerPath(), qxfile::containerDirectory());

    EXPECT_EQ(QXAssistant::qxAppContainerFolderName(), "Zevrane2018");
    QXAssistant::setQxAppContainerFolderName("Other");
    EXPECT_EQ(QXAssistant::qxAppContainerFolderName(), "Other");
    QXAssistant::setQxAppContainerFolderName({});
    EXPECT_EQ(QXAssistant::qxAppContainerFolderName(), "Zevrane2018");
}

TEST(QXServiceUtils, ApplicationName)
{
    EXPECT_EQ(QXServiceUtils::applicationName(), QCoreApplication::applicationName());
    QXServiceUtils::setApplicationName("Zevrane 2018");
    EXPECT_EQ(QXServiceUtils::applicationName(), "Zevrane 2018");
    // Without this the name would stay set for the rest of the process, and a repeated run would
    // fail at its first comparison.
    QXServiceUtils::setApplicationName({});
}

TEST(QXMathUtils, FloatComparison)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        bool equal;
    };
    // The tolerance is absolute: 1.00005 lies 0.00005 away and passes, 1.0002 lies 0.0002 away and
    // fails. Equal infinities are a case of their own, since inf - inf is NaN and a test of the
    // difference alone would refuse them.
    const Case cases[] = {
        { 1.0, 1.00005, true },
        { 1.0, 1.0002, false },
        { -0.5, -0.50009, true },
        { inf, inf, true },
        { inf, -inf, false },
        { nan, nan, false },
        { nan, 0.0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QXMathUtils::isFloat(c.a, c.b, 0.0001), c.equal) << c.a << " " << c.b;
}

TEST(QXColorAdditions, HexColours)
{
    EXPECT_EQ(qxColorWithHEXString("#9f9f9f"), QColor(0x9f, 0x9f, 0x9f));
    EXPECT_EQ(qxColorWithHEXString(" FDB841 "), QColor(0xfd, 0xb8, 0x41));
    // Alpha comes last here, so 80 gives 128; QColor's own eight-digit form puts it first.
    EXPECT_EQ(qxColorWithHEXString("#ff000080"), QColor(255, 0, 0, 128));
    EXPECT_EQ(qxColorWithHEXString("#fA0"), QColor(0xff, 0xaa, 0x00));
    EXPECT_EQ(qxColorWithHEXString("0x123456"), QColor(0x12, 0x34, 0x56));
    // A sign is refused although number parsers often take one, and so is a colour name that
    // QColor itself would know.
    for (const char* bad : { "", "#", "#ff", "#12345g", "#1234567", "#+12345", "##123456", "grey" })
        EXPECT_FALSE(qxColorWithHEXString(bad).isValid()) << bad;
}

TEST(QXImageAdditions, ResizeImage)
{
    // Black left, white right: a smooth resize blends the pixel across the edge.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixelColor(x, y, Qt::white);
    // Each new column covers 40 / 5 = 8 old ones. Column 2 covers 16 to 23, half black and half
    // white, so it comes out near 127, while columns 0 and 4 lie wholly on one side.
    const QImage resized = resizeImage(image, { 5, 30 });
    ASSERT_EQ(resized.size(), QSize(5, 30));
    const int edge = resized.pixelColor(2, 15).red();
    EXPECT_GT(edge, 60) << "a blend of both sides";
    EXPECT_LT(edge, 195) << "a blend of both sides";
    EXPECT_LT(resized.pixelColor(0, 15).red(), 20);
    EXPECT_GT(resized.pixelColor(4, 15).red(), 235);
    EXPECT_TRUE(resizeImage(image, { 0, 10 }).isNull());
    EXPECT_TRUE(resizeImage(QImage(), { 10, 10 }).isNull());
}
