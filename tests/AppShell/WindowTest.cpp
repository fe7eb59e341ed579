/*
 * Drives real main windows through their frame, resize, cursor, sheet and key rules. Each test
 * gets its window from makeWindow() and reaches the controller through it when needed. User
 * defaults are the state that windows share: closing one writes its frame there and the next one
 * reads it, so the fixture resets them around each test. Progress is begun and ended per window
 * through static calls, so a test that begins one also ends it.
 */
#include "AppShellTestSupport.h"

#include "Classes/Application/QXAppShellRegistration.h"
#include "Classes/Application/Window/QXRectString.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXZevWindowController.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Classes/Service/Services/QXMainProtocol.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXUserDefaults.h"
#include "tests/common/TestSupport.h"
#include "tests/common/MouseSupport.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As the application does before it makes any window: its locator stands on the core's.
        QXAppShellRegistration::registerApplicationServices();
        appshelltest::resetWindowDefaults();
    }
    // Closing a window stores its frame, which would otherwise place the first window of the next
    // test.
    void TearDown() override { appshelltest::resetWindowDefaults(); }

    // A window as a document gets one: made by its controller, placed by its syncer.
    static std::unique_ptr<QXWindow, void (*)(QXWindow*)> makeWindow()
    {
        auto* controller = new QXZevWindowController;
        // The caller owns the window and deletes it directly. The controller stays reachable
        // through windowController().
        return { controller->window(), [](QXWindow* window) { delete window; } };
    }
};

TEST_F(WindowTest, RectStringsRoundTripAndRefuseOtherText)
{
    // The negative y checks that the sign survives, as a screen above the primary one gives such
    // frames.
    const QRect frame(12, -40, 1320, 816);
    EXPECT_EQ(qxrect::toString(frame), QStringLiteral("{{12, -40}, {1320, 816}}"));
    EXPECT_EQ(qxrect::fromString(qxrect::toString(frame)), frame);
    // Fractions are accepted and rounded to the nearest whole number: 1.5 becomes 2 and 300.4
    // becomes 300.
    EXPECT_EQ(qxrect::fromString(QStringLiteral("{{1.5, 2}, {300.4, 200}}")), QRect(2, 2, 300, 200));
    // The refused texts include one with a missing height, one with a negative width, one without
    // braces and one with a letter for a number.
    for (const char* bad : { "", "{{1, 2}, {3}}", "{{1, 2}, {-3, 4}}", "1 2 3 4", "{{a, 2}, {3, 4}}" })
        EXPECT_FALSE(qxrect::fromString(QString::fromLatin1(bad))) << bad;
}

TEST_F(WindowTest, FirstLaunchCentresAtOnePointTwoTimesTheMinimumSecondLaunchTakesTheClosedFrame)
{
    QRect closedFrame;
    {
        auto window = makeWindow();
        // A minimum width of 1000, for example, would give 1200.
        const QSize expected(qRound(window->minimumWidth() * 1.2), qRound(window->minimumHeight() * 1.2));
        EXPECT_EQ(window->geometry().size(), expected);
        EXPECT_EQ(window->geometry().center(), window->visibleScreenFrame().center());
        // Making the first window already sets the flag, so the second one below counts as a later
        // launch.
        EXPECT_TRUE(QXUserDefaults::standard().boolForKey(QXWindow::kQXFirstLaunchKey));
        window->show();
        window->setGeometry(100, 80, 1250, 760);
        // Read back rather than repeated from the call, so the comparison uses the frame the
        // window really has.
        closedFrame = window->geometry();
        window->close();
    }
    EXPECT_EQ(qxrect::fromString(QXUserDefaults::standard().stringForKey(QXWindow::kQXWindowSizeBeforeCloseKey)),
        closedFrame);
    // The first window is gone by now, so the frame can only come from the stored defaults.
    auto second = makeWindow();
    EXPECT_EQ(second->geometry(), closedFrame);
}

TEST_F(WindowTest, ZoomTwiceComesBackToTheFirstFrame)
{
    auto window = makeWindow();
    window->show();
    const QRect before(150, 120, 1300, 800);
    window->setGeometry(before);
    window->zoom();
    EXPECT_EQ(window->geometry(), window->visibleScreenFrame());
    EXPECT_TRUE(window->fillsVisibleScreen());
    // Zooming a window that already fills the screen goes back to the frame held before the first
    // zoom.
    window->zoom();
    EXPECT_EQ(window->geometry(), before);
}

TEST_F(WindowTest, ALiveResizeKeepsWhatTheContentShowsUntilItEnds)
{
    QXAppShellRegistration::registerApplicationServices(); // the window's main view
    auto window = makeWindow();
    window->show();
    window->setGeometry(150, 120, 1300, 800);
    // A resize from code counts as a live one too, so any started by the setup must end before the
    // counting begins.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window->inLiveResize(); }, 3000));
    QXMainProtocol* content = window->windowController()->contentViewController();
    ASSERT_TRUE(content && content->view());
    QWidget* inner = content->view()->findChild<QWidget*>();
    ASSERT_NE(inner, nullptr);
    // The content view lacks this attribute before the resize and the inner view has it. Clearing
    // it everywhere at the end would pass the first check below and fail the second, so the
    // earlier value of each view has to come back.
    inner->setAttribute(Qt::WA_StaticContents, true); // a view's own choice is given back

    int starts = 0, ends = 0;
    QXNotificationObserver start(QXWindow::kWillStartLiveResizeNotification, window.get(), [&](const QXNotification&) { ++starts; });
    QXNotificationObserver end(QXWindow::kDidEndLiveResizeNotification, window.get(), [&](const QXNotification&) { ++ends; });
    // The sizes run 1320 by 810, 1340 by 820 and 1360 by 830. The event loop does not turn in
    // between, so the resize cannot end between two steps.
    for (int step = 1; step <= 3; ++step)
        window->resize(1300 + 20 * step, 800 + 10 * step);
    EXPECT_EQ(starts, 1) << "one resize by the pointer, however many steps";
    EXPECT_TRUE(window->inLiveResize());
    EXPECT_TRUE(content->view()->testAttribute(Qt::WA_StaticContents));
    // The end arrives on a later turn of the event loop, once the resizing has stopped.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ends == 1; }, 3000));
    EXPECT_FALSE(content->view()->testAttribute(Qt::WA_StaticContents));
    EXPECT_TRUE(inner->testAttribute(Qt::WA_StaticContents));
    EXPECT_EQ(starts, 1);
}

TEST_F(WindowTest, TopBarDoubleClickFitsTheScreenUnlessControlIsHeld)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect before(200, 150, 1300, 800);
    window->setGeometry(before);
    QWidget* bar = window->topbarContainer();
    // The double click with the modifier comes first, while the frame is still the known one. The
    // two plain ones then zoom out and back.
    testsupport::doubleClick(bar, bar->rect().center(), Qt::MetaModifier);
    EXPECT_EQ(window->geometry(), before) << "Control (Meta here) keeps the frame";
    testsupport::doubleClick(bar, bar->rect().center());
    EXPECT_EQ(window->geometry(), window->visibleScreenFrame());
    testsupport::doubleClick(bar, bar->rect().center());
    EXPECT_EQ(window->geometry(), before);
}

TEST_F(WindowTest, CursorDisablingNestsAndNeverCountsBelowZero)
{
    auto window = makeWindow();
    struct Step {
        bool disable;
        bool enabledAfter;
        qint64 counterAfter;
    } steps[] = {
        { true, false, 1 }, { true, false, 2 }, { false, false, 1 }, { false, true, 0 }, { false, true, 0 },
    };
    // The counter runs 1, 2, 1, 0, 0. The cursor comes back only when each disable has been
    // matched, and the surplus enable at the end stays at 0. At -1, the next disable would only
    // reach 0 and have no effect.
    for (const Step& step : steps) {
        step.disable ? window->disableCursorRects() : window->enableCursorRects();
        EXPECT_EQ(window->areCursorRectsEnabled(), step.enabledAfter);
        EXPECT_EQ(window->disableCursorCounter(), step.counterAfter);
    }
}

TEST_F(WindowTest, SheetsHangFromMidHeightOnlyWhileAProgressIsUp)
{
    auto window = makeWindow();
    window->show();
    window->setGeometry(100, 100, 1300, 800);
    auto* controller = window->windowController();
    const QRect proposed(500, 38, 320, 100);
    EXPECT_EQ(controller->positionSheet(proposed), QRect(500, 37, 320, 174)) << "raised by 1, 74 taller";
    QXProgress::beginProgressForWindow(window.get(), QStringLiteral("Working"), false);
    const QRect placed = controller->positionSheet(proposed);
    EXPECT_EQ(placed.size(), proposed.size());
    EXPECT_EQ(placed.x(), proposed.x());
    // With a window height of 800 and a proposed y of 38, half of the remaining 762 is 381, which
    // puts the sheet at 419. Size and x stay as proposed, without the adjustment made above.
    EXPECT_EQ(placed.y(), 800 - (800 - 38) / 2);
    QXProgress::endProgressForWindow(window.get(), false);
}

TEST_F(WindowTest, KeysAreSwallowedUnderAProgressOverlay)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    int presses = 0;
    // The action is declared after the window, so it is destroyed first. A parent destroyed
    // earlier would try to delete this stack object.
    QAction action(window.get());
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    window->addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++presses; });
    // This press proves that the shortcut works at all. Without it, an unchanged count under the
    // progress would prove nothing.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(presses, 1);
    QXProgress::beginProgressForWindow(window.get(), QStringLiteral("Working"), false);
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(presses, 1);
    QXProgress::endProgressForWindow(window.get(), false);
    // The same key acts again, so the block ends with the progress, and the press swallowed
    // meanwhile is not delivered late: the count is 2, not 3.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(presses, 2);
}

} // namespace
