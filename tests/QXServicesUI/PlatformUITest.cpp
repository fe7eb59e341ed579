/*
 * Drives the Qt versions of modifier flags, input monitors, oversized cursors and alert sheets
 * with made-up input on real windows, then reads back the state they leave. The event monitor is
 * one shared object, so the tests that register callbacks hand back the tokens before their local
 * variables go out of scope. Tracking, the state of a held mouse button or an open menu, is read
 * through qxrunloop, while the count of open menus comes from the monitor. The windows must be
 * exposed before input is sent to them.
 */
#include "Platform/QXRunLoop.h"
#include "Platform/UI/QXAlert.h"
#include "Platform/UI/QXEventMonitor.h"
#include "Platform/UI/QXLargeCursor.h"
#include "Platform/UI/QXModifierFlags.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(QXModifierFlags, OptionIsAltAndCommandIsCtrl)
{
    using namespace qxmodifiers;
    // The names cross over: Qt's Control becomes the Command flag and Qt's Meta becomes the
    // Control flag, so matching like names would be wrong.
    EXPECT_EQ(flagsFromQt(Qt::AltModifier), kQXOptionKeyMask);
    EXPECT_EQ(flagsFromQt(Qt::ControlModifier | Qt::ShiftModifier), kQXCommandKeyMask | kQXShiftKeyMask);
    EXPECT_EQ(flagsFromQt(Qt::MetaModifier), kQXControlKeyMask);
    EXPECT_EQ(qtFromFlags(kQXOptionKeyMask | kQXCommandKeyMask), Qt::AltModifier | Qt::ControlModifier);
    EXPECT_TRUE(isOptionDown(Qt::AltModifier));
}

TEST(QXEventMonitor, SeesOnlyThisApplicationsInputAndKeepsTheTrackingFlag)
{
    QWidget window;
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto& monitor = QXEventMonitor::shared();
    int keys = 0;
    std::vector<bool> trackingDuringPress;
    // The list picks the event types the callback sees. The callback holds references to locals,
    // so its token must be removed before they die.
    const quint64 keyToken = monitor.addLocalMonitor({ QEvent::KeyPress }, [&](QObject*, QEvent*) {
        ++keys;
        return true; // swallowed
    });
    // Samples the tracking state from inside event delivery, while the button is down. Returning
    // false lets the move go on to the window.
    const quint64 pressToken = monitor.addLocalMonitor({ QEvent::MouseMove }, [&](QObject*, QEvent*) {
        trackingDuringPress.push_back(qxrunloop::isTracking());
        return false;
    });
    QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
    // At least one, not exactly one: the same key press can pass the monitor for the window's
    // handle and again for the widget.
    EXPECT_GE(keys, 1);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(window.windowHandle(), QPoint(40, 40));
    EXPECT_TRUE(qxrunloop::isTracking());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_FALSE(qxrunloop::isTracking());
    // Stops here if no move was seen, because back() on an empty vector is undefined.
    ASSERT_FALSE(trackingDuringPress.empty());
    EXPECT_TRUE(trackingDuringPress.back());
    monitor.removeMonitor(keyToken);
    monitor.removeMonitor(pressToken);

    // An open menu is tracking too.
    QMenu menu;
    menu.addAction("Item");
    bool trackingInMenu = false;
    // exec() blocks in a nested event loop, so the timer must be set first. It fires inside that
    // loop, takes the sample and closes the menu, which lets exec() return.
    QTimer::singleShot(30, [&] {
        trackingInMenu = qxrunloop::isTracking();
        menu.close();
    });
    menu.exec(QPoint(20, 20));
    EXPECT_TRUE(trackingInMenu);
    EXPECT_FALSE(qxrunloop::isTracking());
}

// Monitors run in the order added, but those added to go before the others run first, the
// latest of them first; a monitor that swallows an event stops the ones after it.
TEST(QXEventMonitor, MonitorsAddedBeforeOthersRunFirst)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto& monitor = QXEventMonitor::shared();
    std::vector<int> order;
    const auto record = [&](int id, bool swallow) {
        // The id and the swallow flag are copied because the returned callback outlives this call.
        return [&order, &window, id, swallow](QObject* receiver, QEvent*) {
            // The key reaches the filter for the window's handle too: count the widget's.
            if (receiver != &window)
                return false;
            order.push_back(id);
            return swallow;
        };
    };
    // A braced list is evaluated left to right, so the order grows as 1, then 2 1, then 2 1 3,
    // then 4 2 1 3.
    const std::vector<quint64> tokens { monitor.addLocalMonitor({ QEvent::KeyPress }, record(1, false)),
                                        monitor.addLocalMonitor({ QEvent::KeyPress }, record(2, false), true),
                                        monitor.addLocalMonitor({ QEvent::KeyPress }, record(3, false)),
                                        monitor.addLocalMonitor({ QEvent::KeyPress }, record(4, false), true) };
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(order, (std::vector<int> { 4, 2, 1, 3 }));
    // Goes in ahead of 4 and swallows the key, so none of the four earlier monitors records it.
    const quint64 swallowing = monitor.addLocalMonitor({ QEvent::KeyPress }, record(5, true), true);
    order.clear();
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_EQ(order, (std::vector<int> { 5 }));
    monitor.removeMonitor(swallowing);
    for (const quint64 token : tokens)
        monitor.removeMonitor(token);
}

TEST(QXEventMonitor, AMenuDestroyedWhileOpenStopsTracking)
{
    QWidget window;
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Fetched before the menu opens, so that the monitor is there to notice it.
    QXEventMonitor::shared();
    auto* menu = new QMenu;
    menu->addAction("Item");
    menu->popup(QPoint(20, 20));
    EXPECT_TRUE(qxrunloop::isTracking());
    EXPECT_EQ(QXEventMonitor::shared().openMenuCount(), 1);
    // The menu is destroyed without a close() first. The count is read after one more mouse event
    // has gone through.
    delete menu;
    QTest::mouseMove(window.windowHandle(), QPoint(30, 30));
    EXPECT_EQ(QXEventMonitor::shared().openMenuCount(), 0);
    EXPECT_FALSE(qxrunloop::isTracking());
}

TEST(QXLargeCursor, BigImagesAreDrawnOverTheWindow)
{
    QWidget window;
    window.resize(300, 300);
    auto* canvas = new QWidget(&window);
    canvas->setGeometry(0, 0, 300, 300);
    window.show();
    QPixmap small(32, 32), big(200, 200);
    small.fill(Qt::white);
    big.fill(Qt::white);
    QXLargeCursor::setCursor(canvas, small, QPoint(16, 16));
    EXPECT_EQ(QXLargeCursor::overlayForView(canvas), nullptr);
    EXPECT_EQ(canvas->cursor().shape(), Qt::BitmapCursor);
    QXLargeCursor::setCursor(canvas, big, QPoint(100, 100));
    QWidget* overlay = QXLargeCursor::overlayForView(canvas);
    ASSERT_NE(overlay, nullptr);
    // The real cursor is blanked so that it does not show together with the overlay.
    EXPECT_EQ(canvas->cursor().shape(), Qt::BlankCursor);
    // The overlay lies under the pointer; if it took mouse events, the canvas would stop getting
    // them.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseMove(canvas, QPoint(150, 120));
    // Pointer minus hot spot: 150 - 100 = 50 and 120 - 100 = 20.
    EXPECT_EQ(overlay->geometry().topLeft(), QPoint(50, 20));
    // A new large picture (a drag's cursor changes at every move) goes into the same overlay,
    // sized to it and with its tip where the pointer is.
    QPixmap wider(240, 100);
    wider.fill(Qt::red);
    QXLargeCursor::setCursor(canvas, wider, QPoint(20, 50));
    EXPECT_EQ(QXLargeCursor::overlayForView(canvas), overlay);
    // The pointer has not moved since, so the new hot spot gives 150 - 20 = 130 and 120 - 50 = 70.
    EXPECT_EQ(overlay->geometry(), QRect(QPoint(130, 70), QSize(240, 100)));
    EXPECT_EQ(overlay->grab().toImage().pixelColor(120, 50), QColor(Qt::red));
    // The guard is checked with no event loop run in between, so unsetCursor must delete the
    // overlay at once.
    QPointer<QWidget> guard(overlay);
    QXLargeCursor::unsetCursor(canvas);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(QXLargeCursor::overlayForView(canvas), nullptr);
}

TEST(QXAlert, IsAWindowModalSheetThatAnswersOnce)
{
    QWidget window;
    window.show();
    // Starting at -1 tells "never answered" from index 0, the place of "OK" in the title list.
    int answers = 0, answer = -1;
    QMessageBox* box = QXAlert::beginSheetModalForWindow(&window, "Incorrect image size",
        "The minimum image size is 50x50 pixels.", { "OK", "Cancel" }, [&](int index) {
            ++answers;
            answer = index;
        });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "OK")
            button->click();
    // Gives a late second answer the chance to arrive and be counted.
    testsupport::spinEventLoop(10);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, 0);
}

} // namespace
