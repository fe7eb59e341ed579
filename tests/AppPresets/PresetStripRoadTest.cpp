// The preset strip's road through the real main window: open a JPEG, see rendered thumbnails,
// apply a preset with a click, fade it, undo, save the project, reopen it and export.

#include "tests/AppMainView/MainViewTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/AppPresets/Support/RoadTestSupport.h"

#include "Classes/Presets/Panel/QXPresetCellController.h"
#include "Classes/Presets/Panel/QXPresetCellViewModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Presets/Panel/QXPresetCollectionView.h"
#include "Classes/Presets/Panel/QXPresetViewController.h"
#include "Classes/Presets/Panel/QXPresetViewModel.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/Presets/QXPreset.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using mainviewtest::exportedImage;
using presetsroad::largestDifference;
using presetsroad::filters;
using presetsroad::settle;

// The strip of the window that shows `document`.
QXPresetViewController* stripOf(const std::shared_ptr<QXDocument>& document)
{
    // A widget tree can hold strips of several documents, so the match is on the document pointer
    // itself. A strip that has no model yet is passed over rather than dereferenced.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* child : top->findChildren<QWidget*>())
            if (auto* strip = dynamic_cast<QXPresetViewController*>(child))
                if (strip->model() && strip->model()->mainModel() == document)
                    return strip;
    // Null means no strip shows the document at this moment, which lets a caller poll until one
    // appears.
    return nullptr;
}

} // namespace

// Runs the main window fixture with thumbnail rendering on, since the test waits for a real
// thumbnail in the first cell.
class PresetStripRoadTest : public mainviewtest::MainViewTest {
protected:
    void SetUp() override
    {
        // The switch is static, so it reaches every cell view model in the process. It is set
        // before the base set-up runs, ahead of anything that set-up creates.
        QXPresetCellViewModel::setThumbnailRenderingEnabled(true);
        MainViewTest::SetUp();
    }
    void TearDown() override
    {
        QXPresetCellViewModel::setThumbnailRenderingEnabled(true);
        MainViewTest::TearDown();
        // Renders still under way finish before the next test's documents come.
        testsupport::spinEventLoop(1000);
    }
};

// The export taken right after the click, `applied`, is the reference for the rest of the test:
// the undone fade and the reopened project are both measured against it.
TEST_F(PresetStripRoadTest, ClickFadeUndoSaveReopenExport)
{
    const auto document = openImage(240, 160);
    ASSERT_TRUE(document);
    settle(document);
    document->appState()->setPresetsVisible(true);
    QXPresetViewController* strip = stripOf(document);
    ASSERT_TRUE(strip) << "the main window shows the preset strip";
    // The presets may arrive after the strip does, and the code below reads cell 0 and preset 0,
    // so an empty list has to stop the test here.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !strip->presets().isEmpty(); }, 10000));
    EXPECT_EQ(strip->groupLabel()->text(), QStringLiteral("BASIC"));
    // The cell is looked up again on each poll and checked for null before its thumbnail is read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return strip->cellAt(0) && !strip->cellAt(0)->thumbnail().isNull(); }, 20000))
        << "the first cell gets a rendered thumbnail";

    const auto layer = document->imageProcessor()->activeIPLayer();
    // Filters and pixels are recorded before the click, because the layer is changed in place and
    // its earlier state could not be read afterwards.
    const QStringList filtersBefore = filters(document);
    const QImage before = exportedImage(document);
    const auto preset = strip->presets()[0];
    QTest::mouseClick(strip->cellAt(0), Qt::LeftButton, {}, QPoint(60, 40));
    // The uuid on the layer tells that the preset has arrived. Filters and pixels are read only
    // after the document has settled as well.
    ASSERT_TRUE(testsupport::waitUntil([&] { return layer->presetUUID() == preset->uuid(); }, 10000));
    settle(document);
    EXPECT_NE(filters(document), filtersBefore);
    const QImage applied = exportedImage(document);
    EXPECT_GT(largestDifference(before, applied), 4) << "the preset changes the pixels";
    EXPECT_TRUE(strip->cellAt(0)->pushed());
    strip->grab().save(mainviewtest::screenshotPath(QStringLiteral("preset_strip_pushed.png")));

    // Half the amount, from the pushed cell's slider; undo takes it back.
    const auto history = document->historyManager();
    auto* slider = strip->cellAt(0)->amountSliderView();
    const int y = slider->height() / 2;
    // The drag starts one pixel left of the position for 1.0, at mid-height, and ends at the
    // position for 0.5.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(int(slider->positionForValue(1.0)) - 1, y));
    QTest::mouseMove(slider, QPoint(int(slider->positionForValue(0.5)), y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(slider->positionForValue(0.5)), y));
    // Positions are cut to whole pixels, so the drag may miss 0.5 slightly; 0.45 to 0.55 passes.
    EXPECT_NEAR(layer->effectsAmount(), 0.5, 0.05);
    settle(document);
    // Only the beginning of the action name is compared, so text after the formatted layer name
    // does not matter.
    EXPECT_TRUE(history->undoActionName()->startsWith(QXIPLayer::kQXFiltersAmountActionFormat.arg(layer->name())));
    history->undo();
    settle(document);
    // One undo has to take back the whole drag, press to release. The comparison is exact because
    // the old amount is restored, not reached through pixel positions.
    EXPECT_EQ(layer->effectsAmount(), 1.0);
    EXPECT_LE(largestDifference(applied, exportedImage(document)), 1);

    // Saved and reopened: the new window's strip marks the preset; the export matches.
    const auto reopened = mainviewtest::saveAndReopen(*controller, document,
                                                      QDir(folder.path()).filePath(QStringLiteral("strip.zvrn")));
    ASSERT_TRUE(reopened);
    presetsroad::settle(reopened);
    reopened->appState()->setPresetsVisible(true);
    QXPresetViewController* again = nullptr;
    // The new window may show its strip late, so the search is repeated and its result kept in
    // `again`.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (again = stripOf(reopened)) != nullptr; }, 10000));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The model needs no null check, as the search returns only strips that have one; the cell
        // may still be missing and is checked.
        return again->model()->selectedPresetUUID() == preset->uuid() && again->cellAt(0) && again->cellAt(0)->pushed();
    }, 10000)) << "the reopened strip marks the preset";
    // The fade was undone before saving, so the full-amount image is the one to match. The limit
    // is 2 here, against 1 within the session.
    EXPECT_LE(largestDifference(applied, exportedImage(reopened)), 2);
}
