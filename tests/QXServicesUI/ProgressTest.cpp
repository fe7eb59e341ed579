/*
 * Checks the per-window progress overlay and the thin progress line. Begin and end calls are
 * counted for a window: the first begin shows the overlay and posts a start notification, and the
 * overlay stays until as many ends have come. The tests read the overlay's state, the
 * notifications and the clicks that get through to a button beneath it. Calls from another thread
 * are queued for the main thread, so those tests must run the event loop before looking.
 */
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXNotificationObserver.h"

#include "TestSupport.h"

#include <QPushButton>
#include <QTest>

#include <thread>

#include <gtest/gtest.h>

namespace {

// A window with one button that counts its clicks. The widget is declared before the button, whose
// initialiser needs it as parent. The click handler holds this, so an object must stay where it
// was built.
struct Window {
    QWidget widget;
    QPushButton* button = new QPushButton("Apply", &widget);
    int clicks = 0;
    explicit Window(int x)
    {
        widget.setGeometry(x, 80, 320, 240);
        button->setGeometry(20, 20, 100, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        widget.show();
    }
    void click()
    {
        // Sent to the native window at the button's place, so that whatever covers the button gets
        // the click. Sending it straight to the button would pass the overlay by.
        QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    }
};

struct ProgressTest : ::testing::Test {
    int starts = 0;
    std::vector<const void*> ends;
    // A null sender here means notifications for any window are heard.
    QXNotificationObserver startObserver { QXProgress::QXProgressStartProgressForWindow, nullptr,
        [this](const QXNotification&) { ++starts; } };
    QXNotificationObserver endObserver { QXProgress::QXProgressEndProgressForWindow, nullptr,
        [this](const QXNotification& n) { ends.push_back(n.sender); } };
};

TEST_F(ProgressTest, ActiveAtOnceOnTheMainThreadAndCountedPerWindow)
{
    Window window(40);
    QXProgress::beginProgressForWindow(&window.widget, "Saving...");
    EXPECT_TRUE(QXProgress::isProgressActive(&window.widget)); // no waiting for a queued pass
    EXPECT_EQ(starts, 1);
    QXProgress::beginProgressForWindow(&window.widget); // a second, overlapping operation
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(QXProgress::activeOperationCount(&window.widget), 2);

    QXProgress::endProgressForWindow(&window.widget); // the first one ends; the second still runs
    EXPECT_TRUE(QXProgress::isProgressActive(&window.widget));
    // Each end posts a notification even while another operation runs, so one start can be
    // followed by several ends.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], &window.widget);

    QXProgress::endProgressForWindow(&window.widget);
    EXPECT_FALSE(QXProgress::isProgressActive(&window.widget));
    EXPECT_EQ(ends.size(), 2u);

    QXProgress::endProgressForWindow(&window.widget); // no overlay: the notification still comes
    EXPECT_EQ(ends.size(), 3u);
    // A null window is accepted too, and its notification carries a null sender.
    QXProgress::endProgressForWindow(nullptr);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[3], nullptr);
}

TEST_F(ProgressTest, BlocksTheMouseOnItsOwnWindowOnly)
{
    // The first window spans x 40 to 359 and the second starts at 420, so they do not overlap.
    Window covered(40), free(420);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&covered.widget));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&free.widget));
    QXProgress::beginProgressForWindow(&covered.widget);
    QXProgress::beginProgressForWindow(&covered.widget);
    testsupport::spinEventLoop(10);
    covered.click();
    free.click();
    EXPECT_EQ(covered.clicks, 0);
    EXPECT_EQ(free.clicks, 1);
    QXProgress::endProgressForWindow(&covered.widget);
    covered.click(); // one long operation still runs
    EXPECT_EQ(covered.clicks, 0);
    QXProgress::endProgressForWindow(&covered.widget);
    testsupport::spinEventLoop(10);
    covered.click();
    EXPECT_EQ(covered.clicks, 1);
}

TEST_F(ProgressTest, RequestsFromOtherThreadsRunInOrderOnTheMainThread)
{
    Window window(40);
    std::thread worker([&] {
        QXProgress::beginProgressForWindow(&window.widget, "Export...");
        QXProgress::setTitle("Denoise...", &window.widget);
    });
    // The main thread waits here without running its event loop, so both requests must be queued
    // and return. A begin that waited for the main thread would hang the test.
    worker.join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QXProgress::isProgressActive(&window.widget); }));
    auto* panel = QXProgress::progressWindowForWindow(&window.widget);
    ASSERT_NE(panel, nullptr);
    // The title was sent after the begin; seeing it proves the requests kept their order.
    EXPECT_EQ(panel->titleTextField()->text(), "Denoise...");
    EXPECT_FALSE(panel->percentTextField()->isVisible());
    EXPECT_EQ(panel->geometry(), window.widget.rect()); // covers the whole window
    std::thread ender([&] { QXProgress::endProgressForWindow(&window.widget); });
    ender.join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QXProgress::isProgressActive(&window.widget); }));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(ProgressTest, TheDefaultTitleAndItsReplacement)
{
    Window window(40);
    QXProgress::beginProgressForWindow(&window.widget);
    auto* panel = QXProgress::progressWindowForWindow(&window.widget);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->titleTextField()->text(), "Loading...");
    QXProgress::setTitle("Merging...", &window.widget);
    // The panel fetched before the change shows the new title, so setTitle alters it in place.
    EXPECT_EQ(panel->titleTextField()->text(), "Merging...");
    QXProgress::endProgressForWindow(&window.widget);
}

TEST(QXLineProgressView, DrawsClampedProgressAndRestartsTheFlareLater)
{
    QXLineProgressView line;
    line.resize(200, 3);
    struct Case {
        double progress, filled;
    };
    for (const Case& c :
        { Case { -0.5, 0 }, Case { 1.7, 200 }, Case { std::nan(""), 0 }, Case { 0.25, 50 } }) {
        line.setProgress(c.progress);
        EXPECT_DOUBLE_EQ(line.filledWidth(), c.filled) << c.progress;
    }
    // A change restarts the flare only after its delay; a forced start is at once.
    EXPECT_TRUE(line.isFlareStartPending());
    EXPECT_FALSE(line.isFlareRunning());
    line.forceHangAnimation();
    EXPECT_TRUE(line.isFlareRunning());
    EXPECT_FALSE(line.isFlareStartPending());

    QXLineProgressView continual;
    continual.resize(200, 3);
    continual.setContinual(true);
    continual.setProgress(0.3);
    // In continual mode the line stays full: the 0.3 just set is not kept.
    EXPECT_DOUBLE_EQ(continual.progress(), 1.0);
}

} // namespace
