// The presets road through the real main window: save the filters as a preset, apply a shipped
// preset, undo, save the project, reopen it and export.

#include "tests/AppMainView/MainViewTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/AppPresets/Support/RoadTestSupport.h"

#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Presets/QXPresetHelpers.h"
#include "Classes/Presets/QXSaveAsPresetViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using presetsroad::largestDifference;
using presetsroad::filters;
using presetsroad::settle;

} // namespace

// Adds nothing to the main window fixture; it gives these tests a suite name of their own.
class PresetsRoadTest : public mainviewtest::MainViewTest {};

// Two presets pass over the same layer: one saved from its own filters, then a shipped one. The
// baseline for undo and reopening is taken between the two, so it includes the user's filter and
// the saved preset's mark.
TEST_F(PresetsRoadTest, SaveApplyUndoSaveReopenExport)
{
    const auto document = openImage(160, 120);
    ASSERT_TRUE(document);
    settle(document);
    const auto processor = document->imageProcessor();
    const auto layer = processor->activeIPLayer();

    // A filter of the user's own, saved as a preset from the right panel.
    const auto light = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("LightAdjustmentLayer"), layer);
    // The added layer makes sure there is a filter to save, whatever the opened document starts
    // with. The enabled save button asserted below depends on it.
    layer->addLayer(light);
    settle(document);
    // Stays null until a panel is found, and the `!panel` test in the loop then keeps the first
    // match.
    QXSaveAsPresetViewController* panel = nullptr;
    // By dynamic_cast: the panel has no meta-object of its own for findChild to match.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())
            if (auto* candidate = dynamic_cast<QXSaveAsPresetViewController*>(child); candidate && !panel)
                panel = candidate;
    ASSERT_TRUE(panel) << "the right panel holds the save-as-preset panel";
    ASSERT_TRUE(panel->saveButton()->isEnabled());
    panel->grab().save(mainviewtest::screenshotPath(QStringLiteral("presets_road_save_panel.png")));
    QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
    QXPresetCreationWindow* sheet = nullptr;
    // The name sheet is a top-level window of its own, so it is looked for there and not under the
    // panel. Only a visible one counts, which leaves out a sheet that exists but is hidden.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = dynamic_cast<QXPresetCreationWindow*>(widget); candidate && candidate->isVisible())
                sheet = candidate;
        return sheet != nullptr;
    }));
    // Setting the text replaces whatever name the field proposes.
    sheet->nameTextField()->setText(QStringLiteral("My Look"));
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    const auto mine = QXPresetService::loadPresetsFromGroupIdentifier(QXPresetGroup::kUserGroupIdentifier);
    // Exactly one user preset may exist, so one left over from elsewhere would fail here. The
    // assertion also guards the reads of element 0 below.
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0]->name(), QStringLiteral("My Look"));
    // Saving also marks the layer with the new preset, although nothing was installed on it.
    EXPECT_EQ(layer->presetUUID(), mine[0]->uuid());
    settle(document);

    // A shipped preset changes the layers and the exported pixels; undo brings them back.
    const QImage before = mainviewtest::exportedImage(document);
    // Every later pixel comparison uses this image, so a failed export ends the test at once.
    ASSERT_FALSE(before.isNull());
    const QStringList filtersBefore = filters(document);
    // Stays null if the group holds no preset of that name, and the assertion after the loop
    // catches that.
    std::shared_ptr<QXPreset> enhancer;
    for (const auto& preset : QXPresetService::loadPresetsFromGroupIdentifier(QStringLiteral("Basic")))
        if (preset->name() == QStringLiteral("Image Enhancer"))
            enhancer = preset;
    ASSERT_TRUE(enhancer);
    const auto history = document->historyManager();
    // Taken right before the install, so that the difference counts the install alone.
    const quint64 level = history->currentLevelOfHistory();
    QXPresetHelpers::installLayersCreatedWithPreset(enhancer, processor);
    // The layer still carries the uuid of the user's preset at this point, so the wait ends only
    // when the shipped one has replaced it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return layer->presetUUID() == enhancer->uuid(); }, 10000));
    settle(document);
    // The whole install has to be one history step, however many layers it changes: from level 3
    // it goes to 4. The single undo below relies on this.
    EXPECT_EQ(history->currentLevelOfHistory(), level + 1);
    EXPECT_NE(filters(document), filtersBefore);
    const QImage applied = mainviewtest::exportedImage(document);
    // A difference above 8 stands well clear of the 1 and 2 tolerated further down, so a real
    // change cannot pass for export noise.
    EXPECT_GT(largestDifference(before, applied), 8) << "the preset changes the pixels";

    history->undo();
    settle(document);
    // The lists must be equal, while the pixels may differ by 1, since the image is exported anew.
    EXPECT_EQ(filters(document), filtersBefore);
    EXPECT_LE(largestDifference(before, mainviewtest::exportedImage(document)), 1) << "undo gives the pixels back";

    // Saved, reopened and exported: the undone state travels.
    const auto reopened = mainviewtest::saveAndReopen(*controller, document,
                                                      QDir(folder.path()).filePath(QStringLiteral("road.zvrn")));
    ASSERT_TRUE(reopened);
    presetsroad::settle(reopened);
    // The project was saved after the undo, so it must hold the user's filter and nothing of the
    // shipped preset.
    EXPECT_EQ(filters(reopened), filtersBefore);
    EXPECT_LE(largestDifference(before, mainviewtest::exportedImage(reopened)), 2);
}
