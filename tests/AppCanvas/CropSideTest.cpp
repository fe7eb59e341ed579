// Crop side codes: the distance bands round the frame and the edge bits within reach.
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
        { { 300, 395 }, kTop },
        { { 300, 105 }, kBottom },
        { { 90, 390 }, kLeft | kTop },
        { { 300, 450 }, kRotation | kTop },
        { { 600, 50 }, kRotation | kRight | kBottom },
        { { 300, 551 }, kRotation }, // more than 150 points away: the arrow
        { { 121, 250 }, kMove },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideForPoint(c.p, frame), c.side) << c.p.x() << "," << c.p.y();
}

TEST(CropSide, OrientationTurnsTheEdges)
{
    using namespace QXCropSide;
    EXPECT_EQ(sideForOrientation(kLeft | kTop, 1), kLeft | kTop);
    EXPECT_EQ(sideForOrientation(kLeft | kTop, 3), kRight | kBottom);
    EXPECT_EQ(sideForOrientation(kLeft, 2), kRight);
    EXPECT_EQ(sideForOrientation(kMove, 6), kMove);
    EXPECT_EQ(sideForOrientation(kRotation | kTop, 6) & kRotation, kRotation);
}
