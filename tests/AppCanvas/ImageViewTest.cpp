// The image view on the offscreen platform: coordinates, zoom, scroll and magnify, the layer
// tree's visibility rules, orientation, the second view, and rendered pixels.
#include "CanvasTestSupport.h"

#include "Classes/Canvas/ImageView/QXImageView.h"
#include "Classes/Service/Services/QXModes.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Plays the controller. The view asks it for the brush radius and the mode, so a test steers both
// by changing a field; the last reported region is recorded.
struct RecordingDelegate : QXImageViewDelegate {
    double radius = 0;
    quint64 appMode = QXModeHand;
    int regionUpdates = 0;
    QRectF lastRegion;
    void imageViewDidUpdateRegion(QXImageView&, const QRectF& region, double) override
    {
        ++regionUpdates;
        lastRegion = region;
    }
    double brushRadiusForDrawingInImageView(QXImageView&) override { return radius; }
    quint64 imageViewCurrentMode(QXImageView&) override { return appMode; }
};

// A view of `viewSize` points in a window, showing an image of `imageSize` pixels fitted.
struct Canvas {
    QWidget window;
    QXImageView* view;
    RecordingDelegate delegate;

    // The default view leaves 800 × 600 points inside margins of 40 on every side, so a 4000 ×
    // 3000 image is fitted at exactly 0.2 and a 1000 × 800 one at min(0.8, 0.75) = 0.75.
    explicit Canvas(QSizeF imageSize, QSize viewSize = { 880, 680 }, bool useFloatLayer = false)
    {
        view = new QXImageView(useFloatLayer, &window);
        view->setDelegate(&delegate);
        view->setGeometry(QRect(QPoint(0, 0), viewSize));
        window.resize(viewSize);
        window.show();
        view->configureForImage(canvastest::solid(int(imageSize.width()), int(imageSize.height()), Qt::gray),
                                imageSize, nullptr, std::nullopt, true, false);
    }
    // Sets the image scale exactly (device pixels per image pixel), anchored in the centre.
    void setScale(double scale) const
    {
        // scale() takes a factor on the current scale, so 1 from a fitted 0.2 is passed as 5. It
        // also clamps, so a target outside the view's limits is not reached.
        view->scale(scale / view->imageScale(), false, true);
    }
};

QWheelEvent wheel(QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPointF at = { 440, 340 })
{
    return QWheelEvent(at, at, pixels, angle, Qt::NoButton, modifiers, phase, false);
}

// The viewport is the widget that receives input. sendEvent delivers before it returns, so the
// event may live on the stack and the result can be checked at once.
void send(QXImageView& view, QEvent& event)
{
    QApplication::sendEvent(view.viewport(), &event);
}

} // namespace

TEST(ImageViewCoordinates, RotatedCropMapsTheCroppedCornerAroundTheCropCentre)
{
    Canvas canvas({ 400, 300 });
    QXTCropDescription crop;
    // Its centre is (300, 350), the point the rotation turns about. The canvas shows a 400 × 300
    // image, the size of this crop.
    crop.setCropRect({ 100, 200, 400, 300 });
    crop.setImageSize({ 1000, 1000 });
    // The crop's corner lies at (−200, −150) from the centre. A quarter turn takes (x, y) to (−y,
    // x), here (150, −200), and so the corner to (450, 150).
    for (const auto& [angle, expected] : { std::pair { 0.0, QPointF(100, 200) },
                                           std::pair { std::numbers::pi / 2, QPointF(450, 150) } }) {
        crop.setRotation(angle);
        canvas.view->setCropDescription(crop);
        const QPointF viewPoint = canvas.view->transformPointFromCroppedImageCoordinateSystem({ 0, 0 });
        const QPointF image = canvas.view->transformPointToImageCoordinateSystem(viewPoint);
        EXPECT_NEAR(image.x(), expected.x(), 1e-6) << angle;
        EXPECT_NEAR(image.y(), expected.y(), 1e-6) << angle;
        // And back, for a point off the corner too.
        for (const QPointF& p : { QPointF(123, 456), QPointF(300, 350) }) {
            const QPointF there = canvas.view->transformPointToImageCoordinateSystem(
                canvas.view->transformPointFromImageCoordinateSystem(p));
            EXPECT_NEAR(there.x(), p.x(), 1e-6);
            EXPECT_NEAR(there.y(), p.y(), 1e-6);
        }
    }
}

TEST(ImageViewCoordinates, IdentityCropRelativeCentreAndRoundTrips)
{
    Canvas canvas({ 4000, 3000 });
    canvas.view->setCropDescription(QXTCropDescription::descriptionForImageSize({ 4000, 3000 }));
    // The image starts 40 points in and is shown at 0.2, so 2000 lands at 40 + 400 = 440 and 1500
    // at 40 + 300 = 340.
    const QPointF centre = canvas.view->transformPointFromImageCoordinateSystem({ 2000, 1500 });
    EXPECT_NEAR(centre.x(), 440, 1e-9);
    EXPECT_NEAR(centre.y(), 340, 1e-9);
    const QPointF relative = canvas.view->relativePointForViewPoint(centre);
    EXPECT_NEAR(relative.x(), 0.5, 1e-12);
    EXPECT_NEAR(relative.y(), 0.5, 1e-12);
    // The last point lies outside the image, in the 40-point margin (y is 12.25), so the round
    // trip also shows that the mappings do not clamp.
    for (const QPointF& v : { QPointF(100, 90), QPointF(700, 600), QPointF(440.5, 12.25) }) {
        const QPointF image = canvas.view->transformPointToImageCoordinateSystem(v);
        EXPECT_EQ(image, canvas.view->transformPointToCroppedImageCoordinateSystem(v)); // identity crop
        const QPointF back = canvas.view->transformPointFromImageCoordinateSystem(image);
        EXPECT_NEAR(back.x(), v.x(), 1e-9);
        EXPECT_NEAR(back.y(), v.y(), 1e-9);
        const QPointF r = canvas.view->relativePointForViewPoint(v);
        EXPECT_NEAR(r.x() * 4000, image.x(), 1e-6);
        EXPECT_NEAR(r.y() * 3000, image.y(), 1e-6);
    }
    // The view point of a widget position flips once.
    EXPECT_EQ(canvas.view->viewPointFromWidget({ 10, 0 }), QPointF(10, 680));
}

TEST(ImageViewCoordinates, ActionRectangleReachesFortyPointsBeyondAFittedEdge)
{
    Canvas canvas({ 4000, 3000 }); // fits at 0.2 with exactly 40 points on every side
    canvas.delegate.radius = 10;
    canvas.view->setMode(QXImageViewModeDraw);
    const QRectF o = canvas.view->croppedImageLayer().overlayerFrame();
    ASSERT_EQ(o, QRectF(40, 40, 800, 600));
    const QRectF action = canvas.view->currentActionRect();
    // The left edge moves out by the brush radius, 40 − 10 = 30, while the right and bottom edges
    // move 40 points, to 880 and 680, which are the borders of the view.
    EXPECT_DOUBLE_EQ(action.left(), o.left() - 10);
    EXPECT_DOUBLE_EQ(action.right(), o.right() + 40);
    EXPECT_DOUBLE_EQ(action.bottom(), o.bottom() + 40);
    canvas.view->setMode(QXImageViewModeNormal);
    EXPECT_EQ(canvas.view->currentActionRect(), o);

    // Covering the whole view: the bounds, extended by the radius to the left only.
    canvas.setScale(1);
    canvas.view->setMode(QXImageViewModeDraw);
    const QRectF covering = canvas.view->currentActionRect();
    EXPECT_EQ(covering, QRectF(-10, 0, 890, 680));
}

TEST(ImageViewCoordinates, PipetteRegionIsCentredOnTheCroppedPixelAndEmptyOutside)
{
    Canvas canvas({ 400, 300 });
    const QPointF at = canvas.view->transformPointFromCroppedImageCoordinateSystem({ 50.3, 20.9 });
    // The point falls in pixel (50, 20), since fractions are dropped. An 11 × 11 region has 5
    // pixels on either side of it, so it starts at (45, 15).
    EXPECT_EQ(canvas.view->roiForViewPoint(at, { 11, 11 }), QRectF(45, 15, 11, 11));
    // The same point as a mouse location: first flipped to the widget's downward y, then mapped to
    // the screen. It must give the same region.
    const QPointF screen = canvas.view->viewport()->mapToGlobal(canvas.view->widgetPointFromView(at));
    EXPECT_EQ(canvas.view->getRoiForPreviewCenteredAtMouseLocation(screen, { 11, 11 }), QRectF(45, 15, 11, 11));
    // View point (5, 5) is in the margin around the fitted image, so there is no pixel to centre
    // on and the result is empty, not clamped to the edge.
    EXPECT_EQ(canvas.view->roiForViewPoint({ 5, 5 }, { 11, 11 }), QRectF());
    EXPECT_TRUE(canvas.view->lensImageForPoint({ 5, 5 }, { 22, 22 }).isNull());
    EXPECT_EQ(canvas.view->lensImageForPoint(at, { 22, 22 }).size(), QSize(22, 22));
}

TEST(ImageViewZoom, StepsAcrossTheirBoundaries)
{
    struct Case {
        double start;
        double afterIn;
        double afterOut;
    };
    Canvas canvas({ 1000, 800 }); // fit 0.75: the nine predefined steps
    // 0.995 counts as the step 1, so zooming in goes to 2 and not to 1. 29.995 counts as the top
    // step and stays where it is, without a jump to 30; at 0.25 zooming out does nothing.
    for (const Case& c : { Case { 1.0, 2, 0.5 }, Case { 0.995, 2, 0.5 }, Case { 24, 30, 12 },
                           Case { 29.995, 29.995, 24 }, Case { 30, 30, 24 }, Case { 0.25, 0.5, 0.25 } }) {
        canvas.setScale(c.start);
        ASSERT_NEAR(canvas.view->imageScale(), c.start, 1e-12);
        canvas.view->zoomIn();
        EXPECT_NEAR(canvas.view->imageScale(), c.afterIn, 1e-9) << "in from " << c.start;
        canvas.setScale(c.start);
        canvas.view->zoomOut();
        EXPECT_NEAR(canvas.view->imageScale(), c.afterOut, 1e-9) << "out from " << c.start;
    }
    EXPECT_FALSE(canvas.view->isFit());
    canvas.setScale(30);
    EXPECT_FALSE(canvas.view->isZoomInAvailable());
    canvas.setScale(0.25);
    EXPECT_FALSE(canvas.view->isZoomOutAvailable());
    EXPECT_TRUE(canvas.view->isZoomInAvailable());
}

// A fitted scale under 0.25 is added as the lowest step, so zooming out can get back to the whole
// image. One that is higher, such as 0.4, is not added and the steps stay as predefined.
TEST(ImageViewZoom, FitScaleBelowTheFirstStepJoinsTheSteps)
{
    Canvas small({ 8000, 6000 }); // fit 0.1
    EXPECT_NEAR(small.view->imageScale(), 0.1, 1e-12);
    EXPECT_TRUE(small.view->isFit());
    EXPECT_NEAR(small.view->minScale(), 0.1, 1e-12);
    small.setScale(0.25);
    small.view->zoomOut();
    EXPECT_NEAR(small.view->imageScale(), 0.1, 1e-12);
    small.view->zoomOut();
    EXPECT_NEAR(small.view->imageScale(), 0.1, 1e-12);

    Canvas middling({ 2000, 1500 }); // fit 0.4
    EXPECT_EQ(middling.view->availableScales(), middling.view->predefinedScales());
    EXPECT_EQ(middling.view->minScale(), 0.25);
}

TEST(ImageViewZoom, FactorsAreClampedToTheLimits)
{
    Canvas canvas({ 1000, 800 });
    // From 0.75 the factor asks for 750 and gets the upper limit of 30; the next asks for about
    // 0.00003 and gets the lower limit, 0.25.
    canvas.view->scale(1000, false, true);
    EXPECT_EQ(canvas.view->imageScale(), 30);
    canvas.view->scale(1e-6, false, true);
    EXPECT_EQ(canvas.view->imageScale(), 0.25);
    canvas.view->zoomToPercentage(200);
    EXPECT_NEAR(canvas.view->imageScale(), 2, 1e-12);
    canvas.view->actualSizeShouldBeInCenter(true);
    EXPECT_NEAR(canvas.view->imageScale(), 1, 1e-12);
}

TEST(ImageViewZoom, WheelTrackpadAndMagnifyEvents)
{
    Canvas canvas({ 1000, 800 });
    struct Case {
        QPoint angle;
        QPoint pixels;
        Qt::ScrollPhase phase;
        Qt::KeyboardModifiers modifiers;
        double factor; // 1: no zoom
    };
    // The rows share one canvas and run in order: the ScrollEnd rows close the gesture opened by a
    // ScrollBegin above them.
    for (const Case& c : {
             Case { { 0, 120 }, {}, Qt::NoScrollPhase, Qt::NoModifier, 1.2 },   // wheel up
             Case { { 0, -120 }, {}, Qt::NoScrollPhase, Qt::NoModifier, 0.8 },  // wheel down
             Case { { 120, 0 }, {}, Qt::NoScrollPhase, Qt::NoModifier, 1.2 },   // sideways wheel
             Case { {}, { 0, 30 }, Qt::ScrollBegin, Qt::AltModifier, 1.1 },     // Alt-trackpad zooms
             Case { {}, { 0, 30 }, Qt::ScrollMomentum, Qt::AltModifier, 1.0 },  // not its momentum
             Case { {}, { 0, 30 }, Qt::ScrollEnd, Qt::NoModifier, 1.0 },
             Case { {}, { 0, 30 }, Qt::ScrollBegin, Qt::NoModifier, 1.0 },      // a plain swipe pans
             Case { {}, { 0, 30 }, Qt::ScrollEnd, Qt::NoModifier, 1.0 },
             Case { { 0, 120 }, {}, Qt::NoScrollPhase, Qt::ControlModifier, 1.2 }, // Ctrl: magnify
         }) {
        canvas.setScale(1);
        auto event = wheel(c.angle, c.pixels, c.phase, c.modifiers);
        send(*canvas.view, event);
        EXPECT_NEAR(canvas.view->imageScale(), c.factor, 1e-6)
            << c.angle.y() << "/" << c.pixels.y() << " phase " << c.phase;
    }
    canvas.setScale(1);
    canvas.view->magnifyWithEvent(0.01, Qt::NoModifier);
    canvas.view->magnifyWithEvent(-0.005, Qt::NoModifier);
    EXPECT_EQ(canvas.view->imageScale(), 1);
    canvas.view->magnifyWithEvent(0.5, Qt::ShiftModifier);
    EXPECT_EQ(canvas.view->imageScale(), 1);
    // A pinch value is added to 1 to make the factor, so 0.5 gives 1.5. It leaves the moving state
    // set until touchesEnded clears it.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, { 440, 340 },
                              { 440, 340 }, { 440, 340 }, 0.5, {}, 0);
    send(*canvas.view, pinch);
    EXPECT_NEAR(canvas.view->imageScale(), 1.5, 1e-6);
    EXPECT_EQ(canvas.view->movingState(), 2);
    canvas.view->touchesEnded();
    EXPECT_EQ(canvas.view->movingState(), 0);
}

TEST(ImageViewZoom, RulesAndNavigationGateTheEvents)
{
    Canvas canvas({ 1000, 800 });
    canvas.setScale(1);
    // The shipped rules disable zoom while cropping.
    canvas.delegate.appMode = QXModeCrop;
    // The view asks the delegate for the mode when an event comes, so changing the field is enough
    // to close and open this gate.
    auto up = wheel({ 0, 120 });
    send(*canvas.view, up);
    canvas.view->magnifyWithEvent(0.5, Qt::NoModifier);
    EXPECT_EQ(canvas.view->imageScale(), 1);
    canvas.delegate.appMode = QXModeHand;
    // The mode allows zoom again by now, so navigation alone holds this event back.
    canvas.view->setNavigationEnabled(false);
    send(*canvas.view, up);
    EXPECT_EQ(canvas.view->imageScale(), 1);
    canvas.view->setNavigationEnabled(true);
    send(*canvas.view, up);
    EXPECT_NEAR(canvas.view->imageScale(), 1.2, 1e-6);
}

TEST(ImageViewZoom, WheelZoomKeepsThePointAndTrackpadPansWithinLimits)
{
    Canvas canvas({ 4000, 3000 });
    canvas.setScale(1);
    // A point away from the centre: at the centre, a zoom anchored there would pass the check as
    // well.
    const QPointF widget(200, 150);
    const QPointF before = canvas.view->transformPointToCroppedImageCoordinateSystem(canvas.view->viewPointFromWidget(widget));
    auto up = wheel({ 0, 120 }, {}, Qt::NoScrollPhase, Qt::NoModifier, widget);
    send(*canvas.view, up);
    const QPointF after = canvas.view->transformPointToCroppedImageCoordinateSystem(canvas.view->viewPointFromWidget(widget));
    EXPECT_NEAR(after.x(), before.x(), 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1e-6);

    canvas.setScale(1);
    const QPointF start = canvas.view->croppedImageLayer().position();
    auto begin = wheel({}, { 25, 0 }, Qt::ScrollBegin);
    send(*canvas.view, begin);
    auto update = wheel({}, { 25, -10 }, Qt::ScrollUpdate);
    send(*canvas.view, update);
    const QPointF moved = canvas.view->croppedImageLayer().position();
    // Both events count, the begin as well as the update: 25 + 25 = 50 across.
    EXPECT_NEAR(moved.x() - start.x(), 50, 1e-6);
    EXPECT_NEAR(moved.y() - start.y(), 10, 1e-6); // y up: content follows the fingers
    // Asks for 80,000 points in all, far more than the image's width of 4000 pixels, so the pan
    // must hit its limit. The left edge may come in as far as the 40-point margin and no further.
    for (int i = 0; i < 200; ++i) {
        auto far = wheel({}, { 400, 0 }, Qt::ScrollUpdate);
        send(*canvas.view, far);
    }
    EXPECT_DOUBLE_EQ(canvas.view->croppedImageLayer().frame().left(), 40);
}

// A touchpad whose scrolls carry no phases, as X11 reports them: a scroll pans, Alt zooms, and
// Ctrl magnifies; a mouse's wheel still zooms.
TEST(ImageViewZoom, APhaselessTouchpadScrollPansAndZoomsOnlyWithAModifier)
{
    Canvas canvas({ 4000, 3000 });
    // With no scroll phase to go by, the device's type is what tells a touchpad from a mouse, so
    // the event has to carry this device.
    const QPointingDevice touchpad(QStringLiteral("touchpad"), 7, QInputDevice::DeviceType::TouchPad,
        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 2, 3);
    const auto scroll = [&](QPoint angle, QPoint pixels, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(440, 340), QPointF(440, 340), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
            false, Qt::MouseEventNotSynthesized, &touchpad);
        send(*canvas.view, event);
    };
    const struct {
        QPoint angle, pixels;
        Qt::KeyboardModifiers modifiers;
        bool zooms, pans;
    } cases[] = {
        { { 0, 40 }, {}, Qt::NoModifier, false, true },       // angle only, as X11 gives it
        { {}, { 12, -8 }, Qt::NoModifier, false, true },      // with points
        { { 0, 40 }, {}, Qt::AltModifier, true, false },
        { { 0, 120 }, {}, Qt::ControlModifier, true, false },
    };
    for (const auto& c : cases) {
        canvas.setScale(1);
        const QPointF start = canvas.view->croppedImageLayer().position();
        scroll(c.angle, c.pixels, c.modifiers);
        EXPECT_EQ(canvas.view->imageScale() != 1, c.zooms) << c.angle.y() << "/" << c.pixels.y() << " " << int(c.modifiers);
        EXPECT_EQ(canvas.view->croppedImageLayer().position() != start, c.pans) << c.angle.y() << "/" << c.pixels.y();
    }
    // The same kind of event as the touchpad's first row, angle without phase or modifier, but
    // from the default device, and so it zooms.
    canvas.setScale(1);
    auto mouse = wheel({ 0, 120 });
    send(*canvas.view, mouse);
    EXPECT_NEAR(canvas.view->imageScale(), 1.2, 1e-6) << "a mouse's wheel zooms";
}

TEST(ImageViewZoom, SmartZoomTogglesFitAndActualSize)
{
    Canvas canvas({ 4000, 3000 });
    EXPECT_TRUE(canvas.view->isFit());
    // From the fitted 0.2 it goes to 1, and from there back to the fit. The final frame is
    // compared exactly, so the image has to be centred again and not just the right size.
    canvas.view->smartZoom();
    EXPECT_NEAR(canvas.view->imageScale(), 1, 1e-12);
    EXPECT_FALSE(canvas.view->isFit());
    canvas.view->smartZoom();
    EXPECT_TRUE(canvas.view->isFit());
    EXPECT_NEAR(canvas.view->imageScale(), 0.2, 1e-12);
    EXPECT_EQ(canvas.view->croppedImageLayer().frame(), QRectF(40, 40, 800, 600));
}
