/*
 * Sends synthetic clicks and keys at popovers shown in extension mode and checks which of them
 * close the popover, which still reach the view below, and what is left afterwards. A fixture
 * switches the mode on, shows a window filled by one view that counts its input, and opens
 * popovers over that view. Its counters collect close callbacks and the show and close
 * notifications, and tests that go through several popovers compare counts before and after. A
 * popover may delete itself when it closes, so tests that hold one by QPointer test the pointer
 * before asking it anything after a close.
 */
#include "Frameworks/QXServices/UI/Common/QXASuperPopoverController.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/UI/QXEventMonitor.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A view that counts what reaches it.
class Target : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;
    int keys = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only an event that got past the application's event filters is counted, so the count
        // tells a delivered click from a swallowed one.
        ++presses;
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        // Accepting ends the event here; an ignored one would go on to the parent window.
        event->accept();
    }
};

QWidget* content(const QString& text)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(text));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("slider"));
    layout->addWidget(slider);
    box->resize(180, 70);
    return box;
}

// Sends a press with no release. sendEvent is synchronous and passes through the application's
// event filters, so the popover has reacted and the target has counted by the time this returns.
// The event can live on the stack because sendEvent does not take it over.
void press(QWidget* widget, Qt::MouseButton button, QPoint at = { 5, 5 })
{
    QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// GoogleTest builds a new fixture for each test, so the counters start at zero there, but they run
// on across the loops inside a test.
class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static switch, so it is set before the first popover is made and has to be put back in
        // TearDown, or later tests in the same process would inherit it.
        QXASuperPopoverController::setUsesExtensionPopovers(true);
        window.resize(600, 400);
        document = new Target(&window);
        document->setGeometry(0, 0, 600, 400);
        document->setFocusPolicy(Qt::StrongFocus);
        window.show();
        // The baseline for monitor checks. Comparing with it rather than with zero leaves room for
        // monitors that others have installed.
        monitorsBefore = QXEventMonitor::shared().monitorCount();
    }
    void TearDown() override { QXASuperPopoverController::setUsesExtensionPopovers(false); }

    // Opens a popover on the document view. Without an event it hangs on the 10 by 10 rect at (20,
    // 20). The QPointer turns null if the popover is deleted on closing.
    QPointer<QXASuperPopoverController> open(const QString& text, const QMouseEvent* event = nullptr)
    {
        auto* popover = new QXASuperPopoverController(content(text), &window);
        // Set before presenting, so no close can slip by uncounted.
        popover->setCloseCallback([this] { ++callbacks; });
        popover->presentPopoverFromRect(QRectF(20, 20, 10, 10), document, event, qxarrow::kBelow, false);
        return popover;
    }

    QWidget window;
    // A child of the window, which deletes it.
    Target* document = nullptr;
    int monitorsBefore = 0;
    int callbacks = 0;
    int shown = 0;
    int closed = 0;
    // With no sender given, this hears every popover, not just those from open(). The observers
    // are declared last and so destroyed first, which means nothing posted while the window goes
    // down can reach them.
    QXNotificationObserver didShow { QXSuperPopoverController::kQXSuperPopoverDidShow, nullptr,
        [this](const QXNotification&) { ++shown; } };
    QXNotificationObserver didClose { QXSuperPopoverController::kQXSuperPopoverDidClose, nullptr,
        [this](const QXNotification&) { ++closed; } };
};

// Where the click lands and which button it is decide two separate things: whether the popover
// closes and whether the click is passed on. A left click on the document closes and is swallowed,
// while a right click closes and still arrives.
TEST_F(PopoverTest, ClicksCloseByWhereTheyLand)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        bool intoOtherPopover;
        bool closes;
        bool delivered;
    };
    for (const Case& c : { Case { "left click into another popover", Qt::LeftButton, true, false, true },
             Case { "left click into the document view", Qt::LeftButton, false, true, false },
             Case { "right click elsewhere", Qt::RightButton, false, true, true } }) {
        SCOPED_TRACE(c.name);
        const auto popover = open(QStringLiteral("Popover"));
        ASSERT_TRUE(popover && popover->isSystemPopoverShown());
        // Another popover's window, shown on the framework's road (it is no popover of this road).
        auto* otherContent = new Target;
        otherContent->resize(60, 40);
        QXSuperPopoverController other(otherContent, &window);
        // This controller is on the stack, so it must not delete itself when closed.
        other.setDeletesOnClose(false);
        if (c.intoOtherPopover)
            other.presentPopoverFromRect(QRectF(300, 300, 10, 10), document, qxarrow::kBelow, false);
        Target* into = c.intoOtherPopover ? otherContent : document;
        // The document view serves two of the cases and keeps its count, so only the difference is
        // meaningful.
        const int before = into->presses;
        const int callbacksBefore = callbacks;
        press(into, c.button);
        // A null pointer counts as closed too, since closing may have deleted the popover.
        EXPECT_EQ(popover && popover->isSystemPopoverShown(), !c.closes);
        EXPECT_EQ(into->presses - before, c.delivered ? 1 : 0);
        EXPECT_EQ(callbacks - callbacksBefore, c.closes ? 1 : 0);
        // Still open after the first case. It has to go before the next round, or opening the next
        // popover would close it and add a callback.
        if (popover)
            popover->forceClosePopover();
        other.close(QXSuperPopoverController::CloseReason::Code);
        testsupport::spinEventLoop(20);
    }
}

// A mouse event overrides both the rect and the arrow side that open() asks for: the popover is
// anchored at the click and stands to its right.
TEST_F(PopoverTest, OpenedForAMouseEventPointsAtTheClickFromTheRight)
{
    const QPoint click(140, 90);
    // Only handed to the popover as a position, never sent, so the view counts no press.
    QMouseEvent event(QEvent::MouseButtonPress, click, document->mapToGlobal(click), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    const auto popover = open(QStringLiteral("At the click"), &event);
    ASSERT_TRUE(popover && popover->systemPopoverFromView());
    // The anchor view is 10 by 10 with its top left corner on the click at (140, 90); the rect at
    // (20, 20) is not used.
    EXPECT_EQ(popover->systemPopoverFromView()->geometry(), QRect(click, QSize(10, 10)));
    EXPECT_EQ(popover->systemPopover()->edge, 2);
    // The anchor covers x 140 to 149, so the popover starts at 150. QRect::right() would give 149,
    // hence the 10 added by hand.
    const QPoint anchorRight = document->mapToGlobal(click + QPoint(10, 0));
    EXPECT_EQ(popover->systemPopover()->geometry().left(), anchorRight.x());
    EXPECT_EQ(shown, 1);
    popover->closePopover();
    // Checked without turning the event loop: the notification and the callback both come before
    // closePopover returns.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(callbacks, 1);
}

// Whichever way a popover goes, its event monitor must go with it, because a leftover one would
// keep filtering input meant for the document.
TEST_F(PopoverTest, EveryCloseRoadRemovesTheMonitor)
{
    struct Road {
        const char* name;
        std::function<void(QXASuperPopoverController&)> close;
        // How often the close callback is expected: a forced close is silent, the other roads call
        // it once.
        int callbacks;
    };
    // Filled only by the road that opens another popover; null on the others.
    QPointer<QXASuperPopoverController> second;
    for (const Road& road : {
             Road { "forced", [](QXASuperPopoverController& p) { p.forceClosePopover(); }, 0 },
             Road { "click", [this](QXASuperPopoverController&) { press(document, Qt::LeftButton); }, 1 },
             Road { "key", [this](QXASuperPopoverController&) {
                        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                        QApplication::sendEvent(document, &key);
                    }, 1 },
             Road { "new popover", [&](QXASuperPopoverController&) { second = open(QStringLiteral("Second")); }, 1 },
         }) {
        SCOPED_TRACE(road.name);
        const auto popover = open(QStringLiteral("Closing"));
        ASSERT_TRUE(popover && popover->hasEventMonitor());
        const int callbacksBefore = callbacks;
        // This may delete the popover, which is why the checks below test the pointer first.
        road.close(*popover);
        EXPECT_FALSE(popover && popover->isSystemPopoverShown());
        EXPECT_FALSE(popover && popover->hasEventMonitor());
        // Read before the second popover is closed, so the one callback counted on that road
        // belongs to the first.
        EXPECT_EQ(callbacks - callbacksBefore, road.callbacks);
        // The second popover has a monitor of its own, which would spoil the count below if it
        // stayed open.
        if (second)
            second->forceClosePopover();
        testsupport::spinEventLoop(20);
        EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitorsBefore) << "no filter stays behind";
        // Later input reaches its targets.
        const int presses = document->presses;
        const int keys = document->keys;
        // The same left click that was swallowed while a popover was open now has to arrive.
        press(document, Qt::LeftButton);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
        QApplication::sendEvent(document, &key);
        EXPECT_EQ(document->presses, presses + 1);
        EXPECT_EQ(document->keys, keys + 1);
    }
}

// Deleting the owner window takes the anchor view with it, and the popover has to close by itself
// and drop its monitor.
TEST_F(PopoverTest, OwnerGoneClosesAndTheFillCoversTheWindow)
{
    auto* owner = new QWidget;
    owner->resize(200, 200);
    auto* view = new QWidget(owner);
    owner->show();
    auto* popover = new QXASuperPopoverController(content(QStringLiteral("Owned")), owner);
    popover->color = QColor(200, 30, 30);
    // The popover must survive its own close, as it is questioned after the owner is gone and
    // deleted by hand at the end.
    popover->setDeletesOnClose(false);
    popover->presentPopoverFromRect(QRectF(0, 0, 5, 5), view, qxarrow::kRight, false);
    auto* fill = popover->systemPopover()->findChild<QWidget*>(QStringLiteral("QXAExtensionPopoverFill"));
    ASSERT_TRUE(fill);
    // The fill is compared with rect(), whose origin is (0, 0), so it must start in the window's
    // corner and leave no margin.
    EXPECT_EQ(fill->geometry(), popover->systemPopover()->rect());
    delete owner;
    EXPECT_FALSE(popover->isSystemPopoverShown());
    EXPECT_FALSE(popover->hasEventMonitor());
    delete popover;
}

} // namespace
