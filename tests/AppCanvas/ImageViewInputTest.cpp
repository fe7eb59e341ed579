// The input half of the image view, driven by real events on the offscreen platform: the
// order of the delegate's callbacks per mode, context clicks, the space bar, pressure, and
// crop drags at each side of the frame.
#include "CanvasTestSupport.h"

#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"
#include "Classes/Canvas/ImageView/Cursors/QXCanvasCursors.h"
#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Platform/UI/QXLargeCursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Logs most of the view's callbacks by name, in order of arrival. Each "point" also adds one entry
// to both pressures and sensitive, so these two run in step. Crop changes are not logged by name:
// the last one offered is kept in lastCrop.
struct Recorder : QXImageViewDelegate {
    QStringList calls;
    std::vector<double> pressures;
    std::vector<bool> sensitive;
    std::vector<bool> rightClickInside;
    std::optional<QXTCropDescription> lastCrop;
    // The answer given to the view for each crop change; false makes the delegate refuse it.
    bool acceptCrop = true;
    void imageViewDidBeginDrawing(QXImageView&) override { calls << "begin"; }
    void imageViewDidEndDrawing(QXImageView&) override { calls << "end"; }
    void imageViewDidDrawAtRelatedPoint(QXImageView&, const QPointF&, double pressure, bool s) override
    {
        calls << "point";
        pressures.push_back(pressure);
        sensitive.push_back(s);
    }
    void imageViewDidReceiveRightClick(QXImageView&, QInputEvent*, bool inside) override
    {
        calls << "context";
        rightClickInside.push_back(inside);
    }
    void imageViewDidEventSpaceBar(QXImageView&, QInputEvent*) override { calls << "space"; }
    bool imageViewDidModifyCropDescription(QXImageView&, const QXTCropDescription& d) override
    {
        lastCrop = d;
        return acceptCrop;
    }
    void imageViewDidEventDoubleClick(QXImageView&, QInputEvent*) override { calls << "double"; }
    std::optional<bool> imageViewShouldSmartZoomOnClick(QXImageView&) override { return false; }
    double brushRadiusForDrawingInImageView(QXImageView&) override { return 10; }
};

// The using-declaration makes pressureChange callable from the tests, which can then set a force
// without a device event.
struct TestView : QXImageView {
    using QXImageView::pressureChange;
};

// A 400 × 300 image fitted into an 880 × 680 view: 2 points per pixel in crop mode (40-point
// margins), the image's frame spanning widget x 40–840 and y 40–640 there.
struct Canvas {
    QWidget window;
    TestView* view;
    Recorder delegate;
    Canvas()
    {
        view = new TestView();
        // As a child of the window, the view is deleted by Qt along with it, so the raw pointer
        // needs no delete.
        view->setParent(&window);
        view->setDelegate(&delegate);
        view->setGeometry(0, 0, 880, 680);
        window.resize(880, 680);
        window.show();
        auto image = canvastest::solid(400, 300, Qt::gray);
        // The same grey image serves as the cropped and the uncropped picture, so the view has
        // content both in crop mode and outside it.
        view->configureForImage(image, { 400, 300 }, nullptr, std::nullopt, true, false);
        view->setProcessedCroppedLowRes(image);
        view->configureForOriginalImageWithSize({ 400, 300 });
        view->setProcessedNotCroppedLowResImage(image);
    }
    QWidget* vp() const { return view->viewport(); }
};

const QPointingDevice* stylus()
{
    // Kept for the program's life: Qt's device registry must not outlive it.
    static const QPointingDevice* device = new QPointingDevice(
        QStringLiteral("test stylus"), 77, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return device;
}

// Sends one stylus event straight to the target, handled before the call returns. The buttons
// argument is the state after the event, so a release passes none, while the button that changed
// is the left one except on a move, which changes none.
void tablet(QWidget* target, QEvent::Type type, QPointF at, double pressure, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, stylus(), at, target->mapToGlobal(at), pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                       buttons);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(ImageViewInput, DrawModeStrokeSendsBeginPointsEndWithPressure)
{
    Canvas c;
    c.view->setMode(QXImageViewModeDraw);
    QTest::mousePress(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    QTest::mouseMove(c.vp(), QPoint(460, 350));
    QTest::mouseMove(c.vp(), QPoint(480, 360));
    QTest::mouseRelease(c.vp(), Qt::LeftButton, {}, QPoint(480, 360));
    // The press sends both begin and the first point, the two moves a point each, and the release
    // only end, which makes three points.
    EXPECT_EQ(c.delegate.calls, QStringList({ "begin", "point", "point", "point", "end" }));
    for (size_t i = 0; i < c.delegate.pressures.size(); ++i) {
        // With no force reported before, a mouse press counts as full pressure and as not pressure
        // sensitive.
        EXPECT_DOUBLE_EQ(c.delegate.pressures[i], 1.0);
        EXPECT_FALSE(c.delegate.sensitive[i]);
    }
    EXPECT_FALSE(c.view->isDragging());
}

TEST(ImageViewInput, PressOutsideTheActionRectStartsNoStroke)
{
    Canvas c;
    c.view->setMode(QXImageViewModeDraw);
    // The fitted image leaves bands beside it; the action rect reaches only 10 points past it.
    const QRectF image = c.view->frameForImageVisiblePart();
    // The frame is in the view's coordinates and mouse events use the widget's, so the height is
    // converted first.
    const int y = int(c.view->widgetPointFromView(image.center()).y());
    // The press is 30 points left of the image and the move ends 25 points away, so both stay
    // beyond the 10-point reach.
    const int x = int(image.left()) - 30;
    // Guards the set-up: without a wide enough band the press would miss the widget and the test
    // would pass for the wrong reason.
    ASSERT_GT(x, 0);
    QTest::mousePress(c.vp(), Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(c.vp(), QPoint(x + 5, y));
    QTest::mouseRelease(c.vp(), Qt::LeftButton, {}, QPoint(x + 5, y));
    // Only begin and point are ruled out. A release in draw mode can send end without a begin, as
    // the context-click test shows.
    EXPECT_FALSE(c.delegate.calls.contains("begin"));
    EXPECT_FALSE(c.delegate.calls.contains("point"));
}

TEST(ImageViewInput, TabletPressureIsPassedAndAMouseUsesTheRootOfTheLastForce)
{
    Canvas c;
    c.view->setMode(QXImageViewModeDraw);
    tablet(c.vp(), QEvent::TabletPress, { 440, 340 }, 0.7, Qt::LeftButton);
    tablet(c.vp(), QEvent::TabletMove, { 450, 340 }, 0.7, Qt::LeftButton);
    tablet(c.vp(), QEvent::TabletRelease, { 450, 340 }, 0.0, Qt::NoButton);
    // The press and the move give a point each; the release, with pressure 0, gives none.
    ASSERT_EQ(c.delegate.pressures.size(), 2u);
    EXPECT_NEAR(c.delegate.pressures[1], 0.7, 1e-6);
    EXPECT_TRUE(c.delegate.sensitive[1]);
    EXPECT_EQ(c.delegate.calls.back(), "end");

    c.delegate.pressures.clear();
    c.delegate.sensitive.clear();
    c.view->pressureChange(0.25);
    QTest::mousePress(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    QTest::mouseRelease(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    ASSERT_EQ(c.delegate.pressures.size(), 1u);
    // The root of 0.25 is 0.5. The earlier stylus pressure of 0.7 does not carry over, and the
    // stroke is still marked as not pressure sensitive.
    EXPECT_DOUBLE_EQ(c.delegate.pressures[0], 0.5);
    EXPECT_FALSE(c.delegate.sensitive[0]);
}

TEST(ImageViewInput, ContextClicksByRightButtonOrMetaAndNotInCropMode)
{
    Canvas c;
    c.view->setMode(QXImageViewModeDraw);
    QTest::mousePress(c.vp(), Qt::RightButton, {}, QPoint(440, 340));
    // At x = 5 the press is in the margin beside the image, so it is reported with inside = false.
    QTest::mousePress(c.vp(), Qt::RightButton, {}, QPoint(5, 340));
    QTest::mousePress(c.vp(), Qt::LeftButton, Qt::MetaModifier, QPoint(440, 340));
    QTest::mouseRelease(c.vp(), Qt::LeftButton, Qt::MetaModifier, QPoint(440, 340));
    // Ctrl is Command here: a Ctrl-click is an ordinary press, a stroke in draw mode.
    QTest::mousePress(c.vp(), Qt::LeftButton, Qt::ControlModifier, QPoint(440, 340));
    QTest::mouseRelease(c.vp(), Qt::LeftButton, Qt::ControlModifier, QPoint(440, 340));
    // The two right presses and the Meta press give one context each, and releasing the Meta press
    // adds an end although no stroke began. The Ctrl-click then gives the usual begin, point, end.
    EXPECT_EQ(c.delegate.calls, QStringList({ "context", "context", "context", "end", "begin", "point", "end" }));
    EXPECT_EQ(c.delegate.rightClickInside, std::vector<bool>({ true, false, true }));

    c.delegate.calls.clear();
    c.view->setMode(QXImageViewModeCrop);
    QTest::mousePress(c.vp(), Qt::RightButton, {}, QPoint(440, 340));
    EXPECT_FALSE(c.delegate.calls.contains("context"));
    QTest::mouseRelease(c.vp(), Qt::RightButton, {}, QPoint(440, 340)); // no button left down for later tests
}

TEST(ImageViewInput, SpaceBarHoldsHandNavigationAndReturnsAfterADrag)
{
    Canvas c;
    c.view->setMode(QXImageViewModeDraw);
    // Puts the pointer over the image first, because the space bar switches to hand navigation
    // only with the pointer inside.
    QTest::mouseMove(c.vp(), QPoint(440, 340));
    QTest::keyPress(c.view, Qt::Key_Space, {}, -1);
    EXPECT_EQ(c.view->mode(), QXImageViewModeMove);
    QTest::keyRelease(c.view, Qt::Key_Space);
    EXPECT_EQ(c.view->mode(), QXImageViewModeDraw);
    // The delegate hears of both the press and the release of the key.
    EXPECT_EQ(c.delegate.calls, QStringList({ "space", "space" }));

    // Released during a drag: move mode lasts until the button comes up.
    c.view->scale(4, false, true); // large enough to move
    QTest::keyPress(c.view, Qt::Key_Space);
    ASSERT_EQ(c.view->mode(), QXImageViewModeMove);
    QTest::mousePress(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    QTest::mouseMove(c.vp(), QPoint(470, 340));
    QTest::keyRelease(c.view, Qt::Key_Space);
    // Falling back to draw mode here would turn the rest of the drag into brush points, so the
    // return waits for the mouse button.
    EXPECT_EQ(c.view->mode(), QXImageViewModeMove);
    QTest::mouseRelease(c.vp(), Qt::LeftButton, {}, QPoint(470, 340));
    EXPECT_EQ(c.view->mode(), QXImageViewModeDraw);
    EXPECT_FALSE(c.delegate.calls.contains("point"));
}

TEST(ImageViewInput, SpaceWithThePointerOutsideGoesToTheBase)
{
    Canvas c;
    c.view->setMode(QXImageViewModeDraw);
    QEvent leave(QEvent::Leave);
    // Tells the view that the pointer has left; the space bar must then leave the mode as it is.
    QApplication::sendEvent(c.vp(), &leave);
    QTest::keyPress(c.view, Qt::Key_Space);
    EXPECT_EQ(c.view->mode(), QXImageViewModeDraw);
}

TEST(ImageViewInput, DoubleClickAfterTheFirstRelease)
{
    Canvas c;
    // As Qt delivers one: press, release, press, double click, release.
    QTest::mouseClick(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    QTest::mousePress(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    QTest::mouseDClick(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    // The double-click event arrives with the button still down, so nothing is reported until the
    // release.
    EXPECT_EQ(c.delegate.calls.count("double"), 0);
    QTest::mouseRelease(c.vp(), Qt::LeftButton, {}, QPoint(440, 340));
    EXPECT_EQ(c.delegate.calls.count("double"), 1);
}

TEST(ImageViewInput, CropDragAtEachSideGivesItsCodeCursorAndDescription)
{
    using namespace QXCropSide;
    // Each press lies on the frame or 5 points inside it, such as x = 45 for a left edge at 40. A
    // 20-point drag moves the side 40 points on screen, which at 2 points per pixel crops 20
    // pixels: 400 becomes 380.
    struct Case {
        const char* name;
        QPoint press;
        QPoint delta;
        quint64 side;
        Qt::CursorShape cursor;
        QRectF crop;
    };
    // The crop rectangle's y runs upward from the bottom: dragging the top side keeps y at 0 and
    // only shortens the height, while dragging the bottom side raises y to 20. The inside drag
    // changes nothing, since the frame already spans the whole image.
    const Case cases[] = {
        // The frame stays centred, so a side moves twice the pointer's way, at the fit scale 2.
        { "inside", { 440, 340 }, { 20, 0 }, kMove, Qt::ClosedHandCursor, { 0, 0, 400, 300 } },
        { "left", { 45, 340 }, { 20, 0 }, kLeft, Qt::BitmapCursor, { 20, 0, 380, 300 } },
        { "right", { 835, 340 }, { -20, 0 }, kRight, Qt::BitmapCursor, { 0, 0, 380, 300 } },
        { "top", { 440, 45 }, { 0, 20 }, kTop, Qt::BitmapCursor, { 0, 0, 400, 280 } },
        { "bottom", { 440, 635 }, { 0, -20 }, kBottom, Qt::BitmapCursor, { 0, 20, 400, 280 } },
        { "top-left", { 45, 45 }, { 20, 20 }, kLeft | kTop, Qt::BitmapCursor, { 20, 0, 380, 280 } },
        { "bottom-right", { 835, 635 }, { -20, -20 }, kRight | kBottom, Qt::BitmapCursor, { 0, 20, 380, 280 } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new canvas for each case, because the previous drag leaves its image cropped and its
        // frame moved.
        Canvas c;
        c.view->setMode(QXImageViewModeCrop);
        ASSERT_TRUE(c.view->hasCropMonitor());
        QTest::mousePress(c.vp(), Qt::LeftButton, {}, k.press);
        // The side is settled at the press, before any movement; a corner is the two side codes
        // combined.
        EXPECT_EQ(c.view->cropLayer().activeSide(), k.side);
        QTest::mouseMove(c.vp(), k.press + k.delta);
        // The size popup makes the resize cursors too large for the system: the view paints them.
        if (k.cursor == Qt::BitmapCursor)
            EXPECT_NE(QXLargeCursor::overlayForView(c.vp()), nullptr);
        else
            EXPECT_EQ(c.vp()->cursor().shape(), k.cursor);
        // Stops before the optional is read if the drag offered no crop at all.
        ASSERT_TRUE(c.delegate.lastCrop);
        // The crop offered to the delegate and the one the view then holds must agree, which shows
        // that an accepted description is applied as offered.
        EXPECT_EQ(c.delegate.lastCrop->cropRect(), k.crop);
        EXPECT_EQ(c.view->cropDescription()->cropRect(), k.crop);
        QTest::mouseRelease(c.vp(), Qt::LeftButton, {}, k.press + k.delta);
        EXPECT_FALSE(c.view->isDragging());
    }
}

TEST(ImageViewInput, CropDragOutsideTurnsAndARefusedDescriptionIsNotApplied)
{
    Canvas c;
    c.view->setMode(QXImageViewModeCrop);
    QTest::mousePress(c.vp(), Qt::LeftButton, {}, QPoint(440, 10));
    // y = 10 is 30 points above the frame's top edge at 40. That far outside, the drag turns the
    // image, and the code also carries the nearest side.
    EXPECT_EQ(c.view->cropLayer().activeSide(), QXCropSide::kRotation | QXCropSide::kTop);
    QTest::mouseMove(c.vp(), QPoint(540, 10));
    EXPECT_NE(c.view->cropDescription()->rotation(), 0);
    EXPECT_TRUE(c.view->cropLayer().isAdjustingRotation());
    QTest::mouseRelease(c.vp(), Qt::LeftButton, {}, QPoint(540, 10));
    EXPECT_FALSE(c.view->cropLayer().isAdjustingRotation());

    // A second canvas whose delegate refuses every change. The 40-point drag would crop 40 pixels
    // from the left, yet the description must stay at the full 400 × 300.
    Canvas refused;
    refused.delegate.acceptCrop = false;
    refused.view->setMode(QXImageViewModeCrop);
    QTest::mousePress(refused.vp(), Qt::LeftButton, {}, QPoint(45, 340));
    QTest::mouseMove(refused.vp(), QPoint(85, 340));
    EXPECT_EQ(refused.view->cropDescription()->cropRect(), QRectF(0, 0, 400, 300));
    QTest::mouseRelease(refused.vp(), Qt::LeftButton, {}, QPoint(85, 340));
}

// Hovering in the crop mode, the cursor follows the distance band the pointer is in: the hand
// well inside the frame, a resize arrow along it, the turning arrow of that side outside it.
TEST(ImageViewInput, CropCursorsFollowTheDistanceBands)
{
    using namespace QXCropSide;
    // Pressing no button, these cases share one canvas and run in order, so the last one checks
    // that the hand comes back after the outside cursors. The resize cursor takes an angle: 0 for
    // the left side and a quarter turn for the top.
    const struct {
        const char* name;
        QPoint at;
        QCursor cursor;
    } cases[] = {
        { "inside", { 440, 340 }, QCursor(Qt::OpenHandCursor) },
        { "left band", { 45, 340 }, qxcursors::leftRightCursor(0) },
        { "top band", { 440, 45 }, qxcursors::leftRightCursor(std::numbers::pi / 2) },
        { "outside the top", { 440, 10 }, qxcursors::rotationCursorForSide(kRotation | kTop) },
        { "outside the left", { 10, 340 }, qxcursors::rotationCursorForSide(kRotation | kLeft) },
        { "back inside", { 440, 340 }, QCursor(Qt::OpenHandCursor) },
    };
    Canvas c;
    c.view->setMode(QXImageViewModeCrop);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QTest::mouseMove(c.vp(), k.at);
        // Cursors drawn from pictures all report the same shape, so comparing shapes could not
        // tell a resize arrow from a turning one.
        EXPECT_TRUE(qxcursors::sameCursor(c.vp()->cursor(), k.cursor)) << "shape " << c.vp()->cursor().shape();
    }
}

TEST(ImageViewInput, HoverInCropModeTracksTheSideAndLeavingRemovesTheMonitor)
{
    Canvas c;
    c.view->setMode(QXImageViewModeCrop);
    QTest::mouseMove(c.vp(), QPoint(45, 340));
    // Hovering alone sets the active side, with the same codes that a press gives.
    EXPECT_EQ(c.view->cropLayer().activeSide(), QXCropSide::kLeft);
    QTest::mouseMove(c.vp(), QPoint(440, 340));
    EXPECT_EQ(c.view->cropLayer().activeSide(), QXCropSide::kMove);
    // Leaving crop mode must take the monitor away and give navigation back, otherwise crop
    // handling would go on in normal mode.
    c.view->setMode(QXImageViewModeNormal);
    EXPECT_FALSE(c.view->hasCropMonitor());
    EXPECT_TRUE(c.view->navigationEnabled());
}
