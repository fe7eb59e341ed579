#include "FiltersWindowTestSupport.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Panels/Effects/AdjustHeader/QXZevAdjustHeaderViewController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

using namespace mainviewtest;

namespace {

const QString kLight = QStringLiteral("LightAdjustmentLayer");

QImage canvas(QWidget* window, QXMainViewController* mainView)
{
    // The canvas's top left, where the picture lies at this window size.
    return window->grab(QRect(mainView->mapTo(window, QPoint(0, 0)), QSize(400, 300))).toImage();
}

// Waits for a painted frame of the canvas that differs from `before` by more than `least`
// (or, with `least` negative, by at most -`least`); the generous timeout only fails.
bool waitForCanvas(QWidget* window, QXMainViewController* mainView, const QImage& before, int least)
{
    return testsupport::waitUntil([&] {
        const int difference = testsupport::largestDifference(before, canvas(window, mainView));
        return least >= 0 ? difference > least : difference <= -least;
    }, 20000);
}

// The pointer moving over a widget without a button held, as the window system reports it (the
// offscreen platform hands cursor moves to whichever exposed window comes first).
void movePointer(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

using CatalogueRoadTest = FiltersWindowTest;

} // namespace

// Open an image, open the catalogue from the filters header, find Light by typing, add it, see its
// row at the bottom of the filters list, move its slider (the canvas changes), then undo twice.
TEST_F(CatalogueRoadTest, FindAFilterByTypingAddItMoveItsSliderAndUndo)
{
    QXUserDefaults::standard().setValue(QXEffectSelectionController::kTooltipEnabledKey, true);
    ASSERT_TRUE(openInWindow(640, 400, QSize(1280, 800)));
    QXEffectSelectionController* catalogue = mainView->filtersCatalogController();
    ASSERT_TRUE(catalogue);
    EXPECT_FALSE(catalogue->isVisible());

    // The add-filters button opens the catalogue beside the panel.
    QTest::mouseClick(header->addFiltersButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return catalogue->isVisible(); }));
    EXPECT_TRUE(header->addFiltersButton()->pushed());
    EXPECT_TRUE(document->appState()->isFilterCatalogVisible());
    saveScreenshot(window, QStringLiteral("catalogue-all.png"));

    // Typing finds it.
    QTest::keyClicks(catalogue->searchField(), QStringLiteral("light"));
    const int row = catalogueRow(catalogue, kLight);
    ASSERT_GE(row, 0) << "rows " << catalogue->rows().size() << " visible " << catalogue->isVisible() << " category "
                      << catalogue->selectedFiltersCategory() << " text " << catalogue->searchField()->text().toStdString();
    QXEffectSelectionCellController* cell = catalogue->cellAtRow(row);
    ASSERT_TRUE(cell);
    movePointer(cell, cell->rect().center());
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(cell->isSelect());
    saveScreenshot(window, QStringLiteral("catalogue-search-tooltip.png"));

    const auto active = document->imageProcessor()->activeIPLayer();
    const int before = int(active->layers().size());
    const quint64 levelBefore = document->historyManager()->currentLevelOfHistory();
    const QImage canvasBefore = canvas(window, mainView);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(active->layers().size()) == before + 1; }));
    const auto light = active->layers().last();
    EXPECT_EQ(light->identifier(), kLight);
    EXPECT_TRUE(catalogue->isVisible()) << "the catalogue stays open";

    // Its row is the last one, scrolled into sight.
    QXFilterViewController* filterRow = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        filterRow = list->filterViewControllerForFilter(light);
        return filterRow && filterRow->isVisible();
    }));
    // The list scrolls to its end once its rows are laid out.
    QScrollBar* scroll = list->outlineView()->verticalScrollBar();
    EXPECT_TRUE(testsupport::waitUntil([&] { return scroll->value() == scroll->maximum(); }))
        << scroll->value() << " of " << scroll->maximum();
    EXPECT_EQ(filterRow, list->filterViewControllerAtRow(list->filterRowForIndex(int(active->layers().size()) - 1)));

    // The Exposure slider moves the picture.
    auto* control = sliderFor(filterRow, QStringLiteral("Exposure"));
    ASSERT_TRUE(control);
    const auto parameter = control->parameter();
    const double start = parameter->value();
    const quint64 levelAdded = document->historyManager()->currentLevelOfHistory();
    EXPECT_EQ(levelAdded, levelBefore + 1);
    auto* slider = control->sliderView();
    list->outlineView()->ensureWidgetVisible(slider);
    testsupport::spinEventLoop(50);
    const int y = slider->height() / 2;
    const QPoint from(int(slider->positionForValue(slider->value())), y);
    const QPoint to(int(slider->positionForValue(slider->minimumValue() + 0.85 * (slider->maximumValue() - slider->minimumValue()))), y);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(slider, from + (to - from) * step / 6);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    ASSERT_NE(parameter->value(), start);
    EXPECT_TRUE(waitForCanvas(window, mainView, canvasBefore, 10)) << "the canvas follows the slider";

    // Ctrl+Z takes the value back, a second Ctrl+Z the filter.
    testsupport::spinEventLoop(50);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return parameter->value() == start; }));
    testsupport::spinEventLoop(50);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(active->layers().size()) == before; }));
    EXPECT_TRUE(waitForCanvas(window, mainView, canvasBefore, -2)) << "the canvas is as it was";

    // The header's menu, for the look.
    header->btnNamePressed();
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(header->menu() && header->menu()->popoverController());
    saveScreenshot(header->menu()->popoverController()->popoverWindow(), QStringLiteral("adjust-header-menu.png"));
    header->menu()->close();

    // Escape in the field closes the catalogue.
    QTest::keyClick(catalogue->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !catalogue->isVisible(); }));
    EXPECT_FALSE(header->addFiltersButton()->pushed());
}

// The catalogue's keys: Return adds the first filter the search found, Escape closes it.
TEST_F(CatalogueRoadTest, ReturnAddsTheFirstHitAndEscapeCloses)
{
    ASSERT_TRUE(openInWindow(640, 400, QSize(1280, 800)));
    QXEffectSelectionController* catalogue = mainView->filtersCatalogController();
    ASSERT_TRUE(catalogue);
    QTest::mouseClick(header->addFiltersButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return catalogue->isVisible(); }));
    const auto active = document->imageProcessor()->activeIPLayer();
    const int before = int(active->layers().size());
    QTest::keyClicks(catalogue->searchField(), QStringLiteral("vignet"));
    int first = -1;
    for (size_t row = 0; row < catalogue->rows().size() && first < 0; ++row)
        if (!catalogue->rows()[row].heading)
            first = int(row);
    ASSERT_GE(first, 0);
    const QString expected = catalogue->rows()[size_t(first)].entry.value(QStringLiteral("Identifier")).toString();
    QTest::keyClick(catalogue->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(active->layers().size()) == before + 1; }));
    EXPECT_EQ(active->layers().last()->identifier(), expected);
    EXPECT_TRUE(catalogue->isVisible());
    QTest::keyClick(catalogue->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !catalogue->isVisible(); }));
}
