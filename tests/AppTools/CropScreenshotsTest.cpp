// Pictures of the crop tool for review (build/<preset>/screenshots/crop-*.png): the bar in the
// window, its ratio menu with custom ratios, the custom-ratio window and the tools menu.
#include "tests/AppTools/CropToolsTestSupport.h"

#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"
#include "Classes/Tools/Crop/QXCropCustomRatioWindow.h"
#include "Classes/Tools/Crop/QXCropRatios.h"
#include "Classes/Tools/Topbar/QXToolsSelectionController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

using croptest::CropToolsTest;
using mainviewtest::screenshotPath;

namespace {

// The menu must already be open. A failed ASSERT leaves only this helper, so the calling test goes
// on and still closes the menu.
void savePopover(QXSuperMenu& menu, const QString& name)
{
    ASSERT_TRUE(menu.isShown());
    ASSERT_TRUE(menu.contentController());
    // The popover's window holds the content with its frame.
    QWidget* shown = menu.contentController()->window();
    // grab() renders the widget into a pixmap, so other windows lying over it do not get into the
    // picture.
    EXPECT_TRUE(shown->grab().save(screenshotPath(name)));
}

} // namespace

TEST_F(CropToolsTest, SavesTheBarItsMenusAndTheCustomRatioWindow)
{
    // Written before crop mode is entered, because a new bar takes its custom ratios from the
    // file.
    ASSERT_TRUE(qxcropratios::writeCustomRatios({ QStringLiteral("{7, 3}"), QStringLiteral("{2.35, 1}") }));
    const auto document = openSettled();
    ASSERT_TRUE(document);
    QXCropModeViewController* bar = enterCrop(document);
    ASSERT_TRUE(bar);
    bar->cropRatioMenuItemSelected(*bar->cropRatioMenu().itemWithTag(2));
    bar->updateAngleWithValue(7.5);
    bar->endUpdatingAngle();
    // Gives the overlay time to fit the frame to the turn before the pictures are taken.
    testsupport::spinEventLoop(300);
    EXPECT_TRUE(bar->grab().save(screenshotPath(QStringLiteral("crop-bar.png"))));
    EXPECT_TRUE(bar->window()->grab().save(screenshotPath(QStringLiteral("crop-window.png"))));

    bar->btnRatioPressed(bar->btnRatio());
    testsupport::spinEventLoop(100);
    savePopover(bar->cropRatioMenu(), QStringLiteral("crop-ratio-menu.png"));
    // Closed before going on, so the menu is not left open during the pictures that follow.
    bar->cropRatioMenu().close();

    bar->enterCustomAspectRatioPressed();
    ASSERT_TRUE(bar->cropRatioWindow());
    // The fields are only filled in: OK would close the window before its picture is taken, and
    // Cancel afterwards leaves the ratio as it was.
    bar->cropRatioWindow()->widthTextField()->setText(QStringLiteral("16"));
    bar->cropRatioWindow()->heightTextField()->setText(QStringLiteral("7.5"));
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(bar->cropRatioWindow()->grab().save(screenshotPath(QStringLiteral("crop-custom-ratio-window.png"))));
    bar->cropRatioWindow()->onCancel();

    QXZevTopbarViewController* top = nullptr;
    for (QWidget* child : bar->window()->findChildren<QWidget*>())
        if (auto* candidate = dynamic_cast<QXZevTopbarViewController*>(child))
            top = candidate;
    ASSERT_TRUE(top);
    // Opens the menu by calling the handler directly, without a mouse click.
    top->onTools(top->toolsButton());
    ASSERT_TRUE(top->toolsMenu());
    testsupport::spinEventLoop(100);
    savePopover(*top->toolsMenu(), QStringLiteral("crop-tools-menu.png"));
    top->toolsMenu()->close();
}
