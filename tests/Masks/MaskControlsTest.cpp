/*
 * Drives the gradient and radial controls as real widgets over a canvas label, with synthetic
 * mouse events and posted notifications, and looks at what reaches their callbacks and the screen.
 * The controls come from the injector, so registerMaskClasses has to run before one is made. For a
 * first drawing a test sets waitForBeginning, calls reset and installs a callback that ends the
 * waiting when a report arrives. Widget points run y down, while the reports use y up and
 * fractions of the control's size.
 */
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Masks/Gradient/QXGradientControlView.h"
#include "Classes/Masks/Gradient/QXRadialGradientControlView.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "tests/Masks/MaskTestSupport.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/PaintedRegion.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

using namespace maskstest;

namespace {

// One record for both callbacks: the gradient leaves inner, outer and aspect at 0, and the radial
// leaves height at 0. The callbacks fill it by position, so the order of the fields matters.
struct Report {
    bool lowRes = false;
    double tilt = 0, height = 0, inner = 0, outer = 0, aspect = 0;
    QPointF origin;
    bool inverted = false;
};

// Presses, sends `steps` evenly spaced moves and releases; the last move lands exactly on `to`.
// From (100, 300) to (100, 200) in 4 steps, y goes 275, 250, 225, 200.
void drag(QWidget* view, QPoint from, QPoint to, int steps = 4)
{
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        const QPointF p = QPointF(from) + (QPointF(to - from) * i) / steps;
        // A move has no button of its own; the held left button goes into the argument after it,
        // which marks the move as part of a drag. sendEvent delivers it before returning, so no
        // event loop has to run.
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

// A dark-to-light test picture with a few shapes, as the canvas would show it.
QImage testPicture(QSize size)
{
    // A new QImage holds arbitrary pixels, so the gradient has to cover all of it before the
    // ellipse is drawn on top.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(40, 70, 120));
    sky.setColorAt(1, QColor(200, 170, 120));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(60, 90, 50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.3, size.height() * 0.9), size.width() * 0.5, size.height() * 0.3);
    return image;
}

using testsupport::PaintedRegion;

QString screenshotPath(const QString& name) { return testsupport::screenshotFolder() + QLatin1Char('/') + name; }

} // namespace

TEST(MaskControls, ADragOnTheGradientControlReportsItsGeometryY_Up)
{
    qxmasks::registerMaskClasses();
    QLabel canvas;
    canvas.setPixmap(QPixmap::fromImage(testPicture(QSize(400, 400))));
    canvas.resize(400, 400);
    auto control = QXInjectorService::shared().makeInstanceByProtocol<QXGradientControlProtocol>();
    ASSERT_TRUE(control) << "the canvas makes the control through the locator";
    QWidget* view = control->view();
    view->setParent(&canvas);
    view->setGeometry(0, 0, 400, 400);
    canvas.show();
    control->setWaitForBeginning(true);
    control->reset();
    std::vector<Report> reports;
    control->setCallback([&](quint64, bool lowRes, double tilt, double height, double x, double y) {
        // The receiver ends the waiting, at the first report and so while the drag is still going
        // on.
        control->setWaitForBeginning(false);
        reports.push_back({ lowRes, tilt, height, 0, 0, 0, QPointF(x, y) });
    });

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(reports.empty()) << "a click without a drag reports nothing";

    // (100, 100) → (100, 200) in the design's y-up points is (100, 300) → (100, 200) on screen.
    drag(view, QPoint(100, 300), QPoint(100, 200));
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(reports.front().lowRes) << "low resolution while dragging";
    const Report last = reports.back();
    EXPECT_FALSE(last.lowRes) << "one full-quality report at the release";
    // The checks on the first and last report see only the two ends; the count shows that no
    // report in between was at full quality.
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return !r.lowRes; }), 1);
    // The drag's middle is (100, 150) in y-up points and half its length is 50, each divided by
    // 400.
    EXPECT_DOUBLE_EQ(last.origin.x(), 0.25);
    EXPECT_DOUBLE_EQ(last.origin.y(), 0.375);
    EXPECT_DOUBLE_EQ(last.height, 0.125);
    EXPECT_DOUBLE_EQ(last.tilt, std::numbers::pi);

    // A key step widens it by points of the control's height and reports at full quality.
    reports.clear();
    QXNotificationCenter::defaultCenter().post(QXUIReaction::kQXChangeGradientSize, nullptr, {});
    EXPECT_TRUE(reports.empty()) << "without a step nothing happens";
    QXNotificationCenter::defaultCenter().post(QXUIReaction::kQXChangeGradientSize, nullptr, { { QStringLiteral("step"), 40.0 } });
    ASSERT_EQ(reports.size(), 1u);
    // 0.125 from the drag plus 40 / 400.
    EXPECT_DOUBLE_EQ(reports.back().height, 0.225);
    EXPECT_FALSE(reports.back().lowRes);

    canvas.grab().save(screenshotPath(QStringLiteral("masks-gradient-control.png")));
}

TEST(MaskControls, TheRadialControlDrawsAnEllipseAndReportsItsInversion)
{
    qxmasks::registerMaskClasses();
    QLabel canvas;
    canvas.setPixmap(QPixmap::fromImage(testPicture(QSize(400, 300))));
    canvas.resize(400, 300);
    auto control = QXInjectorService::shared().makeInstanceByProtocol<QXRadialGradientControlProtocol>();
    ASSERT_TRUE(control);
    // The protocol hands out the view as a more general type, and the test needs setInverted,
    // state and updateStateForEvent of the concrete class.
    auto* view = dynamic_cast<QXRadialGradientControlView*>(control->view());
    ASSERT_NE(view, nullptr);
    view->setParent(&canvas);
    view->setGeometry(0, 0, 400, 300);
    canvas.show();
    control->setWaitForBeginning(true);
    control->reset();
    std::vector<Report> reports;
    control->setCallback([&](bool inverted, quint64, bool lowRes, double tilt, double inner, double outer, double aspect,
                             double x, double y) {
        control->setWaitForBeginning(false);
        reports.push_back({ lowRes, tilt, 0, inner, outer, aspect, QPointF(x, y), inverted });
    });

    view->setInverted(true);
    EXPECT_TRUE(reports.empty()) << "waiting for the first drawing: stored, not reported";
    // Put back to false, so the drag below starts uninverted and the same-value check after it has
    // a known value to repeat.
    view->setInverted(false);

    // The canvas's waiting control answers the hover with state 13; then a drag sizes the circle.
    view->updateStateForEvent(QPointF(200, 150));
    EXPECT_EQ(view->state(), QXRadialGradientControlGeometry::Waiting);
    drag(view, QPoint(200, 150), QPoint(260, 150), 6);
    ASSERT_FALSE(reports.empty());
    const Report last = reports.back();
    EXPECT_FALSE(last.lowRes);
    EXPECT_NEAR(last.origin.x(), 0.5, 1e-9);
    EXPECT_NEAR(last.origin.y(), 0.5, 1e-9);
    // The 60 points dragged become the inner size, and twice that the outer one. Both are
    // fractions of the height of 300, so they are reported as 0.2 and 0.4, whatever the width.
    EXPECT_NEAR(last.inner * 300, 60, 1e-6);
    EXPECT_NEAR(last.outer * 300, 120, 1e-6);

    reports.clear();
    view->setInverted(false);
    EXPECT_TRUE(reports.empty()) << "the same value sends nothing";
    // Once something is drawn, a changed inversion is reported straight away, once and at full
    // quality, with no mouse involved.
    view->setInverted(true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports.back().inverted);
    EXPECT_FALSE(reports.back().lowRes);

    // Widen it a little so the picture shows both ellipses with their points.
    QXNotificationCenter::defaultCenter().post(QXUIReaction::kQXChangeRadialGradientHeight, nullptr, { { QStringLiteral("step"), -20.0 } });
    canvas.grab().save(screenshotPath(QStringLiteral("masks-radial-control.png")));
}

// The radial control covers the canvas, so what it repaints repaints the picture below: a drag
// step repaints every pixel its drawing changed, and not the rest of the view.
TEST(MaskControls, ARadialDragStepRepaintsWhereTheControlsDrawingChangedOnly)
{
    qxmasks::registerMaskClasses();
    QLabel canvas;
    canvas.setPixmap(QPixmap::fromImage(testPicture(QSize(400, 300))));
    canvas.resize(400, 300);
    auto control = QXInjectorService::shared().makeInstanceByProtocol<QXRadialGradientControlProtocol>();
    ASSERT_TRUE(control);
    auto* view = dynamic_cast<QXRadialGradientControlView*>(control->view());
    ASSERT_NE(view, nullptr);
    // Declared after the canvas and the control, so it runs before either is destroyed, also when
    // an ASSERT returns early. Without a parent the view is no longer a child that the canvas
    // deletes.
    const auto release = qScopeGuard([&] { view->setParent(nullptr); });
    view->setParent(&canvas);
    view->setGeometry(0, 0, 400, 300);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    control->setWaitForBeginning(true);
    control->reset();
    control->setCallback([&](bool, quint64, bool, double, double, double, double, double, double) {
        control->setWaitForBeginning(false);
    });
    drag(view, QPoint(200, 150), QPoint(240, 150), 4);
    ASSERT_FALSE(view->waitForBeginning());
    // Renders the control by itself onto a transparent image, so two of these differ only where
    // its own drawing does and the picture below plays no part.
    const auto drawing = [&] {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view->render(&image);
        return image;
    };
    PaintedRegion painted;
    view->installEventFilter(&painted);
    struct Step {
        const char* name;
        // A function and not a point: the first step shifts the ellipse, so the second has to ask
        // for the outer right point when its turn comes.
        std::function<QPoint()> press;
        QPoint by;
    };
    const auto outerRight = [&] {
        // This geometry() is the control's own, with the ellipse's points, and not QWidget's
        // rectangle. The point is transformed and then turned into widget coordinates, where the
        // mouse events need it.
        const auto& g = view->geometry();
        return view->widgetPoint(g.transform(g.outerRightControlPoint())).toPoint();
    };
    // Moved by its centre; resized from its outer right point.
    const Step steps[] = { { "moved", [] { return QPoint(200, 150); }, { 30, 20 } }, { "resized", outerRight, { -20, 0 } } };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.name);
        // Both points are settled before the press, because the outer right point travels with the
        // drag.
        const struct {
            QPoint press, to;
        } step { c.press(), c.press() + c.by };
        const QImage before = drawing();
        // The pointer's hover over the point picks what the press takes hold of.
        view->updateStateForEvent(QPointF(step.press));
        QTest::mousePress(view, Qt::LeftButton, {}, step.press);
        // Lets the repaints asked for by the hover and the press happen first; the region is then
        // emptied, so it holds only what comes after them.
        testsupport::spinEventLoop(50);
        painted.region = {};
        QMouseEvent move(QEvent::MouseMove, QPointF(step.to), view->mapToGlobal(QPointF(step.to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        // Repaints come later from the event loop and not inside sendEvent, so this waits for the
        // first one and then a little longer for others that follow it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !painted.region.isEmpty(); }));
        testsupport::spinEventLoop(50);
        // Taken before drawing it again: a render paints the whole view.
        const QRegion repainted = painted.region;
        const QImage after = drawing();
        int changed = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ++changed;
                    EXPECT_TRUE(repainted.contains(QPoint(x, y))) << x << ", " << y;
                }
        // Without this a step that moved nothing would pass, as the loop above would have had no
        // pixel to check.
        EXPECT_GT(changed, 0) << "the step changed the drawing";
        // (3, 3) is in a corner, away from the ellipse; an update of the whole view would include
        // it.
        EXPECT_FALSE(repainted.contains(QPoint(3, 3))) << "not the rest of the view";
        QTest::mouseRelease(view, Qt::LeftButton, {}, step.to);
        testsupport::spinEventLoop(50);
    }
    view->removeEventFilter(&painted);
}

// The gradient and the radial control draw their lines while the pointer is over them and hide
// them once it moves anywhere outside, as the application's pointer moves report it.
TEST(MaskControls, TheLinesHideWhileThePointerIsOutsideTheControl)
{
    qxmasks::registerMaskClasses();
    const auto gradient = QXInjectorService::shared().makeInstanceByProtocol<QXGradientControlProtocol>();
    const auto radial = QXInjectorService::shared().makeInstanceByProtocol<QXRadialGradientControlProtocol>();
    ASSERT_TRUE(gradient && radial);
    const struct {
        const char* name;
        QWidget* view;
        // Called only once the view has its parent and size, which the gradient's first drag
        // relies on.
        std::function<void()> begin;
    } cases[] = {
        { "gradient", gradient->view(),
          [&] {
              // Its band is drawn by a first drag.
              gradient->setWaitForBeginning(true);
              gradient->reset();
              gradient->setCallback([&](quint64, bool, double, double, double, double) { gradient->setWaitForBeginning(false); });
              drag(gradient->view(), QPoint(200, 200), QPoint(200, 120));
          } },
        { "radial", radial->view(), [&] { radial->setWaitForBeginning(false); radial->reset(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // The window is larger than the canvas, which leaves room where the pointer is over the
        // window but off the control: (460, 350) lies beyond both 400 and 300.
        window.resize(500, 400);
        QLabel canvas(&window);
        canvas.setGeometry(0, 0, 400, 300);
        canvas.setPixmap(QPixmap::fromImage(testPicture(QSize(400, 300))));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Taken before the control is put on the canvas, so it is the picture without lines that
        // later grabs are compared with.
        const QImage bare = canvas.grab().toImage();
        c.view->setParent(&canvas);
        // The control belongs to its maker, not to this canvas.
        const auto release = qScopeGuard([&] { c.view->setParent(nullptr); });
        c.view->setGeometry(0, 0, 400, 300);
        c.view->show();
        c.begin();
        const auto pointerAt = [&](QPoint inWindow) {
            // Sent to the window and with no button held, so the control is not the receiver and
            // has to learn of the pointer in another way.
            QMouseEvent move(QEvent::MouseMove, QPointF(inWindow), QPointF(window.mapToGlobal(inWindow)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &move);
            QCoreApplication::processEvents();
        };
        // The lines count as drawn when the canvas differs from the bare picture by more than 60
        // at its largest difference.
        const auto drawsLines = [&] { return testsupport::largestDifference(canvas.grab().toImage(), bare) > 60; };
        // Over the control, but clear of its centre handle.
        pointerAt(QPoint(40, 40));
        EXPECT_TRUE(drawsLines()) << "the lines show while the pointer is over the control";
        pointerAt(QPoint(460, 350));
        EXPECT_FALSE(drawsLines()) << "the lines hide once the pointer left";
        pointerAt(QPoint(40, 40));
        EXPECT_TRUE(drawsLines()) << "and come back with it";
    }
}
