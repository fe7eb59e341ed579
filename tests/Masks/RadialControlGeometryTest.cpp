/*
 * Checks the radial control's geometry as plain arithmetic, without a widget or a mask. Each test
 * starts from a reset ellipse of known size, then sets a state and feeds it pointer positions, or
 * calls a key step and reads its bool result. Radii are in points, and an ellipse's y radius is
 * its x radius times the aspect ratio, which is how the tests read heights.
 */
#include "Classes/Masks/Gradient/QXRadialGradientControlGeometry.h"

#include <gtest/gtest.h>

namespace {

using R = QXRadialGradientControlGeometry;

R resetIn(QSizeF size)
{
    R r;
    // The size goes in before reset(), which lays out the starting ellipse for it.
    r.setSize(size);
    r.reset();
    return r;
}

} // namespace

TEST(QXRadialGradientControlGeometry, ResetGivesCentredCirclesOfTheShorterSide)
{
    // The radii are 0.2 and 0.4 of 300. The sides differ on purpose: taken from the width of 400
    // they would be 80 and 160.
    const R r = resetIn(QSizeF(400, 300));
    EXPECT_NEAR(r.innerRadiusX(), 60, 1e-4);
    EXPECT_NEAR(r.outerRadiusX(), 120, 1e-4);
    EXPECT_EQ(r.aspectRatio(), 1);
    EXPECT_EQ(r.center(), QPointF(200, 150));
}

TEST(QXRadialGradientControlGeometry, HoverStatesOverPointsOutlinesAndAreas)
{
    // Here y grows upwards, so the top points have the larger y. The outline cases lie on the
    // diagonal, away from the eight points: 60 × cos 45° ≈ 42.43 and 120 × cos 45° ≈ 84.85. The
    // centre wins over the axes, since (202, 152) is also near both of them yet gives Move.
    R r = resetIn(QSizeF(400, 300));
    // Centre (200, 150), inner radius 60, outer 120.
    struct Case {
        QPointF at;
        int state;
        const char* what;
    } cases[] = {
        { { 140, 150 }, R::InnerLeft, "inner left point" },
        { { 260, 150 }, R::InnerRight, "inner right point" },
        { { 200, 210 }, R::InnerTop, "inner top point" },
        { { 200, 90 }, R::InnerBottom, "inner bottom point" },
        { { 80, 150 }, R::OuterLeft, "outer left point" },
        { { 320, 150 }, R::OuterRight, "outer right point" },
        { { 200, 270 }, R::OuterTop, "outer top point" },
        { { 200, 30 }, R::OuterBottom, "outer bottom point" },
        { { 200 + 42.43, 150 + 42.43 }, R::InnerOutline, "on the inner outline" },
        { { 200 + 84.85, 150 + 84.85 }, R::OuterOutline, "on the outer outline" },
        { { 202, 152 }, R::Move, "the centre" },
        { { 230, 153 }, R::Rotate, "near an axis" },
        { { 230, 180 }, R::Move, "inside" },
        { { 390, 290 }, R::Rotate, "outside the outer ellipse" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.hoverStateForLocation(c.at, false), c.state) << c.what;
    // The same point gave Move with false as the second argument.
    EXPECT_EQ(r.hoverStateForLocation(QPointF(230, 180), true), R::Waiting);
}

TEST(QXRadialGradientControlGeometry, AFirstDragPlacesAndSizesTheEllipse)
{
    R r = resetIn(QSizeF(400, 300));
    r.setState(R::Waiting);
    // The press makes (100, 100) the centre and starts at the smallest radii, 3 and 6, so the
    // distances below are counted from there.
    r.mouseDown(QPointF(100, 100));
    EXPECT_NEAR(r.innerRadiusX(), 3, 1e-9);
    EXPECT_NEAR(r.outerRadiusX(), 6, 1e-9);
    // The pointer is 50 points out, yet the radius stays 3 until the next step.
    r.mouseDragged(QPointF(150, 100));
    EXPECT_EQ(r.state(), R::InnerOutline) << "the first step only changes the state";
    EXPECT_NEAR(r.innerRadiusX(), 3, 1e-9);
    EXPECT_TRUE(r.mouseUpReports());
    r.mouseDragged(QPointF(140, 100));
    EXPECT_NEAR(r.innerRadiusX(), 40, 1e-9);
    EXPECT_NEAR(r.outerRadiusX(), 80, 1e-9) << "twice the inner";
    r.mouseDragged(QPointF(103, 100)); // the inner outline near the centre: no change at 3 points
    EXPECT_NEAR(r.innerRadiusX(), 40, 1e-9);
    // Twice the inner radius would be 8, less than the 4 + 6 = 10 that the gap demands, so the gap
    // decides.
    r.mouseDragged(QPointF(104, 100));
    EXPECT_NEAR(r.innerRadiusX(), 4, 1e-9);
    EXPECT_NEAR(r.outerRadiusX(), 10, 1e-9) << "at least 6 points beyond";
}

TEST(QXRadialGradientControlGeometry, DragLimitsKeepTheEllipsesApart)
{
    R r = resetIn(QSizeF(400, 300));
    r.setState(R::InnerLeft);
    // A side point stops at the limit of 3, where the outline drag in the test above left the
    // radius as it was. Keeping the y radius at 60 takes the aspect ratio to 20.
    r.mouseDragged(QPointF(198, 150)); // 2 points from the centre
    EXPECT_NEAR(r.innerRadiusX(), 3, 1e-9);
    EXPECT_NEAR(r.innerRadiusX() * r.aspectRatio(), 60, 1e-4) << "the inner y radius stays";

    R outer = resetIn(QSizeF(400, 300));
    outer.setState(R::OuterOutline);
    // The pointer is 10 points from the centre, so the limit applies: 60 + 6 = 66.
    outer.mouseDragged(QPointF(210, 150)); // inside the inner ellipse
    EXPECT_NEAR(outer.outerRadiusX(), 66, 1e-4);

    R tall = resetIn(QSizeF(400, 300));
    tall.setAspectRatio(2);
    tall.setState(R::OuterOutline);
    tall.mouseDragged(QPointF(210, 150));
    // The limit of 66 is multiplied by the aspect ratio: 66 × 2 = 132.
    EXPECT_NEAR(tall.outerRadiusX(), 132, 1e-4) << "more with an aspect ratio above 1";
}

TEST(QXRadialGradientControlGeometry, KeyStepsAndTheirLimits)
{
    R r = resetIn(QSizeF(300, 300));
    r.setRelativeInnerRadiusX(12.0 / 300);
    r.setRelativeOuterRadiusX(24.0 / 300);
    // A refused step returns false and leaves the radii alone rather than stopping at the limit.
    EXPECT_FALSE(r.changeWidth(-10)) << "12 − 10 is not above 3";
    EXPECT_NEAR(r.innerRadiusX(), 12, 1e-9);
    EXPECT_TRUE(r.changeWidth(-5));
    EXPECT_NEAR(r.innerRadiusX(), 7, 1e-9);
    EXPECT_NEAR(r.innerRadiusX() * r.aspectRatio(), 12, 1e-9) << "the inner y radius stays";

    R turn = resetIn(QSizeF(300, 300));
    turn.changeRotate(0.1);
    EXPECT_NEAR(turn.tilt(), -0.1, 1e-12) << "a key rotate step turns the other way";

    R feather = resetIn(QSizeF(300, 300)); // inner 60, outer 120
    // 120 − 55 = 65 would leave a gap of 5, under the 6 points required. The next step starts from
    // 120 again and leaves a gap of 10.
    EXPECT_FALSE(feather.changeFeather(-55));
    EXPECT_TRUE(feather.changeFeather(-50));
    EXPECT_NEAR(feather.outerRadiusX(), 70, 1e-4);

    R size = resetIn(QSizeF(300, 300));
    // The inner radius grows from 60 to 90, a factor of 1.5, and the outer follows from 120 to
    // 180.
    EXPECT_TRUE(size.changeSize(30));
    EXPECT_NEAR(size.innerRadiusX(), 90, 1e-4);
    EXPECT_NEAR(size.outerRadiusX(), 180, 1e-3) << "the ratio stays";

    R height = resetIn(QSizeF(300, 300));
    EXPECT_TRUE(height.changeHeight(30));
    EXPECT_NEAR(height.innerRadiusX() * height.aspectRatio(), 90, 1e-4);
    EXPECT_FALSE(height.changeHeight(-88)) << "the inner y radius would fall to 2 points";
}
