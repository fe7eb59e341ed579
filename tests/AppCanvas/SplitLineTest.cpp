// The split line's range, placement and drag factor.
#include "Classes/Canvas/Compare/QXSplitLine.h"

#include <gtest/gtest.h>

using namespace qxsplitline;

TEST(SplitLine, RangeLeavesFivePerCentAndTheLine)
{
    const struct {
        QRectF content;
        double line;
        Range range;
    } cases[] = {
        { { 100, 0, 1000, 500 }, 4, { 154, 896 } },
        { { 0, 0, 800, 600 }, 0, { 40, 720 } },
        // Narrower than the line and its margins: length 0, not a wrapped huge value.
        { { 100, 0, 3, 50 }, 4, { 104, 0 } },
    };
    for (const auto& k : cases)
        EXPECT_EQ(rangeForContent(k.content, k.line), k.range) << k.content.width();
}

TEST(SplitLine, CentreAndDragStayOnTheImage)
{
    const Range r = rangeForContent({ 100, 0, 1000, 500 }, 4);
    EXPECT_EQ(centreForFactor(0.5, r, 1200), 154 + 448);
    EXPECT_DOUBLE_EQ(factorForPosition(154 + 448, r, 1200, 4), 0.5);
    EXPECT_DOUBLE_EQ(factorForPosition(2000, r, 1200, 4), 1.0); // clamped at the range's end
    EXPECT_NEAR(factorForPosition(0, r, 1200, 4), -4.0 / 896, 1e-12); // a line width below 0 at most
    // A narrow image: the line stays where the image is.
    const Range narrow = rangeForContent({ 100, 0, 3, 50 }, 4);
    EXPECT_EQ(centreForFactor(0.7, narrow, 1200), 104);
    EXPECT_DOUBLE_EQ(factorForPosition(500, narrow, 1200, 4), kDefaultSplitFactor);
}
