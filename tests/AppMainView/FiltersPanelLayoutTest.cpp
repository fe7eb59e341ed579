#include "FiltersWindowTestSupport.h"
#include "FilterRowsLayout.h"

#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QTest>

using namespace mainviewtest;

namespace {

class FiltersPanelLayoutTest : public FiltersWindowTest {};

} // namespace

// First run, fresh container: the workspace row shows whole above the develop filter.
TEST_F(FiltersPanelLayoutTest, TheWorkspaceRowShowsWholeAboveTheFilters)
{
    ASSERT_TRUE(openInWindow(600, 400, QSize(1280, 800)));
    testsupport::spinEventLoop(300);
    // The develop filter is kept hidden; a change its row hears (as the loaded image brings) must
    // not show the row over the workspace row.
    const auto layers = document->imageProcessor()->activeIPLayer()->layers();
    ASSERT_FALSE(layers.isEmpty());
    ASSERT_TRUE(layers.first()->hidden());
    auto* develop = list->filterViewControllerAtRow(list->filterRowForIndex(0));
    ASSERT_TRUE(develop);
    develop->filterViewModel()->model()->notifyAboutChanges();
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(develop->isVisible());
    saveScreenshot(window, QStringLiteral("filters-first-run.png"));
    expectRowsStacked(list);
}

// Filters shown and opened: each row, the footer too, lies below the one before, and the list
// shows them whole (no row left drawn under the footer).
TEST_F(FiltersPanelLayoutTest, ShownFiltersAndTheFooterStackInOrder)
{
    ASSERT_TRUE(openInWindow(600, 400, QSize(1280, 900)));
    const auto active = document->imageProcessor()->activeIPLayer();
    active->layers().first()->setHidden(false);
    for (const char* identifier : { "LightAdjustmentLayer", "VignetteAdjustmentLayer" })
        if (const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QString::fromLatin1(identifier), active))
            active->addLayer(filter);
    testsupport::spinEventLoop(800);
    saveScreenshot(window, QStringLiteral("filters-open-rows.png"));
    EXPECT_GE(expectRowsStacked(list), 3);
    // The footer paints itself whole, so rows that scrolled under it leave nothing behind.
    ASSERT_TRUE(list->footer());
    EXPECT_EQ(list->footer()->grab().toImage().pixelColor(2, 2), QXAdjustListViewController::listBackgroundColor());
}
