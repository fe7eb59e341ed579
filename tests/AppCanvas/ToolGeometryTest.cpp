#include "Classes/Canvas/Tools/QXGradientValues.h"
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

// The orientation table: a control's (angle, x, y) over the shown image in the stored image.
TEST(ToolGeometry, ConvertGradientValuesFollowsTheOrientationTable)
{
    const QXGradientValues in { 0.5, 0.2, 0.3 };
    struct Case {
        quint64 orientation;
        QXGradientValues expected;
    };
    const Case cases[] = {
        { 1, { 0.5, 0.2, 0.3 } },
        { 2, { -0.5, 0.8, 0.3 } },
        { 3, { 0.5 + kPi, 0.8, 0.7 } },
        { 4, { kPi - 0.5, 0.2, 0.7 } },
        { 5, { 4.71238898038469 - 0.5, 0.7, 0.8 } },
        { 6, { 0.5 + 4.71238898038469, 0.7, 0.2 } },
        { 7, { 1.5707963267948966 - 0.5, 0.3, 0.2 } },
        { 8, { 0.5 + 1.5707963267948966, 0.3, 0.8 } },
        { 0, { 0, 0, 0 } },
        { 9, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QXGradientValues out = ConvertGradientValues(c.orientation, in);
        EXPECT_DOUBLE_EQ(out.angle, c.expected.angle);
        EXPECT_DOUBLE_EQ(out.x, c.expected.x);
        EXPECT_DOUBLE_EQ(out.y, c.expected.y);
    }
}

// Sun rays on an image with orientation 6: the control at (0.25, 0.1) stores shifts 90 and 75,
// and those shifts put the control back where it was, in every orientation.
TEST(ToolGeometry, SunRaysOriginRoundTripsThroughTheShifts)
{
    const QXGradientValues stored = ConvertGradientValues(6, { 0, 0.25, 0.1 });
    EXPECT_DOUBLE_EQ(stored.x * 100, 90);
    EXPECT_DOUBLE_EQ(100 - stored.y * 100, 75);
    const QPointF back = SunLightRaysOriginFromShifts(6, 90, 75);
    EXPECT_NEAR(back.x(), 0.25, 1e-12);
    EXPECT_NEAR(back.y(), 0.1, 1e-12);
    for (quint64 orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QXGradientValues s = ConvertGradientValues(orientation, { 0, 0.35, 0.6 });
        const QPointF origin = SunLightRaysOriginFromShifts(orientation, s.x * 100, 100 - s.y * 100);
        EXPECT_NEAR(origin.x(), 0.35, 1e-12);
        EXPECT_NEAR(origin.y(), 0.6, 1e-12);
    }
    EXPECT_EQ(SunLightRaysOriginFromShifts(9, 90, 75), QPointF());
}

// Transform corners: without a transform the image is stretched onto the canvas; three dragged
// corners give back the affine transform and the transformed size.
TEST(ToolGeometry, TransformCornersAndSizes)
{
    EXPECT_EQ(qxoverlay::imagePointToCanvas({ 1000, 0 }, { 1000, 500 }, { 2000, 1000 }, std::nullopt), QPointF(2000, 0));
    EXPECT_EQ(qxoverlay::imagePointToCanvas({ 1000, 0 }, { 0, 500 }, { 2000, 1000 }, std::nullopt), QPointF());
    EXPECT_EQ(qxoverlay::imagePointToCanvas({ 1000, 0 }, { 1000, 500 }, { 0, 0 }, std::nullopt), QPointF());

    // A quarter turn about the origin, moved by (300, 100), scaled by 2.
    QTransform expected;
    expected.translate(300, 100);
    expected.rotate(90);
    expected.scale(2, 2);
    const QSizeF image(100, 50);
    const QList<QPointF> corners { expected.map(QPointF(0, 50)), expected.map(QPointF(0, 0)), expected.map(QPointF(100, 0)) };
    const auto transform = qxoverlay::transformForCorners(image, corners);
    ASSERT_TRUE(transform);
    for (const QPointF p : { QPointF(0, 0), QPointF(100, 50), QPointF(30, 20) }) {
        EXPECT_NEAR(transform->map(p).x(), expected.map(p).x(), 1e-9);
        EXPECT_NEAR(transform->map(p).y(), expected.map(p).y(), 1e-9);
    }
    const QSizeF size = qxoverlay::transformedSize(corners);
    EXPECT_NEAR(size.width(), 200, 1e-4);
    EXPECT_NEAR(size.height(), 100, 1e-4);
    EXPECT_DOUBLE_EQ(qxoverlay::degreesFromRadians(kPi / 2), 90);
}
