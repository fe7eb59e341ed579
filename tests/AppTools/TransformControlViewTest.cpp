// The free-transform frame under synthetic pointer events on the offscreen platform: move,
// rotate and resize by handle, the lock, mirroring and the painted handle shapes, fitting to
// points and the smart-magnify pass-through; and the bar's flip and quarter-turn point maps.
#include "Classes/Tools/Transform/QXTransformControlView.h"
#include "Classes/Tools/Transform/QXTransformModeViewController.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Compares each axis on its own, so the tolerance bounds the x and y differences separately, and
// the label tells which axis failed.
void expectNear(const QPointF& a, const QPointF& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance) << "x";
    EXPECT_NEAR(a.y(), b.y(), tolerance) << "y";
}

// A 400 × 300 frame view shown in its own window; pointer positions are given y-up.
class TransformControlViewTest : public ::testing::Test {
protected:
    // The view is a child of the host, which deletes it, so the raw pointer needs no cleanup here.
    // Showing the host and running the event loop once lets the window's first events pass before
    // a test sends its own.
    void SetUp() override
    {
        host.resize(400, 300);
        view = new QXTransformControlView(&host);
        view->setGeometry(0, 0, 400, 300);
        view->setControlPointColor(Qt::white);
        view->setControlPointRadius(6);
        view->setEventCallback([this](int type, QInputEvent*) {
            callbackTypes.append(type);
        });
        host.show();
        QCoreApplication::processEvents();
    }

    // Rounds to a whole pixel because the result indexes a QImage; the event helpers keep the
    // fractional position instead.
    QPoint widgetPoint(const QPointF& yUp) const { return view->flipped(yUp).toPoint(); }

    // Qt's convention for mouse events is kept: a move names no changed button and carries the
    // held ones in the button set, while a release names the left button and has an empty set.
    // Delivery is synchronous, so the view's state can be checked on the next line.
    void send(QEvent::Type type, const QPointF& yUp, Qt::MouseButtons buttons)
    {
        const QPointF local = view->flipped(yUp);
        QMouseEvent event(type, local, view->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    void press(const QPointF& p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton); }
    void drag(const QPointF& p) { send(QEvent::MouseMove, p, Qt::LeftButton); }
    void release(const QPointF& p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }

    // The handle's place in the view.
    QPointF handle(quint64 type) const { return view->getAfffineTransform().map(view->controlPointCenterForType(type)); }

    QWidget host;
    QXTransformControlView* view = nullptr;
    // Event types in the order the callback received them. The list starts empty for each test
    // because the fixture is built anew.
    QList<int> callbackTypes;
};

TEST_F(TransformControlViewTest, InsideMovesOutsideRotates)
{
    view->setAngle(0);
    const QPointF centre = view->absoluteCenter();
    // The exact start matters: the middle of the 400 × 300 view is (200, 150), and the distances
    // below are chosen so that the pointer stays inside the view.
    ASSERT_TRUE(centre == QPointF(200, 150));

    // The grab point is 20 right of and 10 above the centre. The last drag is at (50, -10), so the
    // frame must move by (50 - 20, -10 - 10) = (30, -20). Adding up both drags' offsets from the
    // press would give (50, -30).
    press(centre + QPointF(20, 10));
    EXPECT_TRUE(view->dragging());
    EXPECT_FALSE(view->rotating());
    EXPECT_EQ(view->dragPointType(), 0u);
    drag(centre + QPointF(40, 0));
    drag(centre + QPointF(50, -10)); // absolute from the press, not step by step
    release(centre + QPointF(50, -10));
    expectNear(view->absoluteCenter(), centre + QPointF(30, -20));
    EXPECT_DOUBLE_EQ(view->angle(), 0);
    // Press, two moves and release were sent, yet the callback has run just twice by now.
    EXPECT_EQ(callbackTypes.size(), 2);

    const QPointF moved = view->absoluteCenter();
    // The centre is now (230, 130), so this point is (380, 130): 150 from the centre against a
    // half width of 80, and still left of the view's edge at 400.
    press(moved + QPointF(150, 0)); // outside the 160-point-wide frame, inside the view
    EXPECT_TRUE(view->rotating());
    drag(moved + QPointF(0, 150));
    expectNear(view->absoluteCenter(), moved);
    // The pointer went from straight right of the centre to straight above it. With y up, that is
    // a positive angle.
    EXPECT_NEAR(view->angle(), kPi / 2, 1e-9) << "a quarter turn counter-clockwise";
    release(moved + QPointF(0, 150));
    EXPECT_FALSE(view->dragging());

    // Outside the view nothing starts.
    press(QPointF(-30, 50));
    EXPECT_FALSE(view->dragging());
}

// Tells an axis-aligned hit square from a turned one by two probes round the same handle, each of
// which the two shapes would answer differently.
TEST_F(TransformControlViewTest, HandlesAreHitAxisAlignedWhenTurned)
{
    view->setAngle(kPi / 4);
    const QPointF corner = handle(3);
    // (5, 5) off the centre is inside the axis-aligned square of side 12, outside a turned one.
    press(corner + QPointF(5, 5));
    EXPECT_EQ(view->dragPointType(), 3u);
    // Ends the first grab, so that the next press is judged afresh and does not fall into a
    // running drag.
    release(corner);
    // One point past the half side of 6, so a miss. A square turned by 45° would reach 6√2 ≈ 8.49
    // along this axis and would take the press.
    press(corner + QPointF(7, 0));
    EXPECT_NE(view->dragPointType(), 3u);
}

// The frame is 160 × 60, a ratio of about 2.67, while the locked ratio is 2. The two differ on
// purpose: the corner has to follow the diagonal of the set ratio and not that of the frame as it
// stands.
TEST_F(TransformControlViewTest, LockedCornerMovesAlongTheRatioDiagonal)
{
    view->setAngle(0);
    view->setSize({ 0.4, 0.2 }); // 160 × 60 points
    view->setLocked(true);
    view->setAspectRatio(2);
    const QPointF start = handle(3), opposite = handle(7);
    press(start);
    ASSERT_EQ(view->dragPointType(), 3u);
    drag(start + QPointF(40, 0));
    // Projected on (2, 1) / √5: 80 / √5 along it.
    expectNear(view->absoluteBottomLeft(), opposite, 1e-9);
    // The projected length 80 / √5 times the unit vector (2, 1) / √5 gives (160 / 5, 80 / 5) =
    // (32, 16).
    expectNear(handle(3), start + QPointF(32, 16), 1e-9);

    // Turned by 30°, the way follows the turned diagonal.
    release(start);
    // The lock and the ratio stay set from above; only the angle changes, and both handles are
    // read again because they turned with the frame.
    view->setAngle(kPi / 6);
    const QPointF turnedStart = handle(3), turnedOpposite = handle(7);
    press(turnedStart);
    drag(turnedStart + QPointF(40, 0));
    // The same ratio direction in the view's axes: (2, 1) turned by 30° counter-clockwise is about
    // (1.23, 1.87), then scaled to unit length.
    const QPointF diagonal = QTransform().rotateRadians(kPi / 6).map(QPointF(2, 1)) / std::sqrt(5.0);
    const QPointF moved = handle(3) - turnedStart;
    // The cross product of two vectors is zero when they are parallel, whatever their lengths, so
    // this checks the direction of the move.
    EXPECT_NEAR(moved.x() * diagonal.y() - moved.y() * diagonal.x(), 0, 1e-9) << "parallel to the diagonal";
    expectNear(handle(7), turnedOpposite, 1e-9);
}

// Without the lock the dragged corner takes both components of the pointer's move. The opposite
// corner and the angle must hold, so size and centre have to change together even though the frame
// is turned by 0.3.
TEST_F(TransformControlViewTest, UnlockedCornerFollowsThePointer)
{
    view->setAngle(0.3);
    const QPointF start = handle(5), opposite = view->absoluteTopLeft();
    press(start);
    ASSERT_EQ(view->dragPointType(), 5u);
    drag(start + QPointF(25, -13));
    expectNear(view->absoluteBottomRight(), start + QPointF(25, -13), 1e-9);
    expectNear(view->absoluteTopLeft(), opposite, 1e-9);
    EXPECT_DOUBLE_EQ(view->angle(), 0.3);
}

// A drag across the opposite side leaves a negative width instead of swapping the sides. The test
// follows that sign into the handle remapping and then into the painted picture.
TEST_F(TransformControlViewTest, RightHandlePastTheLeftMirrorsAndRemapsShapes)
{
    view->setAngle(0);
    view->setLineWidth(2);
    const QPointF right = handle(4);
    press(right);
    ASSERT_EQ(view->dragPointType(), 4u);
    drag(right - QPointF(260, 0)); // 100 points past the left side
    release(right - QPointF(260, 0));
    // The right side starts at x = 280 and ends at 20, while the left side stays at 120. The
    // signed width is 20 - 120 = -100, kept as the fraction -0.25 of the view's 400.
    ASSERT_LT(view->size().width(), 0);
    EXPECT_NEAR(view->size().width() * 400, -100, 1e-9);

    // The remap table for exactly one negative side; none for two.
    const QSizeF negativeWidth(-1, 1), negativeHeight(1, -1), both(-1, -1);
    // Index 0 is filler, so that a type indexes its entry directly. Types run round the frame from
    // the top left, so a negative width swaps 1 with 3, 8 with 4 and 7 with 5, and leaves the
    // middles 2 and 6 alone.
    const quint64 widthMap[9] = { 0, 3, 2, 1, 8, 7, 6, 5, 4 };
    // The same for top and bottom: 1 swaps with 7, 2 with 6 and 3 with 5, while the side middles 4
    // and 8 stay.
    const quint64 heightMap[9] = { 0, 7, 6, 5, 4, 3, 2, 1, 8 };
    for (quint64 type = 1; type <= 8; ++type) {
        EXPECT_EQ(QXTransformControlView::drawnControlPointType(type, negativeWidth), widthMap[type]) << type;
        EXPECT_EQ(QXTransformControlView::drawnControlPointType(type, negativeHeight), heightMap[type]) << type;
        EXPECT_EQ(QXTransformControlView::drawnControlPointType(type, both), type) << type;
    }

    // Painted: at the frame's left top corner a bracket whose arms point right and down, nothing
    // beyond the corner outwards.
    QImage picture(view->QWidget::size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it needs a known dark ground before the white handles
    // are painted and measured.
    picture.fill(Qt::black);
    view->render(&picture);
    // The frame is mirrored, so its own top left corner lies at the right, x = 120. Normalizing
    // orders the edges and gives a left of 20, the corner as it is seen.
    const QRectF frame = QRectF(view->absoluteTopLeft(), view->absoluteBottomRight()).normalized();
    const QPointF topLeft(frame.left(), frame.bottom()); // y-up: the top is the larger y
    const auto lit = [&](const QPointF& yUp) { return qGray(picture.pixel(widgetPoint(yUp))) > 128; };
    // The four probes lie 2 points outside the frame's edge lines. Two follow the arms inwards
    // from the corner by 10, the other two go 12 the opposite way, where an unmapped bracket would
    // show.
    EXPECT_TRUE(lit(topLeft + QPointF(10, 2))) << "arm along the top";
    EXPECT_TRUE(lit(topLeft + QPointF(-2, -10))) << "arm down the side";
    EXPECT_FALSE(lit(topLeft + QPointF(-12, 2))) << "nothing outside the corner";
    EXPECT_FALSE(lit(topLeft + QPointF(-2, 12)));
}

// The pointer ends where it was pressed, so its direction alone would give 0 again. Getting 2π
// requires summing the turns between successive moves, including the one where the direction jumps
// from π to -π.
TEST_F(TransformControlViewTest, FullCircleAccumulatesTwoPi)
{
    view->setAngle(0);
    const QPointF centre = view->absoluteCenter();
    const double radius = 120;
    press(centre + QPointF(radius, 0));
    ASSERT_TRUE(view->rotating());
    for (int step = 1; step <= 72; ++step) {
        // Steps of 5° keep every single turn far below half a circle, so its sign is never in
        // doubt.
        const double a = 2 * kPi * step / 72;
        drag(centre + radius * QPointF(std::cos(a), std::sin(a)));
    }
    EXPECT_NEAR(view->angle(), 2 * kPi, 1e-9) << "unwrapped";
}

TEST_F(TransformControlViewTest, PointerAtTheCentreGivesNoNaN)
{
    view->setAngle(0.5);
    const QPointF centre = view->absoluteCenter();
    press(centre + QPointF(0, 120));
    ASSERT_TRUE(view->rotating());
    // At the centre the pointer has no direction, and 1e-5 beside it the direction is 0°, exactly
    // half a turn from the final 180°. Leaving these steps out, the turn runs from 90° at the
    // press to 180°, which adds π / 2.
    for (const QPointF& at : { centre, centre + QPointF(1e-5, 0), centre, centre + QPointF(-120, 0) })
        drag(at);
    EXPECT_TRUE(std::isfinite(view->angle()));
    EXPECT_NEAR(view->angle(), 0.5 + kPi / 2, 1e-9) << "the steps at the centre are skipped";
    // The corners are computed from the angle, so a NaN there would spread to the frame's
    // geometry.
    for (const QPointF& corner : { view->absoluteTopLeft(), view->absoluteBottomLeft(), view->absoluteBottomRight() })
        EXPECT_TRUE(std::isfinite(corner.x()) && std::isfinite(corner.y()));
}

TEST_F(TransformControlViewTest, FitsToPointsIncludingAMirror)
{
    // Handles 1, 7, 5 of a frame from x 100…300 mirrored: 1 and 7 on the right.
    view->adjustParametersForPoints({ { 1, { 300, 200 } }, { 7, { 300, 100 } }, { 5, { 100, 100 } } });
    // The signed width runs from handle 7 to handle 5: 100 - 300 = -200. The height runs from 7 up
    // to 1: 200 - 100 = 100.
    EXPECT_NEAR(view->size().width(), -200.0 / 400, 1e-9);
    EXPECT_NEAR(view->size().height(), 100.0 / 300, 1e-9);
    // The remainder folds whole turns away, so 0 and 2π both pass.
    EXPECT_NEAR(std::remainder(view->angle(), 2 * kPi), 0, 1e-9);
    expectNear(view->absoluteCenter(), { 200, 150 }, 1e-9);
    expectNear(view->absoluteTopLeft(), { 300, 200 }, 1e-6);

    // A turned upright frame.
    const QTransform turn = QTransform().rotateRadians(0.4);
    // Three corners of a 100 × 80 frame, turned by 0.4 about its own middle and then moved to
    // (200, 150).
    view->adjustParametersForPoints({ { 1, turn.map(QPointF(-50, 40)) + QPointF(200, 150) },
                                      { 7, turn.map(QPointF(-50, -40)) + QPointF(200, 150) },
                                      { 5, turn.map(QPointF(50, -40)) + QPointF(200, 150) } });
    EXPECT_NEAR(view->angle(), 0.4, 1e-9);
    EXPECT_NEAR(view->size().width() * 400, 100, 1e-9);

    // A shear is no scale plus rotation: nothing changes.
    const QSizeF before = view->size();
    // The sides from handle 7 are (200, 0) and (20, 100). Their dot product is 4000 and not 0, so
    // they are not perpendicular and no turned rectangle fits.
    view->adjustParametersForPoints({ { 1, { 120, 200 } }, { 7, { 100, 100 } }, { 5, { 300, 100 } } });
    EXPECT_EQ(view->size(), before);
    EXPECT_NEAR(view->angle(), 0.4, 1e-9);
}

TEST_F(TransformControlViewTest, SmartMagnifyReachesTheCallbackOnly)
{
    const QPointF centre = view->center();
    const QSizeF size = view->size();
    const double angle = view->angle();
    QNativeGestureEvent gesture(Qt::SmartZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(200, 150),
                                QPointF(200, 150), view->mapToGlobal(QPointF(200, 150)), 0, QPointF());
    QApplication::sendEvent(view, &gesture);
    // Comparing the whole list proves a single call as well as its type. The exact comparisons
    // below hold because the gesture must leave the geometry unwritten.
    ASSERT_EQ(callbackTypes, QList<int>({ QXTransformControlViewProtocol::kSmartMagnifyEventType }));
    EXPECT_EQ(view->center(), centre);
    EXPECT_EQ(view->size(), size);
    EXPECT_EQ(view->angle(), angle);
}

TEST_F(TransformControlViewTest, HoverHighlightsHandlesAndPicksTheCursor)
{
    view->setAngle(0);
    // The pointer's moves reach the cursor choice through the view's own events.
    send(QEvent::MouseMove, handle(6) + QPointF(2, -3), Qt::NoButton);
    // (2, -3) lies within the handle's half side of 6. Qt hands a move without a held button to a
    // widget only when its mouse tracking is on, so this relies on that too.
    EXPECT_EQ(view->highlightedControlPoint(), 6u);
    EXPECT_TRUE(view->cursorRectsDisabled());
    // Called directly with a y-up view point, past the event path; the highlight must clear once
    // the pointer is off the handle.
    view->adjustCursor(view->absoluteCenter() + QPointF(10, 10));
    EXPECT_EQ(view->highlightedControlPoint(), 0u);
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor) << "inside the frame";
    press(view->absoluteCenter() + QPointF(10, 10));
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor) << "moving";
    release(view->absoluteCenter());
    view->adjustCursor(QPointF(-5, -5));
    EXPECT_FALSE(view->cursorRectsDisabled()) << "outside the view the cursor is the canvas's again";
}

TEST_F(TransformControlViewTest, OutlineCrawlsOnlyWhileShown)
{
    // Unlike update(), repaint() paints before it returns, so the phase read next belongs to a
    // finished painting that has already asked for the following one.
    view->repaint();
    const double phase = view->dashPhase();
    EXPECT_TRUE(view->isRedrawScheduled());
    // Three intervals leave room for a late timer; the phase only has to have grown, not to have
    // reached a set value.
    QTest::qWait(3 * QXTransformControlView::kRedrawIntervalMs);
    EXPECT_GT(view->dashPhase(), phase);
    view->hide();
    EXPECT_FALSE(view->isRedrawScheduled());
    const double hidden = view->dashPhase();
    // The same wait as above, so an outline that still crawled while hidden would have time to
    // show it.
    QTest::qWait(3 * QXTransformControlView::kRedrawIntervalMs);
    EXPECT_EQ(view->dashPhase(), hidden);
}

// The bar's flips and quarter turn as point maps on a 300 × 200 layer placed by T.
TEST(TransformFlipTable, CornersAfterFlipsAndTurnAndBackAgain)
{
    const QSizeF size(300, 200);
    // The corners start at (40, 20) and (490, 320), so a horizontal flip sends (0, 0) to (490,
    // 20): the map mirrors inside the placed box and not about the canvas.
    const QTransform t = QTransform(1.5, 0, 0, 1.5, 40, 20); // placed at 1.5× from (40, 20)
    const QList<QPointF> corners { { 0, 0 }, { 300, 0 }, { 300, 200 }, { 0, 200 } };
    struct Case {
        const char* name;
        QTransform (*make)(const QTransform&, const QSizeF&);
        QList<QPointF> expected; // where the corners above land
    } cases[] = {
        { "flip horizontal", &QXTransformModeViewController::flippedHorizontally,
          { { 490, 20 }, { 40, 20 }, { 40, 320 }, { 490, 320 } } },
        { "flip vertical", &QXTransformModeViewController::flippedVertically,
          { { 40, 320 }, { 490, 320 }, { 490, 20 }, { 40, 20 } } },
        // Centre (265, 170); (x, y) ↦ (265 − (y − 170), 170 + (x − 265)).
        { "turn left", &QXTransformModeViewController::rotatedLeft,
          { { 415, -55 }, { 415, 395 }, { 115, 395 }, { 115, -55 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTransform once = c.make(t, size);
        for (int i = 0; i < 4; ++i)
            expectNear(once.map(corners[i]), c.expected[i], 1e-9);
        // A second flip undoes the first. A quarter turn needs four: one made above, one here and
        // two more below.
        QTransform again = c.make(once, size);
        if (c.make == &QXTransformModeViewController::rotatedLeft)
            again = c.make(c.make(again, size), size); // four quarter turns
        for (const QPointF& corner : corners)
            expectNear(again.map(corner), t.map(corner), 1e-9);
    }
}

} // namespace
