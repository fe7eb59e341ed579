/*
 * Checks the gradient's geometry on its own, without a widget: points go in through mouseDown,
 * mouseDragged and mouseUp or as key steps, and origin, height, tilt and state come out. Input is
 * in the control's points with y running up, while origin and height are fractions of its size.
 * The size is set and resetExceptMode called before a control is used. A later drag does what the
 * current state says, so the tests that drag again set the state before mouseDown.
 */
#include "Classes/Masks/Gradient/QXGradientControlGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using G = QXGradientControlGeometry;
constexpr double kPi = std::numbers::pi;

// A gradient drawn from `from` to `to` in a control of `size`, released.
G drawn(QSizeF size, QPointF from, QPointF to)
{
    G g;
    g.setSize(size);
    g.resetExceptMode();
    g.mouseDown(from);
    g.mouseDragged(to);
    g.mouseUp();
    return g;
}

} // namespace

TEST(QXGradientControlGeometry, ADragDrawsTheGradientBetweenItsEdgeLines)
{
    // The origin is the middle of the drag and the height half its length: (100, 150) / 400 gives
    // 0.25 and 0.375, and 50 / 400 gives 0.125.
    const G g = drawn(QSizeF(400, 400), QPointF(100, 100), QPointF(100, 200));
    EXPECT_DOUBLE_EQ(g.relativeOrigin().x(), 0.25);
    EXPECT_DOUBLE_EQ(g.relativeOrigin().y(), 0.375);
    EXPECT_DOUBLE_EQ(g.relativeHeight(), 0.125);
    EXPECT_DOUBLE_EQ(g.tilt(), kPi);
    EXPECT_EQ(g.state(), G::StretchDown) << "the release of a first drawing";

    G click;
    click.setSize(QSizeF(400, 400));
    click.resetExceptMode();
    click.mouseDown(QPointF(50, 50));
    EXPECT_FALSE(click.mouseUp()) << "a click without a drag reports nothing";
    EXPECT_EQ(click.state(), G::Waiting);
}

TEST(QXGradientControlGeometry, HoverStatesByDistanceFromTheLines)
{
    // Horizontal lines through (200, 200), edges 60 points away.
    G g = drawn(QSizeF(400, 400), QPointF(200, 140), QPointF(200, 260));
    // Drawing upwards leaves the tilt at pi; 0 puts the +h line at y = 260 and the −h line at y =
    // 140, which the cases below count on.
    g.setTilt(0);
    ASSERT_DOUBLE_EQ(g.relativeHeight() * 400, 60);
    struct Case {
        QPointF at;
        unsigned state;
        const char* what;
    } cases[] = {
        { { 210, 200 }, G::Move, "10 along the centre line" },
        { { 220, 200 }, G::Rotate, "20 along the centre line" },
        { { 300, 270 }, G::StretchUp, "10 off the line at +h" },
        { { 300, 130 }, G::StretchDown, "10 off the line at −h" },
        { { 300, 300 }, G::Idle, "far from every line" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.hoverStateForLocation(c.at, false), c.state) << c.what;
    EXPECT_EQ(g.hoverStateForLocation(QPointF(210, 200), true), G::Waiting) << "waiting for the first drawing";

    // 0.02 × 400 leaves the edges 8 points from the centre, so the spot that gave Rotate above now
    // gives StretchUp.
    g.setRelativeHeight(0.02);
    EXPECT_EQ(g.hoverStateForLocation(QPointF(220, 200), false), G::StretchUp) << "a collapsed gradient widens";
}

TEST(QXGradientControlGeometry, MovingPastTheEdgeRemembersTheOvershoot)
{
    G g = drawn(QSizeF(400, 400), QPointF(200, 140), QPointF(200, 260));
    g.setState(G::Move);
    g.mouseDown(QPointF(200, 200));
    g.mouseDragged(QPointF(450, 200)); // 50 past the right edge
    EXPECT_DOUBLE_EQ(g.relativeOrigin().x(), 1);
    // The origin is held at 1 but the pointer's full travel still counts: at 420 it is 20 outside,
    // and only at 390 does the origin come away from the edge.
    g.mouseDragged(QPointF(420, 200)); // back 30
    EXPECT_DOUBLE_EQ(g.relativeOrigin().x(), 1);
    g.mouseDragged(QPointF(390, 200)); // back 60 in all
    EXPECT_DOUBLE_EQ(g.relativeOrigin().x() * 400, 390);
}

TEST(QXGradientControlGeometry, StretchingAcrossTheOtherEdgeTurnsTheGradient)
{
    G g = drawn(QSizeF(400, 400), QPointF(200, 140), QPointF(200, 260));
    g.setTilt(0);
    g.setState(G::StretchUp);
    g.mouseDown(QPointF(200, 260));
    g.mouseDragged(QPointF(200, 300)); // the +h edge goes 40 up, the −h edge stays
    EXPECT_NEAR(g.relativeHeight() * 400, 80, 1e-9);
    EXPECT_NEAR(g.center().y() - g.relativeHeight() * 400, 140, 1e-9);
    // The edge at y = 140 stays put, so the signed half height is (60 − 140) / 2 = −40; it is kept
    // as 40 with the tilt turned by pi.
    g.mouseDragged(QPointF(200, 60)); // dragged 80 below the other edge
    EXPECT_GE(g.relativeHeight(), 0);
    EXPECT_NEAR(g.relativeHeight() * 400, 40, 1e-4);
    EXPECT_NEAR(g.tilt(), kPi, 1e-9) << "turned over";
}

TEST(QXGradientControlGeometry, KeyStepsOnAFreshControlCentreItFirst)
{
    struct Case {
        const char* what;
        std::function<void(G&)> step;
    } cases[] = {
        { "size", [](G& g) { g.changeSize(20); } },
        { "rotate", [](G& g) { g.changeRotate(0.5); } },
        { "move", [](G& g) { g.moveMask(QPointF(0, 0)); } },
    };
    for (const Case& c : cases) {
        // A new control for each case, since one step already centres it; even a move by (0, 0)
        // has to.
        G g;
        g.setSize(QSizeF(400, 200));
        g.resetExceptMode();
        c.step(g);
        EXPECT_EQ(g.relativeOrigin(), QPointF(0.5, 0.5)) << c.what;
    }
    G g;
    g.setSize(QSizeF(400, 200));
    g.resetExceptMode();
    // 20 / 200 = 0.1: a size step is measured against the control's height, not its width.
    g.changeSize(20);
    EXPECT_DOUBLE_EQ(g.relativeHeight(), 0.1);
    g.changeSize(-100);
    EXPECT_DOUBLE_EQ(g.relativeHeight(), 0) << "never negative";
    g.moveMask(QPointF(-40, 20)); // the command layer's left/up deltas are subtracted
    // 0.5 + 40 / 400 across, and 0.5 − 20 / 200 for y.
    EXPECT_DOUBLE_EQ(g.relativeOrigin().x(), 0.6);
    EXPECT_DOUBLE_EQ(g.relativeOrigin().y(), 0.4);
}
