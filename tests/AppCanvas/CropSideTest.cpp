// Crop side codes: the distance bands round the frame, the edge bits within reach and the
// orientation table.
#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"

#include <gtest/gtest.h>

TEST(CropSide, BandsAndEdgeBits)
{
    using namespace QXCropSide;
    const QRectF frame(100, 100, 400, 300); // y-up: top is y 400
    const struct {
        QPointF p;
        quint64 side;
    } cases[] = {
        { { 300, 250 }, kMove },
        { { 105, 250 }, kLeft },
        { { 495, 250 }, kRight },
        { { 300, 410 }, kTop }, // 10 points outside the top: resize
        { { 300, 430 }, kRotation | kTop }, // 30 points outside: turn
        { { 300, 600 }, kRotation }, // 200 points outside: nothing
        { { 300, 105 }, kBottom },
        { { 90, 390 }, kLeft | kTop },
        { { 600, 50 }, kRotation | kRight | kBottom },
        { { 121, 250 }, kMove },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideForPoint(c.p, frame), c.side) << c.p.x() << "," << c.p.y();
    // Under 40 points there is no inside, and both opposite bits can be set.
    EXPECT_EQ(sideForPoint({ 115, 250 }, QRectF(100, 100, 30, 300)), kLeft | kRight);
}

TEST(CropSide, OrientationTurnsTheEdgesOnly)
{
    using namespace QXCropSide;
    const struct {
        quint64 orientation, side, shown;
    } cases[] = {
        { 1, kLeft | kTop, kLeft | kTop }, { 2, kLeft, kRight }, { 3, kLeft | kTop, kRight | kBottom },
        { 4, kTop, kBottom }, { 5, kTop, kLeft }, { 6, kTop, kRight }, { 6, kRight, kBottom },
        { 7, kLeft, kBottom }, { 8, kBottom, kRight }, { 9, kTop, kTop }, { 0, kLeft, kLeft },
        { 6, kMove, kMove }, { 6, kRotation, kRotation }, { 6, kRotation | kTop, kRotation | kRight },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideForOrientation(c.side, c.orientation), c.shown) << c.orientation << " " << c.side;
    EXPECT_EQ(sideByReplacingBits({ kTop, kLeft }, { kLeft, kTop }, kTop | kMove), kLeft | kMove);
}

TEST(CropSide, MultiplyRectScalesIntoTheBounds)
{
    EXPECT_EQ(MultiplyRect({ 10, 20, 200, 100 }, { 0.25, 0.5, 0.5, -0.5 }), QRectF(60, 70, 100, 50));
}
