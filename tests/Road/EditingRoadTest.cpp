// The editing window as a photographer works it, from the application's start-up and through the
// widgets a user clicks: the filter list's rows and headers, the catalogue's keys, the
// save-as-preset sheet, the layer rows and the before/after split.
#include "RoadHarness.h"
#include "tests/AppMainView/FilterRowsLayout.h"

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/MainView/TopBar/QXZevTopbarViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowController.h"
#include "Classes/Canvas/Compare/QXSCompareViewController.h"
#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderProtocol.h"
#include "Classes/Panels/Effects/AdjustList/QXAdjustListViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterViewModel.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Presets/QXSaveAsPresetViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"
#include "Frameworks/QXServices/UI/Controls/QXSearchField.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "tests/common/MouseSupport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace road;
using mainviewtest::expectRowsStacked;

namespace {

class EditingRoadTest : public RoadTest {
protected:
    // The photo given to the program as its argument, loaded in a roomy window.
    QWidget* openPhoto()
    {
        startApplication({ writeJpeg(QStringLiteral("street.jpg"), 600, 400) });
        if (!testsupport::waitUntil([&] { return frontDocument() && frontDocument()->documentLoaded(); }, 20000))
            return nullptr;
        document = frontDocument();
        if (!waitForLoaded(document))
            return nullptr;
        QWidget* window = windowOf(document);
        window->resize(1400, 900);
        activate(window);
        testsupport::spinEventLoop(200);
        return window;
    }

    std::shared_ptr<QXDocument> document;
};

} // namespace

// A filter found with the catalogue's keys, its header clicked closed and open again, and the
// filters saved as a preset under a typed name: nothing the user did not ask for leaves the list.
TEST_F(EditingRoadTest, CatalogueKeysHeaderClicksAndSaveAsPreset)
{
    QWidget* window = openPhoto();
    ASSERT_TRUE(window);
    auto* list = shownPart<QXAdjustListViewController>(window);
    ASSERT_TRUE(list) << "the filter list shows";
    expectRowsStacked(list);
    const auto active = document->imageProcessor()->activeIPLayer();
    const qsizetype filtersBefore = active->layers().size();

    // The catalogue's key, a typed name, Return adds the first hit, Escape closes it.
    auto* main = dynamic_cast<QXMainViewController*>(document->mainViewController());
    QXEffectSelectionController* catalogue = main ? main->filtersCatalogController() : nullptr;
    ASSERT_TRUE(catalogue);
    press(window, QKeySequence(Qt::ControlModifier | Qt::Key_L));
    ASSERT_TRUE(testsupport::waitUntil([&] { return catalogue->isVisible(); }, 5000));
    QTest::keyClicks(catalogue->searchField(), QStringLiteral("vignet"));
    QTest::keyClick(catalogue->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return active->layers().size() == filtersBefore + 1; }))
        << "Return adds the hit";
    const auto vignette = active->layers().last();
    EXPECT_EQ(vignette->identifier(), QStringLiteral("VignetteAdjustmentLayer"));
    QTest::keyClick(catalogue->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !catalogue->isVisible(); })) << "Escape closes it";

    // The new filter's header strip: a click folds the row, another opens it; the filters stay.
    QXFilterViewController* row = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        row = list->filterViewControllerForFilter(vignette);
        return row && row->isVisible() && row->headerController();
    }));
    list->outlineView()->ensureWidgetVisible(row);
    QWidget* header = row->headerController()->view();
    const bool expanded = row->filterViewModel()->expanded();
    const QPoint strip(header->width() * 3 / 4, header->height() / 2);
    for (const bool expect : { !expanded, expanded }) {
        QTest::mouseClick(header, Qt::LeftButton, {}, strip);
        EXPECT_TRUE(testsupport::waitUntil([&] { return row->filterViewModel()->expanded() == expect; }, 3000));
        testsupport::spinEventLoop(QXFilterViewController::kExpandAnimationMs + 100);
        EXPECT_EQ(active->layers().size(), filtersBefore + 1) << "a header click removes no filter";
        EXPECT_TRUE(row->isVisible());
        expectRowsStacked(list);
    }

    // Save as Preset: the sheet at its designed size, the proposed name replaced by typing,
    // Return saves.
    auto* saving = shownPart<QXSaveAsPresetViewController>(window);
    ASSERT_TRUE(saving && saving->saveButton()->isEnabled());
    QPointer<QXPresetCreationWindow> sheet;
    whenShown<QXPresetCreationWindow>([&sheet](QXPresetCreationWindow* shown) { sheet = shown; });
    QTest::mouseClick(saving->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet != nullptr; })) << "the name sheet shows";
    testsupport::spinEventLoop(100);
    EXPECT_LT(sheet->height(), 240);
    EXPECT_LE(sheet->okButton()->geometry().bottom(), sheet->height());
    QWidget* typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : sheet->nameTextField();
    QTest::keyClicks(typedInto, QStringLiteral("My Street Look"));
    QTest::keyClick(typedInto, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    QStringList saved;
    for (const auto& preset : QXPresetService::loadPresetsFromGroupIdentifier(QXPresetGroup::kUserGroupIdentifier))
        saved << preset->name();
    EXPECT_EQ(saved, QStringList { QStringLiteral("My Street Look") });
}

// Layers added from the menu each get a whole row; a click on a row makes its layer the active
// one as an undoable step; the Compare button splits the canvas, its line follows a drag and a
// double click puts it back in the middle, and the button ends the split.
TEST_F(EditingRoadTest, LayerRowsAndTheBeforeAfterSplit)
{
    QWidget* window = openPhoto();
    ASSERT_TRUE(window);
    const auto processor = document->imageProcessor();
    auto* layers = shownPart<QXLayerListViewController>(window);
    ASSERT_TRUE(layers) << "the layer list shows";
    const auto expectWholeRows = [&] {
        testsupport::spinEventLoop(100);
        QWidget* viewport = layers->outlineView()->viewport();
        for (const auto& layer : processor->layers()) {
            QXLayerViewController* row = layers->rowForLayer(layer);
            ASSERT_TRUE(row) << layer->name().toStdString();
            EXPECT_TRUE(row->isVisible());
            EXPECT_TRUE(viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size())))
                << layer->name().toStdString() << " of " << processor->layers().size();
        }
    };
    expectWholeRows();
    const qsizetype count = processor->layers().size();
    for (int added = 1; added <= 2; ++added) {
        ASSERT_TRUE(chooseMenuItem(window, QStringLiteral("Layers"), QStringLiteral("New Adjustment Layer")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return processor->layers().size() == count + added; }));
        ASSERT_TRUE(waitUntilIdle(window));
        testsupport::waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }, 2000);
        expectWholeRows();
    }

    // The photo's own row clicked: it is the active layer, as a step Undo takes back.
    const auto photo = std::dynamic_pointer_cast<QXIPLayer>(processor->layers().first());
    QXLayerViewController* photoRow = layers->rowForLayer(photo);
    ASSERT_TRUE(photoRow);
    const auto history = document->historyManager();
    const quint64 level = history->currentLevelOfHistory();
    QTest::mouseClick(photoRow, Qt::LeftButton, {}, QPoint(photoRow->width() * 3 / 5, photoRow->height() / 2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return processor->activeIPLayer() == photo; }, 3000));
    EXPECT_TRUE(testsupport::waitUntil([&] { return history->currentLevelOfHistory() == level + 1; }));
    EXPECT_TRUE(history->undoActionName().value_or(QString()).endsWith(QStringLiteral(": Activated")))
        << history->undoActionName().value_or(QString()).toStdString();

    // The before/after split from the top bar's button.
    QXWindowController* controller = QXDocumentController::windowControllerOf(*document);
    auto* topbar = controller ? dynamic_cast<QXZevTopbarViewController*>(controller->topbarController()) : nullptr;
    ASSERT_TRUE(topbar && topbar->toggleCompareButton());
    auto* compare = shownPart<QXSCompareViewController>(window);
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->compareMode(), 0u) << "a document opens without the split";
    QTest::mouseClick(topbar->toggleCompareButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return compare->compareMode() == 1u && !compare->splitLineView()->isHidden(); }));
    testsupport::spinEventLoop(400);
    QXSSplitLineView* line = compare->splitLineView();
    const QRectF picture = compare->mainViewContentFrame();
    ASSERT_GT(picture.width(), 100);
    const QPoint grip(line->width() / 2, line->height() / 2);
    const QPointF target = line->mapFrom(compare, QPointF(picture.left() + picture.width() * 0.3, compare->height() / 2.0));
    QTest::mousePress(line, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, target, line->mapToGlobal(target), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line, &move);
    QTest::mouseRelease(line, Qt::LeftButton, {}, target.toPoint());
    EXPECT_LT(compare->splitFactor(), 0.45) << "the line follows the drag";
    EXPECT_GE(compare->splitLineCentre(), picture.left()) << "and stays on the picture";
    testsupport::doubleClick(line, QPoint(line->width() / 2, line->height() / 2));
    EXPECT_TRUE(testsupport::waitUntil([&] { return std::abs(compare->splitFactor() - QXSCompareViewController::defaultSplitFactor) < 1e-6; }))
        << "a double click puts it back in the middle";
    QTest::mouseClick(topbar->toggleCompareButton(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return compare->compareMode() == 0u; }));
}
