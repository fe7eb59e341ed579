// This build's own variants in the tools: every pointer monitor watches this application's
// events only and hands each one on, the sun marker's cursor changes only where its window is
// in front, and cancelling denoise says so while it ends.
#include "tests/AppTools/DenoiseTestSupport.h"
#include "tests/common/PaintedRegion.h"

#include "Classes/Canvas/ImageView/Cursors/QXArrowCursorView.h"
#include "Classes/Tools/Gradient/QXGraduatedNDControlView.h"
#include "Classes/Tools/Pipette/QXPipetLensController.h"
#include "Classes/Tools/SunRays/QXSunLightRaysControlView.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/UI/QXEventMonitor.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTest>

#include <functional>

namespace {

// Counts the pointer moves that reach it.
class MoveCounter : public QWidget {
public:
    using QWidget::QWidget;
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        ++moves;
        event->accept();
    }
};

using testsupport::PaintedRegion;

// A 300 × 200 window all covered by a sun marker over an image of its size, the sun at the
// centre.
struct SunWindow {
    QWidget window;
    QXSunLightRaysControlView* sun = new QXSunLightRaysControlView(&window);

    SunWindow()
    {
        window.setGeometry(100, 100, 300, 200);
        sun->setGeometry(0, 0, 300, 200);
        sun->setImageBounds(QRectF(0, 0, 300, 200));
        sun->setRelativeOrigin(QPointF(0.5, 0.5));
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
};

void movePointer(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

TEST(StandaloneMonitors, EachControlWatchesOnlyOurOwnMovesAndPassesThemOn)
{
    QWidget window;
    window.resize(300, 200);
    auto* target = new MoveCounter(&window);
    target->setMouseTracking(true);
    target->setGeometry(0, 0, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Each maker answers how to take its control away again.
    const struct {
        const char* name;
        std::function<std::function<void()>(QWidget*)> make;
    } cases[] = {
        { "graduated ND control", [](QWidget* parent) {
             auto* control = new QXGraduatedNDControlView(parent);
             return std::function<void()>([control] { delete control; });
         } },
        { "sun-rays control", [](QWidget* parent) {
             auto* control = new QXSunLightRaysControlView(parent);
             return std::function<void()>([control] { delete control; });
         } },
        { "pipette lens", [](QWidget*) {
             auto lens = std::make_shared<QXPipetLensController>();
             return std::function<void()>([lens]() mutable { lens.reset(); });
         } },
        { "arrow cursor view", [](QWidget* parent) {
             auto* view = new QXArrowCursorView(parent);
             return std::function<void()>([view] { delete view; });
         } },
    };
    for (const auto& c : cases) {
        const int before = QXEventMonitor::shared().monitorCount();
        std::function<void()> takeAway = c.make(&window);
        EXPECT_GT(QXEventMonitor::shared().monitorCount(), before) << c.name;
        const int moves = target->moves;
        movePointer(target, QPoint(150, 100));
        EXPECT_EQ(target->moves, moves + 1) << c.name << ": the move still reaches its widget";
        takeAway();
        EXPECT_EQ(QXEventMonitor::shared().monitorCount(), before) << c.name;
    }
}

TEST(StandaloneMonitors, TheSunMarkerSetsItsCursorOnlyWhereItsWindowIsInFront)
{
    SunWindow shown;
    ASSERT_TRUE(shown.exposed());
    QXSunLightRaysControlView* sun = shown.sun;

    // Our moves over the marker: the hand, then the arrow beside it.
    sun->updateStateForEvent(QPointF(150, 100));
    EXPECT_EQ(sun->state(), 1);
    EXPECT_EQ(sun->cursor().shape(), Qt::OpenHandCursor);
    sun->updateStateForEvent(QPointF(20, 20));
    EXPECT_EQ(sun->state(), 0);
    EXPECT_EQ(sun->cursor().shape(), Qt::ArrowCursor);

    // A place where no window of ours is in front leaves the cursor alone.
    sun->setCursor(Qt::CrossCursor);
    sun->updateStateForEvent(QPointF(-40, -40));
    EXPECT_EQ(sun->cursor().shape(), Qt::CrossCursor);
}

// The marker covers the canvas, so whatever of it is repainted repaints the picture below: a
// move repaints the marker's old and new places only, a change of the image's place all of it.
TEST(StandaloneMonitors, TheSunMarkerRepaintsOnlyWhereItWasAndIs)
{
    SunWindow shown;
    ASSERT_TRUE(shown.exposed());
    QXSunLightRaysControlView* sun = shown.sun;
    PaintedRegion painted;
    sun->installEventFilter(&painted);
    testsupport::spinEventLoop(50);

    painted.region = {};
    sun->setRelativeOrigin(QPointF(0.2, 0.3)); // y-up: widget point (60, 140)
    ASSERT_TRUE(testsupport::waitUntil([&] { return !painted.region.isEmpty(); }));
    EXPECT_TRUE(painted.region.contains(QPoint(150, 100))) << "where the marker was";
    EXPECT_TRUE(painted.region.contains(QPoint(60, 140))) << "where it is now";
    EXPECT_FALSE(painted.region.contains(QPoint(250, 30))) << "not the rest of the view";
    EXPECT_LT(painted.region.boundingRect().width() * painted.region.boundingRect().height(), 300 * 200 / 4);

    painted.region = {};
    sun->setImageBounds(QRectF(0, 0, 150, 100));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !painted.region.isEmpty(); }));
    EXPECT_TRUE(painted.region.contains(QPoint(250, 30))) << "the image moved: the whole view";
    sun->removeEventFilter(&painted);
}

TEST(StandaloneMonitors, TheLensKeepsItsLaidOutInsetsAndCastsNoShadow)
{
    QXPipetLensController lens;
    ASSERT_TRUE(lens.window() && lens.lensViewController());
    EXPECT_TRUE(lens.window()->windowFlags() & Qt::NoDropShadowWindowHint);
    QXPipetLensViewController* view = lens.lensViewController();
    view->layout()->activate();
    EXPECT_EQ(view->imageView()->geometry().top(), 4) << "the layout's own inset, not moved up";
    EXPECT_EQ(view->imageView()->size(), QSize(QXPipetLensViewController::kImageSide, QXPipetLensViewController::kImageSide));
}

using denoisetest::DenoiseToolsTest;

TEST_F(DenoiseToolsTest, CancellingShowsTerminatingWhileTheModeWindsDown)
{
    const auto document = openNoisy(3200, 200, 150);
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    QXDenoiseModeViewController* bar = enterDenoise(document);
    ASSERT_TRUE(bar);
    QWidget* window = qobject_cast<QWidget*>(state.currentWindow.data());
    ASSERT_TRUE(window);

    // Compare goes off inside the cancel: by then the window must already say what goes on.
    QString title;
    bool workingThen = false;
    int compareOff = 0;
    QPixmap shot;
    QXNotificationObserver compare(QXAppStateService::kQXTopbarCompareNotification, &state, [&](const QXNotification& n) {
        if (n.userInfo.value(QStringLiteral("flag")).toBool())
            return;
        ++compareOff;
        if (QXProgressWindow* panel = QXProgress::progressWindowForWindow(window))
            title = panel->progressTitle();
        workingThen = bool(state.workingProcessor());
        shot = window->grab();
    });
    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    ASSERT_TRUE(mainviewtest::waitForMode(state, QXModeHand, 15000));
    EXPECT_EQ(compareOff, 1);
    EXPECT_EQ(title, QStringLiteral("Terminating Denoise process..."));
    EXPECT_TRUE(workingThen);
    EXPECT_TRUE(shot.save(mainviewtest::screenshotPath(QStringLiteral("tools-denoise-terminating.png"))));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(window); }, 5000));
    EXPECT_EQ(QXProgress::activeOperationCount(window), 0);
    EXPECT_FALSE(state.workingProcessor());
}
