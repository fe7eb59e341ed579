/*
 * Walks through the filter list in a real application window, as a user would, with mouse and key
 * events sent to the widgets. The first test takes two filters through editing, reordering, reset,
 * deletion, undo, saving, reopening and export; the second looks closely at a single slider drag
 * and the history files it leaves. Most actions finish in a later pass of the event loop, so a
 * step usually waits for its visible result before the next one begins. The steps of the first
 * test build on one another: the filter count, the edited value and the order recorded early are
 * compared again after later steps.
 */
#include "tests/AppMainView/FiltersWindowTestSupport.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Panels/Effects/AdjustHeader/QXZevAdjustHeaderViewController.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"
#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuController.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewModel.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchField.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"
#include "tests/common/PictureDifference.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>

using namespace mainviewtest;

namespace {

const QString kLight = QStringLiteral("LightAdjustmentLayer");
const QString kWhiteBalance = QStringLiteral("WhiteBalanceAdjustmentLayer");

// The names come in layer order, so an index found in this list is also valid for the layer's own
// list.
QList<QString> identifiersOf(const std::shared_ptr<QXIPLayer>& layer)
{
    QList<QString> names;
    for (const auto& filter : layer->layers())
        names << filter->identifier();
    return names;
}

class AdjustListWindowRoadTest : public FiltersWindowTest {
protected:
    // Typed into the catalogue's field and clicked, as a user adds a filter; the filter added.
    static std::shared_ptr<QXIPLayer> addFromCatalogue(QXEffectSelectionController* catalogue,
        const std::shared_ptr<QXIPLayer>& active, const QString& typed, const QString& identifier)
    {
        // Clears what an earlier call typed; otherwise "white" would be appended to "light" and
        // the search would look for both together.
        catalogue->searchField()->selectAll();
        QTest::keyClick(catalogue->searchField(), Qt::Key_Backspace);
        QTest::keyClicks(catalogue->searchField(), typed);
        // A negative row means that the search does not list the filter. It is turned into a null
        // cell, and the function gives up before any click.
        const int row = catalogueRow(catalogue, identifier);
        QXEffectSelectionCellController* cell = row >= 0 ? catalogue->cellAtRow(row) : nullptr;
        if (!cell)
            return nullptr;
        // The pointer over the cell first, as the window system reports it before a click.
        QMouseEvent move(QEvent::MouseMove, QPointF(cell->rect().center()), QPointF(cell->mapToGlobal(cell->rect().center())),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Sent directly to the cell with no button held, then given a moment to take effect before
        // the click.
        QApplication::sendEvent(cell, &move);
        testsupport::spinEventLoop(50);
        // The click counts as done when the layer holds exactly one filter more than before. The
        // new filter is then taken from the end of the list, where additions land.
        const int before = int(active->layers().size());
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        if (!testsupport::waitUntil([&] { return int(active->layers().size()) == before + 1; }))
            return nullptr;
        testsupport::spinEventLoop(50);
        return active->layers().last();
    }
    // Looks the row up afresh on every pass, because the list may create or show it only after the
    // filter has been added.
    static QXFilterViewController* shownRow(QXAdjustListViewController* list, const std::shared_ptr<QXIPLayer>& filter)
    {
        QXFilterViewController* row = nullptr;
        testsupport::waitUntil([&] {
            row = list->filterViewControllerForFilter(filter);
            return row && row->isVisible();
        });
        return row;
    }
    // The row's menu opened from its name, as a click does, and the entry chosen.
    static bool chooseFromRowMenu(QXFilterViewController* row, const QString& title)
    {
        // The header controller is known here only by its base type. The cast gives null for
        // another kind of header, and the function then reports failure.
        auto* header = dynamic_cast<QXAdjustListHeaderController*>(row->headerController());
        if (!header)
            return false;
        // The menu has to be opened by the click itself; it is not opened by a direct call if the
        // click fails to do so.
        QTest::mouseClick(header->nameButton(), Qt::LeftButton);
        QXFilterMenuController* menu = row->menuController();
        if (!menu->menuShown())
            return false;
        for (const auto& item : menu->menu()->items())
            if (item->title() == title && item->isEnabled()) {
                // Goes through the menu's own route for performing an item, then lets the event
                // loop run so that the action can take effect before the caller looks.
                menu->menu()->performItem(*item);
                testsupport::spinEventLoop(50);
                return true;
            }
        // No enabled entry has this title, so the menu is closed again to keep its popover from
        // staying open over the following steps.
        menu->closeMenu();
        return false;
    }
    // Only sends the key press for undo. The change may arrive in a later pass of the event loop,
    // so each caller waits for the value or the filter count it expects.
    static void undo(QWidget* window)
    {
        // A closed menu's popover may have held the keyboard: the window first.
        testsupport::spinEventLoop(50);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        testsupport::spinEventLoop(50);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    }
};

} // namespace

// Open a JPEG, add Light and White Balance from the catalogue, brighten with Light's Exposure
// slider, collapse Light's row, drag it below White Balance, reset it from its menu and undo,
// delete White Balance from its menu and undo, then save the project, reopen it and export:
// the reopened list and the exported pixels are the edited ones.
TEST_F(AdjustListWindowRoadTest, AddEditCollapseReorderResetDeleteUndoSaveReopenExport)
{
    // Marks the save warning as already shown, before the steps that save the project.
    QXUserDefaults::standard().setValue(QXDocument::kQXSaveWarningWasShowKey, true);
    ASSERT_TRUE(openInWindow(640, 400, QSize(1280, 900)));
    const auto active = document->imageProcessor()->activeIPLayer();
    // Taken before a filter is added; it is the reference that the edited picture has to differ
    // from.
    const QImage untouched = exportedImage(document);
    ASSERT_FALSE(untouched.isNull());

    // Two filters from the catalogue, each a row at the bottom of the list.
    QXEffectSelectionController* catalogue = mainView->filtersCatalogController();
    QTest::mouseClick(header->addFiltersButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return catalogue->isVisible(); }));
    const auto light = addFromCatalogue(catalogue, active, QStringLiteral("light"), kLight);
    ASSERT_TRUE(light);
    const auto balance = addFromCatalogue(catalogue, active, QStringLiteral("white"), kWhiteBalance);
    ASSERT_TRUE(balance);
    QTest::keyClick(catalogue->searchField(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !catalogue->isVisible(); }));
    QXFilterViewController* lightRow = shownRow(list, light);
    ASSERT_TRUE(lightRow && shownRow(list, balance));
    // The count includes whatever filters the layer held before, so positions are measured from
    // the end: Light is at count - 2 and White Balance at count - 1. With two filters in all these
    // are 0 and 1.
    const int count = int(active->layers().size());
    ASSERT_EQ(active->layers().indexOf(light), count - 2);

    // Light's Exposure slider, dragged: a value of its own.
    auto* control = sliderFor(lightRow, QStringLiteral("Exposure"));
    ASSERT_TRUE(control);
    const auto exposure = control->parameter();
    const double start = exposure->value();
    auto* slider = control->sliderView();
    // Scrolled into view before the pointer positions are worked out, so the drag acts on a slider
    // that is on screen.
    list->outlineView()->ensureWidgetVisible(slider);
    testsupport::spinEventLoop(50);
    const int y = slider->height() / 2;
    const QPoint from(int(slider->positionForValue(slider->value())), y);
    // The target lies at 80 percent of the range. For a range from -2 to 2 that is -2 + 0.8 * 4 =
    // 1.2. The slider converts the value to a pixel itself, so the test does not depend on its
    // margins.
    const QPoint to(int(slider->positionForValue(slider->minimumValue() + 0.8 * (slider->maximumValue() - slider->minimumValue()))), y);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    // Six even moves, the last of which ends exactly on the target. Over a distance of 120 pixels
    // each move covers 20.
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(slider, from + (to - from) * step / 6);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
    // Read after the button is released. The undo of the reset and the reopened project are both
    // measured against this value.
    const double edited = exposure->value();
    ASSERT_NE(edited, start);
    saveScreenshot(list, QStringLiteral("adjust-road-expanded.png"));

    // A click on the header collapses the row to its header.
    QWidget* lightHeader = lightRow->headerController()->view();
    QTest::mouseClick(lightHeader, Qt::LeftButton, {}, QPoint(lightHeader->width() - 100, lightHeader->height() / 2));
    // The flag alone is not enough, since the row may still be animating. Its height is compared
    // with the bare header only after both conditions hold.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !lightRow->filterViewModel()->expanded() && !lightRow->isAnimatingExpansion(); }));
    EXPECT_EQ(lightRow->rowHeight(), int(QXAdjustListHeaderController::kHeight));
    testsupport::spinEventLoop(300);

    // Dragged by its header below White Balance: one "Position Changed" step.
    auto* balanceRow = list->filterViewControllerForFilter(balance);
    // Read just before the drag, so the earlier edits do not count towards the single step
    // expected from the move.
    const quint64 beforeMove = document->historyManager()->currentLevelOfHistory();
    const QPoint startGlobal = lightHeader->mapToGlobal(lightHeader->rect().center());
    // Four pixels above the lower edge of the target row, so the drop lands after White Balance
    // and not before it.
    const QPoint endGlobal = balanceRow->mapToGlobal(QPoint(20, balanceRow->height() - 4));
    // The path is planned in screen coordinates and converted for each event. Should the header
    // move during the drag, the pointer still follows the same line on the screen.
    QTest::mousePress(lightHeader, Qt::LeftButton, {}, lightHeader->mapFromGlobal(startGlobal));
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(lightHeader, lightHeader->mapFromGlobal(startGlobal + (endGlobal - startGlobal) * step / 8));
    QTest::mouseRelease(lightHeader, Qt::LeftButton, {}, lightHeader->mapFromGlobal(endGlobal));
    // Light moves from count - 2 to count - 1, and White Balance takes the place it left. On a
    // timeout the message prints the order that was found.
    ASSERT_TRUE(testsupport::waitUntil([&] { return active->layers().indexOf(light) == count - 1; }))
        << "order " << identifiersOf(active).join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(active->layers().indexOf(balance), count - 2);
    EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), beforeMove + 1);
    testsupport::spinEventLoop(300);
    // The layer order changes first and the rows may follow later. The row shown for the last
    // index has to be the same controller that the lookup by filter returns; only then can a row
    // be addressed safely through its filter.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return list->filterViewControllerAtRow(list->filterRowForIndex(count - 1)) == list->filterViewControllerForFilter(light);
    })) << "rows rebound to the new order";
    saveScreenshot(list, QStringLiteral("adjust-road-reordered.png"));

    // Reset from the row's menu takes Exposure back to its default; undo brings the edit back.
    lightRow = list->filterViewControllerForFilter(light);
    ASSERT_TRUE(chooseFromRowMenu(lightRow, QXFilterMenuController::kResetTitle));
    ASSERT_TRUE(testsupport::waitUntil([&] { return exposure->value() == exposure->defaultValue(); }));
    undo(window);
    // History keeps values in single precision.
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::abs(exposure->value() - edited) < 1e-5; }));
    EXPECT_EQ(identifiersOf(active).mid(count - 2), (QList<QString> { kWhiteBalance, kLight })) << "after the reset's undo";

    // Delete from White Balance's menu; undo brings it back in its place. The undo above took
    // its step in this pass of the loop and the history records the next one in a later pass,
    // as a user's next click always comes.
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(chooseFromRowMenu(list->filterViewControllerForFilter(balance), QXFilterMenuController::kDeleteTitle));
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(active->layers().size()) == count - 1; }));
    testsupport::spinEventLoop(300);
    // The test still holds the deleted filter through its own shared pointer, so it can be used as
    // a lookup key here.
    EXPECT_EQ(list->filterViewControllerForFilter(balance), nullptr) << "no row shows a deleted filter";
    undo(window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return int(active->layers().size()) == count; }));
    const QList<QString> order = identifiersOf(active);
    EXPECT_EQ(order.mid(count - 2), (QList<QString> { kWhiteBalance, kLight })) << "back in its place";
    EXPECT_EQ(active->layers().indexOf(light), count - 1) << "the filter after it keeps its object";
    // Found by its identifier and not through the earlier pointer, because undoing a deletion may
    // bring the filter back as a different object. Light, which was not deleted, is checked by
    // pointer above.
    const auto restored = active->layers()[qsizetype(order.indexOf(kWhiteBalance))];
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto* row = list->filterViewControllerForFilter(restored);
        return row && row->isVisible();
    }));
    testsupport::spinEventLoop(600);
    // Serves two comparisons. It has to differ from the untouched picture by more than 10, and the
    // reopened document may differ from it by at most 2, so a project that lost its edits could
    // not pass.
    const QImage editedImage = exportedImage(document);
    EXPECT_GT(testsupport::largestDifference(untouched, editedImage), 10) << "the edit shows in the rendered pixels";

    // Save as a project, close, reopen: the list shows the saved order and value.
    ASSERT_TRUE(chooseMenuItem(QXMainMenuController::shared().itemWithAction(QStringLiteral("saveDocumentAs:"))));
    QFileDialog* savePanel = shownFilePanel();
    ASSERT_TRUE(savePanel);
    const QString project = QDir(folder.path()).filePath(QStringLiteral("adjust-road.zvrn"));
    savePanel->selectFile(project);
    // Invoked by name through the meta-object system, because accept is a protected member of the
    // file dialog.
    QMetaObject::invokeMethod(savePanel, "accept");
    // The new file path and the cleared edited flag are awaited separately, and the document is
    // closed only after both.
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->fileURL().toLocalFile() == project; }, 20000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !document->isDocumentEdited(); }, 5000));
    ASSERT_TRUE(chooseMenuItem(QXMainMenuController::shared().itemWithAction(QStringLiteral("performClose:"))));
    // With no document left, the first entry after opening the project can only be the reopened
    // one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().empty(); }, 5000));

    controller->applicationOpenFiles({ project });
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !controller->documents().empty() && controller->documents().front()->documentLoaded();
    }, 20000));
    const auto reopened = controller->documents().front();
    ASSERT_TRUE(waitForMode(*reopened->appState(), QXModeHand));
    QXWindow* again = shownActiveWindow(reopened, QSize(1280, 900));
    ASSERT_TRUE(again);
    auto* reopenedList = shownWidget<QXAdjustListViewController>(again);
    ASSERT_TRUE(reopenedList);
    // The reopened layers are new objects, so from here on they are matched by identifier and
    // position, not by the pointers from the first half.
    const auto reopenedActive = reopened->imageProcessor()->activeIPLayer();
    ASSERT_EQ(int(reopenedActive->layers().size()), count);
    EXPECT_EQ(identifiersOf(reopenedActive), order) << "the saved order";
    // The index comes from the order recorded before saving, which the check above has just
    // compared with the reopened list.
    QXFilterViewController* reopenedRow = shownRow(reopenedList, reopenedActive->layers()[qsizetype(order.indexOf(kLight))]);
    ASSERT_TRUE(reopenedRow);
    auto* reopenedControl = sliderFor(reopenedRow, QStringLiteral("Exposure"));
    ASSERT_TRUE(reopenedControl && reopenedControl->sliderView());
    EXPECT_NEAR(reopenedControl->parameter()->value(), edited, 1e-5);
    EXPECT_NEAR(reopenedControl->sliderView()->value(), slider->value(), 1e-4) << "the slider shows the saved value";
    saveScreenshot(reopenedList, QStringLiteral("adjust-road-reopened.png"));

    // The reopened document renders the edited pixels.
    EXPECT_LE(testsupport::largestDifference(editedImage, exportedImage(reopened)), 2);
}

// Light's Exposure slider dragged step by step, each mouse move in a pass of the event loop of
// its own and sent straight to the slider: the drag is one undo step, its state file waits until
// the button is let go, and undo takes the value back to where the drag began.
TEST_F(AdjustListWindowRoadTest, ASliderDragIsOneUndoStepWrittenOnceItEnds)
{
    ASSERT_TRUE(openInWindow(320, 200, QSize(1280, 900)));
    const auto active = document->imageProcessor()->activeIPLayer();
    // Made by the provider and added to the layer directly. The catalogue has its own coverage
    // above, and this test is only about the drag.
    const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(kLight, active);
    ASSERT_TRUE(light);
    active->addLayer(light);
    // Filled in by the lambda below, which keeps polling until the slider exists and is visible.
    QXContinuousParamViewController* control = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QXFilterViewController* row = list->filterViewControllerForFilter(light);
        // A row can appear before its tool controller does, so both are checked before the slider
        // is looked for.
        if (!row || !row->toolController())
            return false;
        // Expands the row from inside the wait. The check keeps later passes from setting the flag
        // again while the slider is still on its way.
        if (row->filterViewModel() && !row->filterViewModel()->expanded())
            row->filterViewModel()->setExpanded(true);
        control = sliderFor(row, QStringLiteral("Exposure"));
        return control && control->sliderView() && control->sliderView()->isVisible();
    }));
    auto* slider = control->sliderView();
    list->outlineView()->ensureWidgetVisible(slider);
    testsupport::spinEventLoop(300);

    const auto history = document->historyManager();
    const QDir folder(history->historyPath());
    // Counts the state files that lie in the history folder itself, told apart by their extension.
    // The test uses only the difference between two counts, so files from earlier steps do not
    // matter.
    const auto stateFiles = [&] {
        return folder.entryList({ QStringLiteral("*.") + QXHistoryStateFile::kStateExtension }, QDir::Files).size();
    };
    const auto exposure = control->parameter();
    const double start = exposure->value();
    // Level and file count are both recorded before the press, and the checks below are relative
    // to them.
    const quint64 level = history->currentLevelOfHistory();
    const qsizetype files = stateFiles();

    // Builds each event by hand. A move names no button of its own, whereas press and release name
    // the left one. The held argument is the state after the event: the left button for the press
    // and the moves, none for the release.
    const auto send = [&](QEvent::Type type, double x, Qt::MouseButtons held) {
        const QPointF at(x, slider->height() / 2.0);
        QMouseEvent event(type, at, slider->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
            held, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    const double from = slider->positionForValue(slider->value());
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Lets the event loop run between events, so each move is handled in a pass of its own. Were a
    // step recorded per pass, the history level would rise by more than one.
    testsupport::spinEventLoop(20);
    double last = start;
    for (int step = 1; step <= 8; ++step) {
        // Six pixels further each time: the first move is 6 pixels from the start and the eighth
        // is 48, the same point at which the button is released.
        send(QEvent::MouseMove, from + 6.0 * step, Qt::LeftButton);
        testsupport::spinEventLoop(20);
        // Each move has to change the value. Otherwise the single history step could simply come
        // from a drag that changed it only once.
        EXPECT_NE(exposure->value(), last) << "step " << step;
        last = exposure->value();
    }
    // The level has already risen while the button is down; only the writing of the file is held
    // back.
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1) << "the held drag is one step";
    EXPECT_EQ(stateFiles(), files) << "no state file written while the slider is held";

    // Released at the position of the last move, so the release brings no new value and the final
    // comparison with the last one can be exact.
    send(QEvent::MouseButtonRelease, from + 48.0, Qt::NoButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return stateFiles() == files + 1; })) << "the step's state, once";
    // The wait above ends as soon as one file appears. This extra time would let a second file or
    // a late history step show up before the counts are checked again.
    testsupport::spinEventLoop(100);
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_EQ(stateFiles(), files + 1);
    EXPECT_EQ(exposure->value(), last);

    undo(window);
    EXPECT_TRUE(testsupport::waitUntil([&] { return exposure->value() == start; })) << exposure->value();
}
