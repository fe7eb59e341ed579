#include "FiltersWindowTestSupport.h"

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

// The rows the list shows, top to bottom, each wholly below the one before (the filter rows'
// designed overlap aside).
int expectRowsStacked(QXAdjustListViewController* list)
{
    QXSOutlineView* outline = list->outlineView();
    QWidget* workspace = outline->viewAtRow(QXAdjustListViewController::kWorkspaceRow);
    EXPECT_TRUE(workspace && workspace->isVisible()) << "the workspace row shows";
    if (!workspace)
        return 0;
    EXPECT_EQ(workspace->y(), 0);
    EXPECT_GE(workspace->height(), workspace->sizeHint().height());
    int bottom = workspace->geometry().bottom();
    int shown = 0;
    for (int row = 1; row < outline->numberOfRows(); ++row) {
        QWidget* view = outline->viewAtRow(row);
        if (!view || !view->isVisible())
            continue;
        EXPECT_GT(view->y(), bottom + QXAdjustListViewController::kFilterRowBottomOffset - 1) << "row " << row;
        bottom = view->geometry().bottom();
        ++shown;
    }
    return shown;
}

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
