/*
 * Drives the shared progress calls on a real, shown window with the application's sheet installed
 * as their presenter, and follows them through the start and end notifications of that window.
 * Operations nest: the first begin brings up the sheet, later ones only raise a count, and the
 * sheet goes when the last one ends. An animated last end is announced after the fade, so those
 * tests run the event loop before they count it, while an end without animation is checked
 * straight after the call.
 */
#include "AppShellTestSupport.h"

#include "Classes/Application/Progress/QXProgressSheet.h"
#include "Classes/Application/QXAppShellRegistration.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXZevWindowController.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationObserver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPropertyAnimation>
#include <QTest>

namespace {

// Counts the key presses that reach `window` or a widget inside it.
class KeyCounter : public QObject {
public:
    KeyCounter(QWidget* window, int& count)
        : m_window(window)
        , m_count(count)
    { }

protected:
    // Installed on the application, this sees the events of every object in its thread. One press
    // can be counted several times as it passes from a widget to its parents, so the tests ask
    // only whether the count is zero.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::KeyPress && widget && (widget == m_window || m_window->isAncestorOf(widget)))
            ++m_count;
        // Lets the event go on to its receiver, so that counting does not change where keys end
        // up.
        return false;
    }

private:
    QWidget* m_window;
    int& m_count;
};

class ProgressSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As the application does before it makes any window: its locator stands on the core's.
        QXAppShellRegistration::registerApplicationServices();
        QXProgressSheet::install();
        auto* controller = new QXZevWindowController;
        window.reset(controller->window());
        window->setGeometry(100, 100, 1300, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Both observers are bound to this window, so notifications about another one are not
        // counted.
        ends = QXNotificationObserver(QXProgress::QXProgressEndProgressForWindow, window.get(),
            [this](const QXNotification&) { ++endCount; });
        starts = QXNotificationObserver(QXProgress::QXProgressStartProgressForWindow, window.get(),
            [this](const QXNotification&) { ++startCount; });
    }
    void TearDown() override
    {
        // The observers go before the window they watch, and the presenter, which the whole
        // process shares, is taken out last.
        ends.reset();
        starts.reset();
        window.reset();
        QXProgress::setPresenter({});
    }

    std::unique_ptr<QXWindow> window;
    QXNotificationObserver ends, starts;
    int endCount = 0, startCount = 0;
};

TEST_F(ProgressSheetTest, EndWithoutBeginPostsTheEndAtOnce)
{
    // An end with nothing running must not upset the count or bring up a sheet, yet whoever waits
    // for the end still gets it.
    QXProgress::endProgressForWindow(window.get(), true);
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(QXProgressSheet::sheetForWindow(window.get()), nullptr);
}

TEST_F(ProgressSheetTest, ASheetHangsModalFromMidHeightAndASecondBeginShowsNothingNew)
{
    QXProgress::beginProgressForWindow(window.get(), QStringLiteral("Exporting..."), true);
    QWidget* sheet = QXProgressSheet::sheetForWindow(window.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(startCount, 1);
    const int sheetTopInWindow = window->mapFromGlobal(sheet->pos()).y();
    // The sheet's top lies in the middle of the area below the top bar. With a window 800 high and
    // a bar of 50, say, that is (800 + 50) / 2 = 425, the same as 50 + 750 / 2. Two pixels are
    // allowed for rounding.
    EXPECT_NEAR(sheetTopInWindow, (window->height() + window->topbarContainer()->height()) / 2, 2);

    QXProgress::beginProgressForWindow(window.get(), QStringLiteral("Again"), true);
    EXPECT_EQ(QXProgressSheet::sheetForWindow(window.get()), sheet);
    EXPECT_EQ(startCount, 1);
    EXPECT_EQ(QXProgress::activeOperationCount(window.get()), 2);
    // Counts the sheets among all top-level widgets, since sheetForWindow gives back one and would
    // not reveal a second.
    int sheets = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        sheets += top->objectName() == QStringLiteral("QXProgressSheet") && top->isVisible();
    EXPECT_EQ(sheets, 1);

    // Takes the count from 2 to 1. This end is announced at once although the sheet stays up for
    // the other operation.
    QXProgress::endProgressForWindow(window.get(), true);
    EXPECT_EQ(endCount, 1) << "the first end only counts down";
    EXPECT_TRUE(sheet->isVisible());
    // Becomes null when the sheet is deleted, which shows that the sheet is destroyed after its
    // fade and not just hidden.
    QPointer<QWidget> fading = sheet;
    QXProgress::endProgressForWindow(window.get(), true);
    EXPECT_EQ(endCount, 1) << "the last end waits for the fade";
    EXPECT_TRUE(testsupport::waitUntil([&] { return endCount == 2; }, 3000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return fading.isNull(); }, 3000));
}

TEST_F(ProgressSheetTest, EndWithoutAnimationPostsAtOnceAndAClosedWindowStillEnds)
{
    QXProgress::beginProgressForWindow(window.get(), QStringLiteral("Saving"), false);
    QXProgress::endProgressForWindow(window.get(), false);
    EXPECT_EQ(endCount, 1);

    QXProgress::beginProgressForWindow(window.get(), QStringLiteral("Saving"), true);
    QXProgress::endProgressForWindow(window.get(), true);
    // The end still owed must be announced although its window is gone: the unanimated end above
    // made one, and this makes two.
    window.reset(); // the window goes while its sheet fades
    EXPECT_TRUE(testsupport::waitUntil([&] { return endCount == 2; }, 3000));
}


// Once the work ends the sheet fades out, but the user may already type: the key goes to the
// window the system has focused, and that window takes it.
TEST_F(ProgressSheetTest, AKeyTypedWhileTheSheetFadesReachesTheWindow)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    int keysInWindow = 0;
    KeyCounter counter(window.get(), keysInWindow);
    qApp->installEventFilter(&counter);

    // The filter is already in place, so a key that slips past the sheet would be counted.
    QXProgress::beginProgressForWindow(window.get(), QStringLiteral("Merging..."), true);
    QPointer<QWidget> sheet = QXProgressSheet::sheetForWindow(window.get());
    ASSERT_TRUE(sheet);
    // Sent to whichever window has the focus, as the system would do it, and not straight to the
    // one under test.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A);
    EXPECT_EQ(keysInWindow, 0) << "the window takes no keys while the work runs";

    QXProgress::endProgressForWindow(window.get(), true);
    ASSERT_EQ(endCount, 0) << "the sheet fades";
    ASSERT_TRUE(sheet && sheet->isVisible());
    // Held halfway, so a slow machine cannot end the fade before the key comes.
    auto* fade = sheet->findChild<QPropertyAnimation*>();
    ASSERT_TRUE(fade);
    fade->pause();
    // The focus has to return while the fade is held; only then does the next key show that the
    // window takes input before the sheet is gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 3000));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_B);
    EXPECT_GT(keysInWindow, 0);
    EXPECT_TRUE(sheet && sheet->isVisible()) << "the fade goes on";
    qApp->removeEventFilter(&counter);
    // A paused fade never finishes, so it must run on before the end can be announced and the
    // sheet deleted.
    fade->resume();
    EXPECT_TRUE(testsupport::waitUntil([&] { return endCount == 1 && sheet.isNull(); }, 3000));
}

} // namespace
