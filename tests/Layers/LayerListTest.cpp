/*
 * Checks the layer list against a real document of three adjustment layers: which rows show, how
 * clicks and arrow keys change the active layer and the selection, and how delete, reorder, rename
 * and the row buttons act. Input goes in through mouse and key events, notifications or direct
 * calls to the list and its rows. The outcome is read from the processor (layers, active and
 * edited layer), from the rows, and from the history level, where one user action should cost one
 * step or none. Changes are settled before they are read wherever rows or steps depend on them.
 */
#include "LayersTestDocument.h"

#include "Classes/Commands/QXKeyEventService.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Classes/Layers/QXLayerPictograms.h"
#include "Classes/Layers/Row/QXLayerImageButton.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "Platform/QXNotificationCenter.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace layerstest;

namespace {

// Qt 6.4 compares two empty lists of numbers through a null memcmp: compare them as vectors.
std::vector<qint64> indexes(const QList<qint64>& list)
{
    return { list.begin(), list.end() };
}

// Holds one document and one visible list over it. The document starts with layers 0 to 2 and the
// top one, layer 2, active; the tests below count on that.
class LayerListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<QXLayerListViewController>();
        list->setMainModel(std::static_pointer_cast<QXMainModelProtocol>(doc.document));
        list->resize(300, 260);
        list->show();
        doc.settle();
    }
    // The list goes first, while the document it shows is still alive. The order of the members
    // below gives the same result, as members are destroyed in reverse.
    void TearDown() override { list.reset(); }

    // Rows are found by slot, and slots run against the layer indexes: of the 20 slots, layer 0
    // sits in slot 19 and layer 2 in slot 17.
    QXLayerViewController* row(int layerIndex) const
    {
        return list->rowAtSlot(QXLayerListViewController::slotForLayerIndex(layerIndex));
    }
    // Clicks the middle of the row, then settles so that the caller reads the finished state. The
    // assertion on a missing row leaves this helper, not the calling test.
    void click(int layerIndex, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QXLayerViewController* target = row(layerIndex);
        ASSERT_TRUE(target);
        QTest::mouseClick(target, Qt::LeftButton, modifiers, QPoint(target->width() / 2, target->height() / 2));
        doc.settle();
    }
    // Posts the notification a key press would cause, with this document's state as the sender.
    // The tables below use code 30 for Up and 31 for Down.
    void arrow(quint16 code)
    {
        QXNotificationCenter::defaultCenter().post(QXKeyEventService::QXKeyUpOrDownArrowDidPressNotification,
                                                   doc.state.get(),
                                                   { { QXKeyEventService::QXNotificationUserInfoNSEventKeyCode, code } });
        doc.settle();
    }

    LayersDocument doc;
    std::unique_ptr<QXLayerListViewController> list;
};

// Three layers fill slots 17 to 19, so slots 0 to 16 must be hidden. The drop range of the top
// layer covers 17 and 18 and leaves out 19, so that nothing can be moved below the bottom layer.
TEST_F(LayerListTest, SlotsShowTheTopLayerFirstAndHideTheRest)
{
    EXPECT_EQ(list->outlineView()->numberOfRows(), 20);
    for (int slot = 0; slot < 17; ++slot)
        EXPECT_TRUE(list->isRowHidden(list->outlineView(), slot)) << slot;
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(row(index)) << index;
        EXPECT_EQ(row(index)->layer(), doc.layer(index));
        EXPECT_TRUE(row(index)->isVisible());
    }
    EXPECT_FALSE(list->canDragRow(list->outlineView(), 19)) << "the bottom layer stays";
    EXPECT_TRUE(list->canDragRow(list->outlineView(), 17));
    EXPECT_EQ(list->dropRangeForRow(list->outlineView(), 17), std::make_pair(17, 18));
}

// Clicks and Shift with the arrows, from an active layer and a selection, as the user makes them.
TEST_F(LayerListTest, SelectionTable)
{
    struct Case {
        const char* name;
        qint64 active;
        QList<qint64> selection;
        int clicked; // a layer index, or -1 for a key
        Qt::KeyboardModifiers modifiers;
        quint16 key;
        qint64 expectedActive;
        QList<qint64> expectedSelection;
    };
    // A Shift-click selects the whole span and leaves its upper end active: from active 0 a click
    // on 2 makes 2 active, while from active 2 a click on 0 selects the same three and keeps 2.
    // Ctrl-click takes a selected layer out, except the active one, which stays in. At either end
    // of the list an arrow that has nowhere to go leaves the selection empty.
    const Case cases[] = {
        { "plain click", 2, {}, 0, Qt::NoModifier, 0, 0, {} },
        { "plain click clears a selection", 2, { 1, 2 }, 1, Qt::NoModifier, 0, 1, {} },
        { "Shift-click above the active layer", 0, {}, 2, Qt::ShiftModifier, 0, 2, { 0, 1, 2 } },
        { "Shift-click below the active layer", 2, {}, 0, Qt::ShiftModifier, 0, 2, { 0, 1, 2 } },
        { "Shift-click on the active layer", 1, {}, 1, Qt::ShiftModifier, 0, 1, { 1 } },
        { "Ctrl-click on a selected layer", 2, { 0, 1, 2 }, 1, Qt::ControlModifier, 0, 2, { 0, 2 } },
        { "Ctrl-click on the active layer adds it back", 2, { 1, 2 }, 2, Qt::ControlModifier, 0, 2, { 1, 2 } },
        { "Shift+Up on the top layer", 2, {}, -1, Qt::NoModifier, 30, 2, {} },
        { "Shift+Down on layer 0", 0, {}, -1, Qt::NoModifier, 31, 0, {} },
        { "Shift+Up from layer 0", 0, {}, -1, Qt::NoModifier, 30, 1, { 0, 1 } },
        { "Shift+Down from the top layer", 2, {}, -1, Qt::NoModifier, 31, 2, { 1, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document, so each sets its own active layer and selection before the
        // input and does not lean on the case before it.
        doc.processor->setActiveLayer(doc.layer(int(c.active)));
        doc.settle();
        list->setSelectedLayerIdxs(c.selection);
        if (c.clicked >= 0)
            click(c.clicked, c.modifiers);
        else
            arrow(c.key);
        EXPECT_EQ(doc.activeIndex(), c.expectedActive);
        EXPECT_EQ(indexes(list->selectedLayerIdxs()), indexes(c.expectedSelection));
        // A row is marked when its layer is in the selection or is the active one. After a plain
        // click on layer 0 the selection is empty, yet row 0 is still marked.
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(row(index)->selected(), c.expectedSelection.contains(index) || index == c.expectedActive) << index;
    }
}

// Starting at layer 0, Up gives {0, 1} and then {0, 1, 2}, with the active layer at 1 and then 2.
// Down now takes the top layer off again, where the same key with no selection would have grown it
// downwards, as the last case of the table above shows.
TEST_F(LayerListTest, ShiftArrowsMoveTheEndThatWasClicked)
{
    doc.processor->setActiveLayer(doc.layer(0));
    arrow(30);
    arrow(30);
    EXPECT_EQ(indexes(list->selectedLayerIdxs()), (std::vector<qint64> { 0, 1, 2 }));
    EXPECT_EQ(doc.activeIndex(), 2) << "the top end moves the active layer with it";
    arrow(31);
    EXPECT_EQ(indexes(list->selectedLayerIdxs()), (std::vector<qint64> { 0, 1 }));
    EXPECT_EQ(doc.activeIndex(), 1);
}

// In mode 1 a plain click has two effects: the layer becomes active and is also made the one being
// edited.
TEST_F(LayerListTest, PlainClickInAMaskModeAlsoEditsTheLayer)
{
    doc.state->transitStartWithRelease(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return doc.state->currentMode() == 1; }));
    list->clickSlot(QXLayerListViewController::slotForLayerIndex(1), Qt::NoModifier);
    EXPECT_EQ(doc.activeIndex(), 1);
    EXPECT_EQ(doc.processor->editedLayer(), doc.layer(1));
}

TEST_F(LayerListTest, DeleteCasesAndTheirSteps)
{
    struct Case {
        const char* name;
        QList<qint64> selection;
        int remaining;
        const char* step;
    };
    // With all three selected the lowest must survive, so two go and one remains. With none
    // selected the active layer goes, which is index 2 and is named with the number 3.
    const Case cases[] = {
        { "every layer selected: all but the lowest go", { 0, 1, 2 }, 1, "Layers Deleted" },
        { "nothing selected: the active layer only", {}, 2, "Adjustment Layer 3: Deleted" },
        { "two selected", { 1, 2 }, 1, "Layers Deleted" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case removes layers, so it gets a document and a list of its own.
        LayersDocument fresh;
        QXLayerListViewController freshList;
        freshList.setMainModel(std::static_pointer_cast<QXMainModelProtocol>(fresh.document));
        // The pointer is kept to prove that the survivor is the same layer object and not merely a
        // layer at index 0.
        const auto bottom = fresh.layer(0);
        freshList.setSelectedLayerIdxs(c.selection);
        freshList.removeSelectedLayers();
        fresh.settle();
        EXPECT_EQ(fresh.processor->layers().size(), c.remaining);
        EXPECT_EQ(fresh.layer(0), bottom);
        EXPECT_EQ(fresh.level(), fresh.startLevel + 1) << "one step";
        EXPECT_EQ(fresh.lastStep(), QString::fromUtf8(c.step));
        EXPECT_TRUE(freshList.selectedLayerIdxs().isEmpty()) << "a changed list drops the selection";
    }
}

// Where the rules refuse the marks (the crop mode), a click, a delete and the toggle change nothing.
TEST_F(LayerListTest, RefusedMarksRunNothing)
{
    // The mode must really be reached before the marks are asked about, since the rules depend on
    // the current mode.
    doc.state->transitStartWithRelease(7);
    ASSERT_TRUE(testsupport::waitUntil([&] { return doc.state->currentMode() == 7; }));
    const auto validator = doc.document->validator();
    ASSERT_TRUE(validator);
    // The crop mode's rules refuse all three.
    ASSERT_FALSE(validator->enabledMark(QXLayerListViewController::kLayersChangeSelectMark));
    ASSERT_FALSE(validator->enabledMark(QXLayerListViewController::kLayerDeleteMark));
    ASSERT_FALSE(validator->enabledMark(QXLayerViewController::kLayerDisableMark));
    list->clickSlot(QXLayerListViewController::slotForLayerIndex(0), Qt::NoModifier);
    EXPECT_EQ(doc.activeIndex(), 2);
    const quint64 before = doc.level();
    // The selection is set by hand, so the delete has two layers to work on and the refusal cannot
    // be mistaken for an empty selection.
    list->setSelectedLayerIdxs({ 1, 2 });
    list->removeSelectedLayers();
    doc.settle();
    EXPECT_EQ(doc.processor->layers().size(), 3);
    EXPECT_EQ(doc.level(), before) << "no empty step";
    row(1)->toggleEnabled();
    doc.settle();
    EXPECT_TRUE(doc.layer(1)->isEnabled());
}

TEST_F(LayerListTest, ReorderThroughTheProcessor)
{
    list->setSelectedLayerIdxs({ 1, 2 });
    // Source and target slot are equal, so there must be neither a step nor a loss of the
    // selection.
    list->didMoveRow(list->outlineView(), 17, 17);
    doc.settle();
    EXPECT_EQ(doc.level(), doc.startLevel) << "onto its own slot: nothing";
    EXPECT_EQ(indexes(list->selectedLayerIdxs()), (std::vector<qint64> { 1, 2 }));

    const auto top = doc.layer(2);
    // Moving slot 17 to slot 18 takes the top layer one place down, from index 2 to index 1. It is
    // followed by its pointer, as its index changes.
    list->didMoveRow(list->outlineView(), 17, 18);
    doc.settle();
    EXPECT_EQ(doc.layer(1), top);
    EXPECT_EQ(doc.level(), doc.startLevel + 1);
    EXPECT_TRUE(list->selectedLayerIdxs().isEmpty()) << "a new order drops the selection";
    EXPECT_EQ(row(1)->layer(), top) << "the rows follow";
}

// ---------------------------------------------------------------- rows

TEST_F(LayerListTest, RowRules)
{
    // The checks run in sequence on one list, and each block builds on the state left by the one
    // before: first the top layer is active, then layer 1 is hidden, then layer 0 becomes active.
    QXLayerViewController* bottom = row(0);
    EXPECT_FALSE(bottom->disableStateButton()->isVisibleTo(bottom)) << "the bottom row has no toggle";
    EXPECT_FALSE(bottom->renameByDoubleClickEnabled());
    EXPECT_TRUE(row(1)->renameByDoubleClickEnabled());

    // The active layer is the top one: the visible middle row, not under the pointer, shows no image.
    EXPECT_EQ(row(1)->disableStateImageNames(), std::make_pair(QString(), QString()));
    EXPECT_EQ(row(2)->disableStateImageNames(), std::make_pair(qxlayers::kLayerOn, qxlayers::kLayerOnOver));
    doc.layer(1)->setEnabled(false);
    doc.settle();
    EXPECT_EQ(row(1)->disableStateImageNames(), std::make_pair(qxlayers::kLayerOff, qxlayers::kLayerOffOver))
        << "a hidden layer always shows layer_off";

    doc.processor->setActiveLayer(doc.layer(0));
    doc.settle();
    // Layer 2 is itself still enabled, but it now lies above the active layer, so its button is
    // blocked and shows the picture of a hidden layer.
    EXPECT_FALSE(row(2)->disableStateButton()->isEnabled()) << "above the active layer";
    EXPECT_EQ(row(2)->disableStateImageNames(), std::make_pair(qxlayers::kLayerOff, qxlayers::kLayerOffOver));

    EXPECT_EQ(row(1)->nameLeadingMargin(), 35) << "no mask: no mask thumbnail";
    EXPECT_FALSE(row(1)->maskImageView()->isVisibleTo(row(1)));
    EXPECT_EQ(row(1)->nameTrailingMargin(), 63);
    EXPECT_EQ(row(0)->backgroundColor(),
              KRCommon::uiPropertiesColorForKey(QXLayerViewController::kActiveLayerColorKey));
    EXPECT_EQ(row(1)->backgroundColor(),
              KRCommon::uiPropertiesColorForKey(QXLayerViewController::kInactiveLayerColorKey));
    // Row 1 goes from the inactive to the selected colour by the selection alone; the active layer
    // remains layer 0.
    list->setSelectedLayerIdxs({ 0, 1 });
    EXPECT_EQ(row(1)->backgroundColor(),
              KRCommon::uiPropertiesColorForKey(QXLayerViewController::kSelectedLayerColorKey));
}

// Step names carry the layer's own name, which counts from 1, so layer index 1 appears as
// \"Adjustment Layer 2\".
TEST_F(LayerListTest, VisibilityToggleIsOneStep)
{
    QXLayerViewController* middle = row(1);
    QTest::mouseClick(middle->disableStateButton(), Qt::LeftButton);
    doc.settle();
    EXPECT_FALSE(doc.layer(1)->isEnabled());
    EXPECT_EQ(doc.level(), doc.startLevel + 1);
    EXPECT_EQ(doc.lastStep(), QStringLiteral("Adjustment Layer 2: Disabled"));
}

// Goes through three edits of one row: an empty name, an unchanged name and a new one. The first
// two must leave the history level alone, so the single step at the end belongs to the third.
TEST_F(LayerListTest, RenameInPlace)
{
    QXLayerViewController* middle = row(1);
    QXEditableTextField* field = middle->layerNameField();
    doubleClick(middle, field->geometry().center());
    ASSERT_TRUE(middle->isEditing());
    field->setText(QString());
    QTest::keyClick(field, Qt::Key_Return);
    doc.settle();
    EXPECT_EQ(field->text(), QStringLiteral("Adjustment Layer 2")) << "an empty name brings the old one back";
    EXPECT_EQ(doc.level(), doc.startLevel);

    middle->setEditingEnabled(true);
    QTest::keyClick(field, Qt::Key_Return);
    doc.settle();
    EXPECT_EQ(doc.level(), doc.startLevel) << "the same name registers nothing";

    // The sender is the layer itself, which is how the notification reaches the row of layer 1.
    QXNotificationCenter::defaultCenter().post(QXLayerMenuController::kQXLayerShouldBeRenamedNotification,
                                               doc.layer(1).get());
    ASSERT_TRUE(middle->isEditing()) << "the rename item starts editing";
    field->setText(QStringLiteral("Sky"));
    QTest::keyClick(field, Qt::Key_Return);
    doc.settle();
    EXPECT_EQ(doc.layer(1)->name(), QStringLiteral("Sky"));
    EXPECT_EQ(doc.level(), doc.startLevel + 1);
    // The step is named after the layer's old name, although the layer already carries the new
    // one.
    EXPECT_EQ(doc.lastStep(), QStringLiteral("Adjustment Layer 2: Rename"));
}

TEST_F(LayerListTest, BrushButton)
{
    doc.state->transitStartWithRelease(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return doc.state->currentMode() == 1; }));
    // Clears the edited layer, so the three presses below start from a known state. The first
    // makes layer 1 active, the second makes it edited, and the third lets it go.
    doc.processor->setEditedLayer(nullptr);
    row(1)->onBrush(row(1)->brushButton(), Qt::NoModifier);
    EXPECT_EQ(doc.activeIndex(), 1) << "another layer becomes active";
    row(1)->onBrush(row(1)->brushButton(), Qt::NoModifier);
    EXPECT_EQ(doc.processor->editedLayer(), doc.layer(1)) << "the active layer becomes edited";
    doc.settle();
    EXPECT_EQ(row(1)->brushImageNames().first, qxlayers::kBrushOn);
    EXPECT_EQ(row(1)->backgroundBorderWidth(), 1);
    row(1)->onBrush(row(1)->brushButton(), Qt::NoModifier);
    EXPECT_FALSE(doc.processor->editedLayer()) << "the edited layer is let go";

    // Outside the mask modes the same button opens a menu on a plain click, so the mode changes
    // the button's whole meaning.
    doc.state->transitStartWithRelease(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return doc.state->currentMode() == 2; }));
    row(1)->onBrush(row(1)->brushButton(), Qt::ShiftModifier);
    EXPECT_FALSE(QXSuperPopoverController::currentPopover()) << "Shift-click outside the mask modes opens nothing";
    row(1)->onBrush(row(1)->brushButton(), Qt::NoModifier);
    EXPECT_TRUE(testsupport::waitUntil([] { return QXSuperPopoverController::currentPopover() != nullptr; }))
        << "the mask tool menu";
    // The popover is closed here so that it does not stay open after the row it belongs to is
    // gone.
    if (auto* popover = QXSuperPopoverController::currentPopover())
        popover->closePopover();
}

} // namespace
