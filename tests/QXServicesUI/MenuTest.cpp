/*
 * Drives real menus and popovers with simulated mouse events on a shown window. The fixture
 * supplies a window with a button to anchor to; each test builds its items, shows them from that
 * button and reads the outcome from counters and flags captured by reference. Showing a menu runs
 * the validators, so item states can be checked only after that. Closing must report once and undo
 * what opening changed.
 */
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXAppStyleMenuItem.h"
#include "Frameworks/QXServices/UI/Common/QXMenuItemSlider.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/UI/QXEventMonitor.h"

#include "TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window is the button's Qt parent and deletes it, so the raw pointer needs no clean-up.
struct MenuTest : ::testing::Test {
    QWidget window;
    QXButton* anchor = new QXButton(&window);
    void SetUp() override
    {
        window.setGeometry(100, 100, 400, 300);
        anchor->setText("Blend");
        anchor->setGeometry(40, 40, 80, 24);
        window.show();
        // Mouse positions and global coordinates are dependable only once the window is on screen.
        // If this fails, the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_F(MenuTest, ValidatesItemsAndRunsTheChosenOneThenClosesOnce)
{
    QXSuperMenu menu;
    int chosen = 0, closes = 0, highlighted = 0;
    auto normal = std::make_shared<QXAppStyleMenuItem>(
        "Normal", QPixmap(), [&](QXSuperMenuItem& item) { chosen = int(item.tag()); });
    normal->setTag(1);
    auto multiply = std::make_shared<QXAppStyleMenuItem>(
        "Multiply", QPixmap(), [&](QXSuperMenuItem& item) { chosen = int(item.tag()); });
    multiply->setTag(2);
    multiply->setHighlightAction([&](QXSuperMenuItem&) { ++highlighted; });
    auto locked
        = std::make_shared<QXAppStyleMenuItem>("Locked", QPixmap(), [&](QXSuperMenuItem&) { chosen = 99; });
    locked->setValidator([](QXSuperMenuItem&) { return false; });
    menu.addItem(normal);
    menu.addItem(QXSuperMenuItem::separatorItem());
    menu.addItem(multiply);
    menu.addItem(locked);
    // Lets the highlight action run on mere hovering, before any click.
    menu.settings().setApplyOnMouseOver(true);
    menu.setCloseCallback([&] { ++closes; });
    menu.show(anchor);
    ASSERT_TRUE(menu.isShown());
    EXPECT_FALSE(locked->isEnabled());

    QXSuperMenuView* view = menu.contentController();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->rowCount(), 4);
    // The separator takes up a row of its own, so the rows are 0 Normal, 1 separator, 2 Multiply
    // and 3 Locked.
    QTest::mouseMove(view, view->rowRect(2).center().toPoint());
    EXPECT_EQ(highlighted, 1); // the live preview of the row under the pointer
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rowRect(3).center().toPoint());
    EXPECT_EQ(chosen, 0); // disabled rows do nothing
    EXPECT_TRUE(menu.isShown());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rowRect(2).center().toPoint());
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(menu.isShown());
    EXPECT_EQ(closes, 1);
    // Runs the event loop for a moment, so that a second close report arriving late would be
    // counted too.
    testsupport::spinEventLoop(10);
    EXPECT_EQ(closes, 1);
}

TEST_F(MenuTest, SliderItemShowsItsCoverWhileDisabled)
{
    QXSuperMenu menu;
    auto size = std::make_shared<QXMenuItemSlider>();
    size->sliderTitle = "Size";
    size->sliderParam = { 1, 500, 50 };
    size->sliderValue = 120;
    bool enabled = false;
    int refreshed = 0;
    // Reads the local flag at each validation, so changing the flag has no effect until
    // validateItems runs.
    size->setValidator([&](QXSuperMenuItem&) { return enabled; });
    size->updateValueBlock = [&] { ++refreshed; };
    menu.addItem(size);
    menu.show(anchor);
    ASSERT_NE(size->slider(), nullptr);
    EXPECT_DOUBLE_EQ(size->slider()->maximumValue(), 500);
    EXPECT_DOUBLE_EQ(size->slider()->value(), 120);
    // isVisibleTo asks about the cover relative to its content view, whether or not the popover
    // itself is on screen.
    EXPECT_TRUE(size->disablingView()->isVisibleTo(size->contentView()));
    EXPECT_GE(refreshed, 1);
    enabled = true;
    menu.validateItems();
    EXPECT_FALSE(size->disablingView()->isVisibleTo(size->contentView()));
    menu.close();
}

TEST_F(MenuTest, SingleSliderPopoverUnpushesItsButtonOnClose)
{
    // Taken before the popover opens, so the last check shows that closing removed each monitor
    // opening had added.
    const int monitors = QXEventMonitor::shared().monitorCount();
    anchor->setPushed(true);
    std::vector<double> values;
    // QPointer turns null if the controller gets deleted, so the test can't follow a dangling
    // pointer.
    QPointer<QXSingleSliderPopoverController> controller = KRCommon::createAndPresentSingleSliderPopover(
        anchor, QXSliderValues { 0, 200, 100 }, 40, [&](double v) { values.push_back(v); }, nullptr);
    ASSERT_TRUE(controller);
    QXSuperPopoverController* popover = controller->superPopoverController();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->popoverOffsetsFromPositionView, (QXEdgeInsets { 7, 4, 0, 4 }));
    EXPECT_EQ(controller->sliderView()->width(), 127);
    EXPECT_DOUBLE_EQ(controller->sliderView()->value(), 40);
    // The arrow meets the anchor at the knob.
    const QRectF knob = controller->selectedItemRectForSuperPopover(popover);
    const QPoint knobGlobal = controller->mapToGlobal(knob.center().toPoint());
    const QPoint anchorGlobal = anchor->mapToGlobal(anchor->rect().center());
    // The value 40 lies a fifth of the way from 0 to 200, well off the slider's middle. A popover
    // simply centred on the button would miss by far more than the 2 pixels allowed for rounding.
    EXPECT_NEAR(knobGlobal.x(), anchorGlobal.x(), 2);
    controller->closePopover(); // no close block given
    EXPECT_FALSE(anchor->isPushed());
    EXPECT_EQ(QXEventMonitor::shared().monitorCount(), monitors);
}

} // namespace
