/*
 * Drives the layer list of a real document window from the outside: mouse, keyboard, menus and the
 * file panel. What the user does to a row or the header goes to the document's image processor and
 * its history manager, and the tests compare all three: rows, processor layers and history level.
 * Many changes arrive through the event loop, so settle() follows each edit before anything is
 * read. The long test builds on itself: each edit adds to the history that is undone, redone,
 * saved and opened again at the end.
 */
#include "MainViewTestHelpers.h"
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Layers/QXLayerListViewController.h"
#include "Classes/Layers/QXLayersListHeaderController.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "tests/common/MouseSupport.h"
#include "tests/common/ProcessorPicture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTest>

using namespace mainviewtest;

namespace {

class LayersRoadTest : public MainViewTest {
protected:
    QXMainMenuController& menus = QXMainMenuController::shared();

    bool choose(QAction* item) { return chooseMenuItem(item); }
    // Gives null without a document, without a window or when no list shows this document. The
    // document is cast to the protocol type that list->document() returns, so that both sides of
    // the comparison have the same type.
    static QXLayerListViewController* layerList(const std::shared_ptr<QXDocument>& document)
    {
        QWidget* window = document ? document->windowForSheet() : nullptr;
        if (!window)
            return nullptr;
        // The one that shows the document (a panel being replaced may linger until deleted).
        for (QWidget* child : window->findChildren<QWidget*>())
            if (auto* list = dynamic_cast<QXLayerListViewController*>(child);
                list && list->document() == std::static_pointer_cast<QXMainModelProtocol>(document))
                return list;
        return nullptr;
    }
    // The processor's picture, small.
    static QImage rendered(const std::shared_ptr<QXDocument>& document)
    {
        // The pictures here are 240 × 160, so 120 × 80 is half the size in the same 3:2 shape.
        return testsupport::renderedPicture(*document->imageProcessor(), QSizeF(120, 80));
    }
    // Names in the processor's order, which runs from the bottom layer up: last() is the row at
    // the top of the list.
    static QStringList names(const std::shared_ptr<QXDocument>& document)
    {
        QStringList result;
        for (const auto& layer : document->imageProcessor()->layers())
            result << layer->name();
        return result;
    }
    // Waits until the history takes registrations again, then lets queued events run for 60 ms
    // more. A wait that times out does not fail here; it shows up in the checks that follow.
    static void settle(const std::shared_ptr<QXDocument>& document)
    {
        testsupport::waitUntil([&] { return !document->historyManager()->disableHistoryRegistration(); });
        testsupport::spinEventLoop(60);
    }
    // A press, a move held down past the drag distance and a release, as a user drags a row.
    static void drag(QWidget* row, QPoint from, QPoint toInRow)
    {
        // Both points are in the row's own coordinates, and the target may lie outside the row,
        // with a negative y when it is above. The moves are sent as hand-built events that carry
        // the left button as held, since a move without it would not read as a drag.
        QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, from);
        for (const QPoint at : { from + QPoint(0, 8), toInRow }) {
            QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(row, &move);
        }
        QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, toInRow);
    }
};

// In the real window: Alt-click adds an adjustment layer, it gets a filter, is renamed in place, dragged
// to another slot and set to 50 % opacity in the popover (the rendered picture changes); every step
// undoes back to the start; the project is saved and opened again with the same list.
TEST_F(LayersRoadTest, AddFilterRenameDragOpacityUndoSaveReopen)
{
    QXUserDefaults::standard().setValue(QXDocument::kQXSaveWarningWasShowKey, true);
    const auto document = openImage(240, 160);
    ASSERT_TRUE(document);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    QWidget* window = document->windowForSheet();
    // A widget can hold the keyboard focus only while its window is active, and the rename below
    // types into a field.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QXLayerListViewController* list = layerList(document);
    ASSERT_TRUE(list) << "the right panel holds the layer list";
    ASSERT_TRUE(list->document()) << "the list shows the document";
    ASSERT_TRUE(list->header()) << "the list made its header";
    auto* header = dynamic_cast<QXLayersListHeaderController*>(list->header());
    ASSERT_TRUE(header);
    const auto images = document->imageProcessor();
    const auto history = document->historyManager();
    // Counts, names and history level are taken as the start and later checks are relative to
    // them, so the test does not depend on how many layers a fresh document has.
    const qsizetype startCount = images->layers().size();
    const QStringList startNames = names(document);
    const quint64 start = history->currentLevelOfHistory();
    const QImage before = rendered(document);
    ASSERT_FALSE(before.isNull()) << "the processor renders";

    // Alt-click on the add button: a new adjustment layer at once, active, one step.
    QTest::mouseClick(header->addLayerButton(), Qt::LeftButton, Qt::AltModifier);
    settle(document);
    ASSERT_EQ(images->layers().size(), startCount + 1);
    const auto added = images->layers().last();
    // activeLayer() hands out the protocol type, so the layer is cast to it before the two
    // addresses are compared.
    EXPECT_EQ(images->activeLayer().get(), static_cast<QXLayerProtocol*>(added.get()));
    EXPECT_FALSE(QXSuperPopoverController::currentPopover());

    // A filter that brightens.
    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QStringLiteral("LightAdjustmentLayer"), added);
    ASSERT_TRUE(filter);
    // The filter is itself a layer and goes in as a child of the added one, so the processor's
    // top-level count stays at startCount + 1.
    added->addLayer(filter);
    settle(document);
    // Only the exposure effect is moved. Were it missing, nothing would change and the wait for a
    // different picture further down would time out.
    for (const auto& effect : filter->effects())
        if (effect->identifier() == QStringLiteral("RAVXExposureEffect"))
            effect->parameters().first()->setValue(1.0);
    settle(document);

    // Renamed in place.
    QXLayerViewController* row = list->rowForLayer(added);
    ASSERT_TRUE(row);
    QXEditableTextField* field = row->layerNameField();
    // The double-click goes to the row, at the place of the name field, and it is the row that has
    // to switch to editing.
    testsupport::doubleClick(row, field->geometry().center());
    ASSERT_TRUE(row->isEditing());
    // With the old name selected the typed text replaces it instead of being added to it; Return
    // then commits the edit.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Brighter"));
    QTest::keyClick(field, Qt::Key_Return);
    settle(document);
    EXPECT_EQ(added->name(), QStringLiteral("Brighter"));

    // A second layer on top, then the renamed row dragged above it: one step through the processor.
    QTest::mouseClick(header->addLayerButton(), Qt::LeftButton, Qt::AltModifier);
    settle(document);
    ASSERT_EQ(images->layers().size(), startCount + 2);
    // Both rows are looked up after the new layer has settled, since a row pointer from before
    // might belong to a row the list has replaced.
    row = list->rowForLayer(added);
    QXLayerViewController* topRow = list->rowForLayer(images->layers().last());
    ASSERT_TRUE(row && topRow);
    const quint64 beforeDrag = history->currentLevelOfHistory();
    // Aims 4 pixels below the top row's upper edge, so the drop lands above that row. The point
    // goes through global coordinates into those of the dragged row, as drag() expects: if the top
    // row sits 40 pixels higher, the target's y is 4 - 40 = -36.
    const QPoint target = row->mapFromGlobal(topRow->mapToGlobal(QPoint(topRow->width() / 2, 4)));
    drag(row, QPoint(row->width() / 2, row->height() / 2), target);
    settle(document);
    EXPECT_EQ(images->layers().last(), added) << "moved to the top";
    // The whole drag counts as one step, however many moves it took.
    EXPECT_EQ(history->currentLevelOfHistory(), beforeDrag + 1);

    // 50 % opacity in the popover: the picture changes.
    images->setActiveLayer(added);
    settle(document);
    // Assigned anew at each poll, so when the wait ends it holds the picture with the filter at
    // full opacity, the reference for the half-opacity check.
    QImage full;
    EXPECT_TRUE(testsupport::waitUntil([&] { return (full = rendered(document)) != before; }, 10000)) << "the filter shows";
    ASSERT_TRUE(header->opacityButton()->isEnabled()) << "the header follows the processor of the loaded image";
    QTest::mouseClick(header->opacityButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXSuperPopoverController::currentPopover() != nullptr; }));
    QXSingleSliderPopoverController* content = header->layerOpacityPopoverController();
    ASSERT_TRUE(content);
    QWidget* slider = content->sliderView();
    // A click in the middle of the slider asks for half of its range.
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, slider->rect().center());
    settle(document);
    // The tolerance leaves room for the pixel the click lands on: 0.44 to 0.56 passes.
    EXPECT_NEAR(added->amount(), 0.5, 0.06);
    // Compared with the title of the amount really reached, because the click may give 0.49 or
    // 0.51 instead of exactly 0.5.
    EXPECT_EQ(header->opacityButton()->text(), QXLayersListHeaderController::opacityTitle(added->amount()));
    QXSuperPopoverController::currentPopover()->closePopover();
    settle(document);
    // The render follows the change on the processing queue: wait for the new picture.
    EXPECT_TRUE(testsupport::waitUntil([&] { return rendered(document) != full; }, 10000)) << "half the filter";

    // Every step undoes, back to the start.
    int undos = 0;
    // The limit of 20 ends the loop if undoing stops lowering the level; the check of the level
    // after it then fails instead of the test hanging.
    while (history->currentLevelOfHistory() > start && undos < 20) {
        ASSERT_TRUE(choose(menus.itemWithIdentifier(QStringLiteral("QXUIIdUndo"))));
        settle(document);
        ++undos;
    }
    EXPECT_EQ(history->currentLevelOfHistory(), start);
    EXPECT_EQ(names(document), startNames);
    // Seven edits are named and six steps are enough, so two of them may share a step.
    EXPECT_GE(undos, 6) << "add, filter, parameter, rename, add, move, opacity";
    // Everything is redone before saving, so the project holds the edited layers and not the start
    // state the undos led back to.
    while (history->canRedo()) {
        ASSERT_TRUE(choose(menus.itemWithIdentifier(QStringLiteral("QXUIIdRedo"))));
        settle(document);
    }
    const QStringList edited = names(document);
    EXPECT_EQ(edited.size(), startCount + 2);
    EXPECT_EQ(edited.last(), QStringLiteral("Brighter"));

    // Saved as a project and opened again: the same list.
    ASSERT_TRUE(choose(menus.itemWithAction(QStringLiteral("saveDocumentAs:"))));
    QFileDialog* panel = shownFilePanel();
    ASSERT_TRUE(panel);
    const QString project = QDir(folder.path()).filePath(QStringLiteral("layers.zvrn"));
    panel->selectFile(project);
    // accept() is protected in QFileDialog, so it is invoked by name as a slot.
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->fileURL().toLocalFile() == project; }, 20000));
    // The new URL alone is not enough: the edited flag has to clear too, so that closing has no
    // unsaved changes to ask about.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !document->isDocumentEdited(); }, 5000));
    ASSERT_TRUE(choose(menus.itemWithAction(QStringLiteral("performClose:"))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->documents().empty(); }, 5000));
    controller->applicationOpenFiles({ project });
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The empty() test has to come first, as front() on an empty container is undefined.
        return !controller->documents().empty() && controller->documents().front()->documentLoaded();
    }, 20000));
    const auto reopened = controller->documents().front();
    ASSERT_TRUE(waitForMode(*reopened->appState(), QXModeHand));
    EXPECT_EQ(names(reopened), edited);
    // The earlier list went with the closed window, so it is looked up again from the new
    // document.
    QXLayerListViewController* reopenedList = layerList(reopened);
    ASSERT_TRUE(reopenedList);
    testsupport::spinEventLoop(50);
    for (qsizetype index = 0; index < edited.size(); ++index) {
        // Layer indexes count from the bottom while the list has the top layer first, so the index
        // is turned into a slot before the row is asked for.
        QXLayerViewController* shown = reopenedList->rowAtSlot(QXLayerListViewController::slotForLayerIndex(index));
        ASSERT_TRUE(shown) << index;
        EXPECT_EQ(shown->layerNameField()->text(), edited[index]) << index;
    }
}

} // namespace

// Every layer has its whole row in sight: in a fresh document and after each added layer.
TEST_F(LayersRoadTest, TheListShowsARowForEveryLayer)
{
    const auto document = openImage(240, 160);
    ASSERT_TRUE(document);
    ASSERT_TRUE(waitForMode(*document->appState(), QXModeHand));
    QWidget* window = document->windowForSheet();
    window->resize(1280, 900);
    window->show();
    testsupport::spinEventLoop(200);
    QXLayerListViewController* list = layerList(document);
    ASSERT_TRUE(list);
    auto* header = dynamic_cast<QXLayersListHeaderController*>(list->header());
    ASSERT_TRUE(header);
    const auto images = document->imageProcessor();
    // An ASSERT in here leaves only this lambda, not the test: the failure is recorded and the
    // test goes on with the next step.
    const auto expectWholeRows = [&] {
        testsupport::spinEventLoop(100);
        QWidget* viewport = list->outlineView()->viewport();
        for (const auto& layer : images->layers()) {
            QXLayerViewController* row = list->rowForLayer(layer);
            ASSERT_TRUE(row) << layer->name().toStdString();
            EXPECT_TRUE(row->isVisible());
            // The row's rectangle in viewport coordinates. contains() wants all of it inside: in a
            // viewport 200 pixels high, a 40-pixel row starting at y = 170 would end at 210 and
            // fail.
            const QRect shown(row->mapTo(viewport, QPoint(0, 0)), row->size());
            EXPECT_TRUE(viewport->rect().contains(shown)) << layer->name().toStdString() << " of " << images->layers().size();
        }
    };
    expectWholeRows();
    for (int added = 0; added < 2; ++added) {
        QTest::mouseClick(header->addLayerButton(), Qt::LeftButton, Qt::AltModifier);
        settle(document);
        expectWholeRows();
    }
    // Alt let go, as a user's hand leaves it: the modifiers are clear for whatever comes next.
    QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
}
