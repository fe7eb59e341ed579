/*
 * Opens a popover from a button and checks that every way of closing it tried here runs the close
 * callback exactly once. A test calls present(), closes the popover by code, click, key, a newer
 * popover or the loss of its owner, and ends in expectClosedOnce(). While shown, a popover holds
 * one monitor in the shared event monitor, so the monitor count tells whether it has cleaned up.
 * The controller deletes itself some time after closing, which is why it is held through a
 * QPointer.
 */
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/UI/QXEventMonitor.h"
#include "Platform/UI/QXWorkspace.h"

#include "TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct PopoverTest : ::testing::Test {
    // Held by pointer so that a test can destroy the owner window midway; the anchor button is its
    // child and goes with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* anchor = nullptr;
    QWidget other;
    int shows = 0, closes = 0;
    QXNotificationObserver showObserver { QXSuperPopoverController::kQXSuperPopoverDidShow, nullptr,
        [this](const QXNotification&) { ++shows; } };
    QXNotificationObserver closeObserver { QXSuperPopoverController::kQXSuperPopoverDidClose, nullptr,
        [this](const QXNotification&) { ++closes; } };
    int monitorsBefore = 0;

    void SetUp() override
    {
        // The monitor is shared by the whole process, so the tests compare against this starting
        // count and not against zero.
        monitorsBefore = QXEventMonitor::shared().monitorCount();
        window->setGeometry(100, 100, 400, 300);
        anchor = new QPushButton("Size", window.get());
        anchor->setGeometry(150, 40, 60, 24);
        window->show();
        other.setGeometry(600, 100, 200, 200);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The counter is written through a raw pointer when the popover closes, so it must outlive the
    // popover.
    QPointer<QXSuperPopoverController> present(int* callbackCount)
    {
        auto* content = new QLabel("Content");
        content->setFixedSize(120, 40);
        auto* popover = new QXSuperPopoverController(content, window.get());
        popover->setCloseCallback([callbackCount] { ++*callbackCount; });
        // The rectangle is in the anchor's own coordinates: it starts at 0,0 and has the button's
        // size.
        popover->presentPopoverFromRect(QRectF(QPointF(), QSizeF(anchor->size())), anchor, 128, true);
        return popover;
    }

    // Call this after the close and with no other popover open, or the monitor count will not
    // match. What must happen during the close is checked first, then what may wait for the event
    // loop.
    void expectClosedOnce(const QPointer<QXSuperPopoverController>& popover, int callbacks)
    {
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitorsBefore); // its input filter is gone
        testsupport::spinEventLoop(20);
        // Qt holds back deleteLater() requests until control returns to the right loop level, so
        // they are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popover.isNull()); // deleted itself after closing
        // Asked again because the deletion must not run the callback a second time.
        EXPECT_EQ(callbacks, 1);
    }
};

TEST_F(PopoverTest, OpensUnderItsAnchorWithTheArrowAtTheAnchor)
{
    int callbacks = 0;
    auto popover = present(&callbacks);
    ASSERT_TRUE(popover->isShown());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitorsBefore + 1);
    const QRect anchorGlobal(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QWidget* shown = popover->popoverWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    QWidget* content = popover->contentViewController();
    const QRect contentGlobal(content->mapToGlobal(QPoint(0, 0)), content->size());
    // The content starts at most 30 pixels under the anchor, which leaves room for the arrow and
    // the body's inset.
    EXPECT_GE(contentGlobal.top(), anchorGlobal.bottom());
    EXPECT_LE(contentGlobal.top(), anchorGlobal.bottom() + 30);
    // QRect::center() rounds to whole pixels, so the two centres may differ slightly even when
    // aligned.
    EXPECT_NEAR(contentGlobal.center().x(), anchorGlobal.center().x(), 1.5);
    EXPECT_EQ(QXSuperPopoverController::popoverControllerIfAvailable(content), popover.data());
    popover->closePopover();
    expectClosedOnce(popover, callbacks);
    EXPECT_EQ(closes, 1);
}

TEST_F(PopoverTest, ClosesOnceOnAClickOutside)
{
    int callbacks = 0;
    auto popover = present(&callbacks);
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    testsupport::spinEventLoop(10);
    // By now the controller may have deleted itself, so the pointer is tested before it is used.
    EXPECT_FALSE(popover && popover->isShown());
    expectClosedOnce(popover, callbacks);
}

TEST_F(PopoverTest, ClosesOnceOnEscape)
{
    int callbacks = 0;
    auto popover = present(&callbacks);
    QTest::keyClick(popover->popoverWindow(), Qt::Key_Escape);
    // Read before the event loop runs, while the closed controller still exists.
    EXPECT_EQ(popover->lastCloseReason(), QXSuperPopoverController::CloseReason::Key);
    expectClosedOnce(popover, callbacks);
}

TEST_F(PopoverTest, ANewPopoverClosesTheOldOneOnce)
{
    int first = 0, second = 0;
    auto old = present(&first);
    auto next = present(&second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(next->isShown());
    // One monitor above the start, not two: the old popover has given its own back.
    EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitorsBefore + 1);
    next->closePopover();
    next->closePopover(); // a second close changes nothing
    EXPECT_EQ(second, 1);
    // Comes after the second popover is closed, since the helper expects the monitor count to be
    // back at its start.
    expectClosedOnce(old, first);
}

TEST_F(PopoverTest, ClosesOnceWhenItsOwnerGoes)
{
    int callbacks = 0;
    auto popover = present(&callbacks);
    window.reset();
    // The controller must outlive its owner window long enough to report the reason.
    EXPECT_EQ(popover->lastCloseReason(), QXSuperPopoverController::CloseReason::OwnerGone);
    expectClosedOnce(popover, callbacks);
}

// A translucent window shows black where it is clear unless a compositor runs, so there the
// popover is an opaque window cut to its body and arrow.
TEST_F(PopoverTest, WithoutACompositorTheWindowIsCutToItsOutline)
{
    for (const bool composites : { true, false }) {
        SCOPED_TRACE(composites ? "composited" : "no compositor");
        // Forced before the popover is made, because the window's translucency and mask are what
        // differ between the two passes.
        QXWorkspace::setDesktopCompositesOverride(composites ? 1 : 0);
        int callbacks = 0;
        auto popover = present(&callbacks);
        QWidget* shown = popover->popoverWindow();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->testAttribute(Qt::WA_TranslucentBackground), composites);
        const QRegion mask = shown->mask();
        if (composites) {
            EXPECT_TRUE(mask.isEmpty());
        } else {
            QWidget* content = popover->contentViewController();
            const QPoint contentCentre = content->geometry().center();
            // Just above the body's top edge at the middle, where the arrow joins it: 2 pixels
            // beyond the content's top inset.
            const QPoint arrowBase(contentCentre.x(), content->geometry().top() - 2 - int(popover->contentEdgeInsets.top));
            EXPECT_TRUE(mask.contains(contentCentre));
            EXPECT_TRUE(mask.contains(arrowBase));
            EXPECT_FALSE(mask.contains(QPoint(0, 0))); // the shadow's margin is cut away
            EXPECT_FALSE(mask.contains(QPoint(shown->width() - 1, shown->height() - 1)));
            const QImage shot = shown->grab().toImage();
            EXPECT_EQ(shot.pixelColor(content->geometry().left() + 2, contentCentre.y()).alpha(), 255);
        }
        popover->closePopover();
        expectClosedOnce(popover, callbacks);
    }
    // Puts the setting back so that the forced value does not reach later tests.
    QXWorkspace::setDesktopCompositesOverride(-1);
}

} // namespace
