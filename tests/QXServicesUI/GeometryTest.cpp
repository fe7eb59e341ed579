/*
 * Checks the crop rectangle CGRectFit picks from a source size and a target size, and the parsing
 * of hex colour strings. Both are plain functions, so the cases share no state.
 */
#include "Frameworks/QXServices/UI/Helpers/CGRectFit.h"
#include "Frameworks/QXServices/UI/Helpers/QXColorAdditions.h"

#include <gtest/gtest.h>

namespace {

TEST(CGRectFit, CropsTheSourceToTheTargetsShape)
{
    struct Case {
        QSizeF source, target;
        QRectF expected;
    };
    // First row: the scale is the larger of 300/1000 and 200/500, so 0.4. The crop is 300/0.4 =
    // 750 wide and starts at (1000 - 750)/2 = 125.
    const Case cases[] = {
        { { 1000, 500 }, { 300, 200 }, { 125, 0, 750, 500 } },
        { { 500, 1000 }, { 200, 300 }, { 0, 125, 500, 750 } },
        // (200 * s - 50) / s with s = 1/3 lands just below 50 before it is rounded down.
        { { 400, 300 }, { 100, 100 }, { 49, 0, 300, 300 } },
        { { 640, 480 }, { 640, 480 }, { 0, 0, 640, 480 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGRectFit(c.source, c.target), c.expected) << c.source.width() << "x" << c.source.height();
}

TEST(CGRectFit, EmptySizesGiveAnEmptyRectangle)
{
    EXPECT_TRUE(CGRectFit({ 0, 100 }, { 10, 10 }).isNull());
    EXPECT_TRUE(CGRectFit({ 100, 100 }, { 0, 10 }).isNull());
}

TEST(QXColorAdditions, ReadsHexadecimalColours)
{
    EXPECT_EQ(qxColorWithHEXString("#9f9f9f"), QColor(0x9f, 0x9f, 0x9f));
    EXPECT_EQ(qxColorWithHEXString("fdb841"), QColor(0xfd, 0xb8, 0x41));
    // Eight digits put alpha last.
    EXPECT_EQ(qxColorWithHEXString("#11223380"), QColor(0x11, 0x22, 0x33, 0x80));
    EXPECT_FALSE(qxColorWithHEXString("#12345").isValid());
    EXPECT_FALSE(qxColorWithHEXString("grey").isValid());
}

} // namespace
