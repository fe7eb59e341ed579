// The top bar's tools menu: its items, the on-state mark of the tool in force, the plug-in hosts
// without crop, and choosing the tool already in force.
#include "tests/AppTools/CropToolsTestSupport.h"

#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"
#include "Classes/Tools/Topbar/QXToolsSelectionController.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Platform/QXNotificationCenter.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using croptest::CropToolsTest;
using mainviewtest::waitForMode;

namespace {

// Searches the descendants of every top-level widget at any depth and returns the first match, so
// it suits a test with one document window open. Null means no window holds a bar.
QXZevTopbarViewController* topBar()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())
            if (auto* bar = dynamic_cast<QXZevTopbarViewController*>(child))
                return bar;
    return nullptr;
}

// Returns every marked title in menu order, so comparing with a one-element list also fails when a
// previous tool has kept its mark.
QStringList marked(const QXToolsSelectionController& menu)
{
    QStringList titles;
    for (const auto& item : menu.items())
        if (item->state() == QXSuperMenuItem::OnState)
            titles << item->title();
    return titles;
}

} // namespace

TEST_F(CropToolsTest, ToolsMenuMarksTheToolInForce)
{
    const auto document = openSettled();
    ASSERT_TRUE(document);
    auto& state = *document->appState();
    QXZevTopbarViewController* bar = topBar();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->toolsButton()->isEnabled());
    QTest::mouseClick(bar->toolsButton(), Qt::LeftButton);
    // Fetched after the click that opens the menu; the same pointer is used through all the mode
    // changes below and compared at the end.
    QXToolsSelectionController* menu = bar->toolsMenu();
    ASSERT_TRUE(menu);
    // Has to stop the test on failure, because the lines below index into the items.
    ASSERT_EQ(menu->items().size(), 4u);
    EXPECT_EQ(menu->items()[0]->title(), QStringLiteral("Crop"));
    EXPECT_EQ(menu->items()[1]->keyEquivalent(), QStringLiteral("Ctrl+T"));
    EXPECT_TRUE(menu->isShown());
    EXPECT_TRUE(marked(*menu).isEmpty()) << "hand is no tool of this menu";

    // Crop from the menu: the menu closes, the transit runs, and its end marks Crop.
    menu->performItem(*menu->items()[0]);
    ASSERT_TRUE(waitForMode(state, QXModeCrop, 10000));
    // Read only after the wait, since the mark follows the end of the transit and not the choice
    // of the item.
    EXPECT_EQ(marked(*menu), QStringList { QStringLiteral("Crop") });
    EXPECT_FALSE(menu->isShown());
    EXPECT_TRUE(croptest::CropToolsTest::cropBar(document));

    // The tool in force again: no transit.
    int starts = 0;
    // Added once the transit into crop is over, so `starts` counts only what the repeated choice
    // causes.
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXAppStateService::kQXTransitStartNotification, &state, [&](const QXNotification&) { ++starts; });
    menu->onCrop();
    // Gives a transit that was merely queued the time to start and be counted.
    testsupport::spinEventLoop(50);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(state.currentMode(), QXModeCrop);
    // Removed before onErase, which does start a transit; the callback also refers to the local
    // `starts` and must not outlive it.
    QXNotificationCenter::defaultCenter().removeObserver(token);

    menu->onErase();
    ASSERT_TRUE(waitForMode(state, QXModeErase, 10000));
    EXPECT_EQ(marked(*menu), QStringList { QStringLiteral("Erase") });
    // Leaves through the state and not through the menu, so the mark has to follow the mode
    // itself.
    state.transitStartWithRelease(QXModeHand);
    ASSERT_TRUE(waitForMode(state, QXModeHand, 10000));
    EXPECT_TRUE(marked(*menu).isEmpty());
    EXPECT_EQ(bar->toolsMenu(), menu) << "kept for the document";
}

TEST(ToolsMenu, PhotoEditingHostsHaveNoCrop)
{
    // Only two of the three plug-in owners lose Crop, so plug-in mode alone does not decide it.
    // Without Crop three items remain and Free Transform moves up to first place.
    const struct {
        QStringList arguments;
        int items;
        const char* first;
    } cases[] = {
        { { "app" }, 4, "Crop" },
        { { "app", "-QXPluginMode", "-QXPhotoshopPluginOwner" }, 3, "Free Transform" },
        { { "app", "-QXPluginMode", "-QXElementsPluginOwner" }, 3, "Free Transform" },
        { { "app", "-QXPluginMode", "-QXLightroomPluginOwner" }, 4, "Crop" },
    };
    for (const auto& c : cases) {
        // The host is worked out from the arguments passed in, which lets one process try all four
        // cases.
        const QXSPluginModeManager plugin(c.arguments);
        const auto menu = QXToolsSelectionController::selectionControllerWithMainModel(nullptr, plugin);
        ASSERT_EQ(int(menu->items().size()), c.items) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(menu->items()[0]->title(), QString::fromLatin1(c.first));
        // Without a document nothing is marked and nothing starts.
        menu->validateMenuItems();
        EXPECT_TRUE(marked(*menu).isEmpty());
        // Called also for the hosts whose menu has no Crop item; with a null model it must simply
        // return.
        menu->onCrop();
    }
}
