/*
 * Tests the bar shown while a layer mask is painted and the brush panel with its sliders and
 * presets. The fixture enters the painting mode on a layer and then builds the bar on the same
 * document. Most checks go both ways: a control is used and the brush settings are read, or the
 * settings are changed and the control is read. Sizes are shown as diameters but stored as radii,
 * so many expected numbers differ by a factor of two. The reset tests also compare mask values and
 * count history steps.
 */
#include "tests/Masks/MaskTestSupport.h"

#include "Classes/Commands/QXDocumentCommands.h"

#include "Classes/Masks/Brush/QXBrushControlController.h"
#include "Classes/Masks/Brush/QXDrawingModeController.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"
#include "Frameworks/QXServices/UI/Controls/QXZevraneSliderView.h"
#include "Platform/QXNotificationObserver.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace maskstest;

namespace {

// Holds the document, its edited layer and the bar. The bar is declared last, so it is destroyed
// before the document it follows.
class BrushBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = doc.layer();
        // Painting begins before the bar exists, so the bar takes its first mask snapshot from a
        // layer that has no mask yet.
        doc.enterMode(1, layer);
        bar = std::make_unique<QXDrawingModeController>();
        bar->setMainModel(std::static_pointer_cast<QXMainModelProtocol>(doc.document));
        bar->resize(900, 44);
        bar->show();
    }
    void TearDown() override
    {
        // The bar goes first, so it does not follow the settings while they are put back. The draw
        // state is restored explicitly, as one test ends with it at 2.
        bar.reset();
        brush().resetSettings();
        brush().setDrawState(0);
    }
    QXBrushSettings& brush() { return doc.state()->brushSettings(); }

    MaskDocument doc;
    std::shared_ptr<QXIPLayer> layer;
    std::unique_ptr<QXDrawingModeController> bar;
};

} // namespace

TEST_F(BrushBarTest, ValueButtonsShowTheDiameterAndRoundedPercentages)
{
    // The button shows twice the radius: 2 * 50 = 100.
    EXPECT_EQ(bar->btnSize()->text(), QStringLiteral("100")) << "radius 50";
    brush().setSoftness(37.6);
    EXPECT_EQ(bar->btnSoftness()->text(), QStringLiteral("38%"));
    // 12.5 tells the rounding rules apart: away from zero gives 13, half to even would give 12.
    brush().setOpacity(12.5);
    EXPECT_EQ(bar->btnOpacity()->text(), QStringLiteral("13%")) << "halves away from zero";
    // 2 * 24.75 = 49.5, shown as 50.
    EXPECT_EQ(QXDrawingModeController::sizeTitle(24.75), QStringLiteral("50"));
}

TEST_F(BrushBarTest, SizeSliderSetsHalfTheDiameterRoundedAwayFromZero)
{
    bar->btnSizePressed();
    QXSingleSliderPopoverController* popover = bar->sizeSliderPopoverController();
    ASSERT_NE(popover, nullptr);
    // The slider holds diameters, so its range of 10 to 400 stands for radii from 5 to 200.
    EXPECT_EQ(popover->sliderView()->minimumValue(), 10);
    EXPECT_EQ(popover->sliderView()->maximumValue(), 400);
    EXPECT_TRUE(bar->btnSize()->pushed());
    // Halves are rounded up here: 101 / 2 = 50.5 gives 51, 99 / 2 = 49.5 gives 50, 75 / 2 = 37.5
    // gives 38.
    const struct {
        double slider, radius;
    } cases[] = { { 101, 51 }, { 99, 50 }, { 75, 38 } };
    for (const auto& c : cases) {
        // Calls the slider's callback directly, so the value is exact and does not depend on pixel
        // positions.
        popover->valueDidChangeBlock(c.slider);
        EXPECT_EQ(brush().brushRadius(), c.radius) << "slider " << c.slider;
    }
    // The last input was 75, stored as radius 38, and the slider is set back from the radius: 2 *
    // 38 = 76.
    EXPECT_EQ(popover->sliderView()->value(), 76) << "the open popover follows the settings";
    popover->closePopover();
    // Closing finishes in the event loop, hence the wait. The local popover pointer is not to be
    // used after this.
    EXPECT_TRUE(waitUntil([&] { return !bar->sizeSliderPopoverController(); }));
    EXPECT_FALSE(bar->btnSize()->pushed());
}

TEST_F(BrushBarTest, DraggingTheSizeLabelAddsToTheRadius)
{
    QXFineTuneTextField* label = bar->sizeLabel();
    // Distances are taken from the label's own step width, so the drag is three whole steps
    // whatever that width is.
    const int step = label->stepWidth();
    const QPoint start(label->width() / 2, label->height() / 2);
    QTest::mousePress(label, Qt::LeftButton, {}, start);
    // Built by hand to describe a drag: no button changed in this event, while the left one is
    // held.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(3 * step, 0)), label->mapToGlobal(QPointF(start + QPoint(3 * step, 0))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the move is handled before the release that ends the drag.
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::LeftButton, {}, start + QPoint(3 * step, 0));
    // Three steps add 3 to the radius of 50. Had they gone to the diameter, the radius would be
    // 51.5 before rounding.
    EXPECT_EQ(brush().brushRadius(), 53) << "the radius, not the diameter";
    EXPECT_EQ(bar->btnSize()->text(), QStringLiteral("106"));
}

TEST_F(BrushBarTest, DrawAndEraseFollowTheStateAndTheOptionKey)
{
    EXPECT_TRUE(bar->drawButton()->pushed());
    QXInputEvent option;
    option.modifiers = Qt::AltModifier;
    // Passes the modifiers straight to the state, without a real key press. Alt shows erase while
    // it is held, and the empty event below stands for letting it go.
    doc.state()->flagsChanged(option);
    EXPECT_TRUE(bar->eraseButton()->pushed());
    EXPECT_FALSE(bar->drawButton()->pushed());
    doc.state()->flagsChanged(QXInputEvent {});
    EXPECT_TRUE(bar->drawButton()->pushed());
    EXPECT_FALSE(bar->eraseButton()->pushed());

    QTest::mouseClick(bar->eraseButton(), Qt::LeftButton);
    EXPECT_EQ(brush().drawState(), 1);
    QTest::mouseClick(bar->drawButton(), Qt::LeftButton);
    EXPECT_EQ(brush().drawState(), 0);
    // State 2 is neither draw (0) nor erase (1), so both buttons must come up.
    brush().setDrawState(2);
    EXPECT_FALSE(bar->drawButton()->pushed());
    EXPECT_FALSE(bar->eraseButton()->pushed());

    QTest::mouseClick(bar->showMaskButton(), Qt::LeftButton);
    EXPECT_TRUE(brush().showMask());
    EXPECT_TRUE(bar->showMaskButton()->pushed());
    brush().setShowMask(false);
    EXPECT_FALSE(bar->showMaskButton()->pushed());
}

TEST_F(BrushBarTest, ResetRestoresTheMaskOfWhenPaintingBeganAsOneStepEachTime)
{
    // Painting began on a layer without a mask.
    ASSERT_TRUE(bar->hasInitialMaskSnapshot());
    // A null mask with a snapshot present means that the layer had no mask, which is not the same
    // as having no snapshot.
    EXPECT_EQ(bar->initialMask(), nullptr);
    layer->createMaskAndFillWith(0.7, true);
    doc.settle();
    ASSERT_TRUE(layer->hasMask());
    // Taken after the mask was filled, so the difference below counts the reset alone.
    const quint64 before = doc.level();
    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    doc.settle();
    EXPECT_FALSE(layer->hasMask()) << "no mask when painting began: none now";
    EXPECT_EQ(doc.level(), before + 1);
    EXPECT_EQ(doc.lastStep(), QXDrawingModeController::kBrushResetActionFormat.arg(layer->name()));

    // A layer that had a mask gets that mask back, twice over, as two steps.
    layer->createMaskAndFillWith(0.25, true);
    doc.settle();
    // Leaving the layer and editing it again makes the bar take a new snapshot, now of the mask
    // filled with 0.25. Without this, reset would still go back to no mask.
    doc.processor->setEditedLayer(nullptr);
    doc.processor->setEditedLayer(layer);
    doc.state()->transitStartWithRelease(1);
    doc.settle();
    ASSERT_NE(bar->initialMask(), nullptr) << "a fresh snapshot when the edited layer changed";
    const std::vector<float> initial = maskValues(layer);
    ASSERT_FALSE(initial.empty());
    const quint64 start = doc.level();
    for (int i = 0; i < 2; ++i) {
        layer->createMaskAndFillWith(0.9, true);
        doc.settle();
        // Makes sure that the fill with 0.9 really changed the mask; otherwise the comparison
        // after the reset would pass without any reset.
        ASSERT_NE(maskValues(layer), initial);
        // The command layer's Reset reaches the bar through its notification.
        QXNotificationCenter::defaultCenter().post(QXDocumentCommands::kQXResetToInitialMaskNotification, doc.state().get());
        doc.settle();
        EXPECT_EQ(maskValues(layer), initial) << "reset " << i + 1;
    }
    // Two fills and two resets give two steps, so the fills add none. The second round also shows
    // that the first reset did not use up the snapshot.
    EXPECT_EQ(doc.level(), start + 2);
}

TEST_F(BrushBarTest, DoneEndsPaintingThroughTheBrushApplyCommand)
{
    QTest::mouseClick(bar->doneButton(), Qt::LeftButton);
    // The processor has no edited layer once painting has ended.
    EXPECT_EQ(doc.processor->editedLayer(), nullptr);
}

TEST_F(BrushBarTest, BrushPanelPresetsSetSizeSoftnessAndOpacity)
{
    QXBrushControlController panel;
    panel.setMainModel(std::static_pointer_cast<QXMainModelProtocol>(doc.document));
    EXPECT_FALSE(panel.cloneAndStampMode());
    ASSERT_EQ(panel.buttons().size(), 18);
    // The list starts with the bottom row, so its order is not that of the preset numbers;
    // presetButton looks a button up by number instead.
    EXPECT_EQ(panel.buttons().front()->identifier(), QStringLiteral("br_13")) << "row 0 first, at the bottom";
    EXPECT_GT(panel.presetButton(13)->y(), panel.presetButton(1)->y()) << "br_1 … br_6 form the top row";
    // The step from one button to the next is one pixel less than the width, so their edges
    // overlap.
    EXPECT_EQ(panel.presetButton(2)->x() - panel.presetButton(1)->x(), panel.presetButton(1)->width() - 1)
        << "neighbours share a border";

    // In these rows the radius changes with every six presets: 38, 75, 135. Softness runs through
    // 0, 25, 75 within a row, at opacity 100 for the first three and 50 for the last three. Preset
    // 11 is thus the fifth of the second row: radius 75, softness 25, opacity 50.
    const struct {
        int preset;
        double radius, softness, opacity;
    } table[] = {
        { 1, 38, 0, 100 }, { 2, 38, 25, 100 }, { 3, 38, 75, 100 }, { 4, 38, 0, 50 }, { 6, 38, 75, 50 },
        { 7, 75, 0, 100 }, { 11, 75, 25, 50 }, { 13, 135, 0, 100 }, { 18, 135, 75, 50 },
    };
    for (const auto& row : table) {
        QTest::mouseClick(panel.presetButton(row.preset), Qt::LeftButton);
        EXPECT_EQ(brush().brushRadius(), row.radius) << "br_" << row.preset;
        EXPECT_EQ(brush().softness(), row.softness) << "br_" << row.preset;
        EXPECT_EQ(brush().opacity(), row.opacity) << "br_" << row.preset;
        // The panel's slider shows the diameter as well, so radius 38 reads 76.
        EXPECT_EQ(panel.brushRadiusSlider()->value(), 2 * row.radius) << "br_" << row.preset;
        // Counted over all buttons, so the preset pushed in the round before must have been
        // released.
        int pushed = 0;
        for (QXAbstractButton* button : panel.buttons())
            pushed += button->pushed() ? 1 : 0;
        EXPECT_EQ(pushed, 1);
    }

    // The pushed preset clicked again stays pushed and changes nothing.
    brush().setBrushRadius(90);
    int presetPosts = 0;
    QXNotificationObserver observer(QXCloneAndStampSettings::kQXBrushControlPresetButtonPressedNotification,
        &doc.state()->cloneAndStampSettings(), [&](const QXNotification&) { ++presetPosts; });
    QTest::mouseClick(panel.presetButton(18), Qt::LeftButton);
    EXPECT_TRUE(panel.presetButton(18)->pushed());
    EXPECT_EQ(brush().brushRadius(), 90);
    EXPECT_EQ(presetPosts, 0);
    EXPECT_EQ(panel.brushRadiusSlider()->value(), 180) << "the sliders follow the settings";
}

TEST_F(BrushBarTest, BrushPanelInCloneModeEditsTheCloneSettingsOnly)
{
    // The mode is switched before the panel is given its model, and the panel is expected to come
    // up in clone mode.
    doc.state()->transitStartWithRelease(3);
    doc.settle();
    QXBrushControlController panel;
    panel.setMainModel(std::static_pointer_cast<QXMainModelProtocol>(doc.document));
    ASSERT_TRUE(panel.cloneAndStampMode());
    auto& clone = doc.state()->cloneAndStampSettings();
    int presetPosts = 0;
    QXNotificationObserver observer(QXCloneAndStampSettings::kQXBrushControlPresetButtonPressedNotification, &clone,
        [&](const QXNotification&) { ++presetPosts; });
    QTest::mouseClick(panel.presetButton(7), Qt::LeftButton);
    EXPECT_EQ(clone.brushRadius(), 75);
    EXPECT_EQ(clone.softness(), 0);
    EXPECT_EQ(presetPosts, 1);
    // Preset 7 would have set 75, so the untouched default of 50 shows that the click went to the
    // clone settings alone.
    EXPECT_EQ(brush().brushRadius(), 50) << "the mask brush stays as it was";
    clone.setSoftness(40);
    EXPECT_EQ(panel.softnessSlider()->value(), 40);

    // Pen pressure toggles go through the command layer to the clone settings in mode 3.
    QTest::mouseClick(panel.penAdjustRadiusButton(), Qt::LeftButton);
    EXPECT_TRUE(clone.penAdjustRadius());
    EXPECT_TRUE(panel.penAdjustRadiusButton()->pushed());
    EXPECT_FALSE(brush().penAdjustRadius());
    // Put back here because the fixture's TearDown resets the mask brush, not the clone settings.
    clone.setPenAdjustRadius(false);
    clone.resetSettings();
}
