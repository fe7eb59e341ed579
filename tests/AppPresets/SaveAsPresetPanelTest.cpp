// The save-as-preset panel over a real document and its processor view model.

#include "Support/PresetsTestSupport.h"

#include "Classes/Document/Periphery/QXImageProcessorViewModel.h"
#include "Classes/Presets/QXPresetCreationWindow.h"
#include "Classes/Presets/QXSaveAsPresetViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace presetstest;

class SaveAsPresetPanelTest : public PresetsTest {};

// Takes the filter count from none to one and back, and checks the button at each turn.
TEST_F(SaveAsPresetPanelTest, TheButtonFollowsTheFilterCount)
{
    auto document = openLoaded();
    QXSaveAsPresetViewController panel;
    panel.resize(260, QXSaveAsPresetViewController::kHeight);
    panel.setMainModel(document);
    const auto layer = activeLayer(document);
    // What a fresh document starts with is not assumed; the visible layers decide the expected
    // state.
    const bool startsWithFilters = !layer->visibleLayers().isEmpty();
    EXPECT_EQ(panel.saveButton()->isEnabled(), startsWithFilters);
    // Clearing the layers gives a known start, so the filter added next is really the first one.
    layer->removeAllLayersExceptDevelop(false);
    settle(document);
    EXPECT_FALSE(panel.saveButton()->isEnabled());

    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("LightAdjustmentLayer"), layer);
    layer->addLayer(filter);
    settle(document);
    EXPECT_TRUE(panel.saveButton()->isEnabled()) << "the first filter enables it";
    panel.grab().save(testsupport::screenshotFolder() + QStringLiteral("/presets_save_as_preset_panel.png"));

    // The same document again changes nothing.
    const int observers = panel.registeredObserverCount();
    panel.setMainModel(document);
    EXPECT_EQ(panel.registeredObserverCount(), observers);

    layer->removeLayer(filter);
    settle(document);
    EXPECT_FALSE(panel.saveButton()->isEnabled()) << "the last filter gone disables it";

    // Pressing it opens the name sheet for the active layer.
    layer->addLayer(filter);
    settle(document);
    QTest::mouseClick(panel.saveButton(), Qt::LeftButton);
    QXPresetCreationWindow* sheet = nullptr;
    // The search runs once, without waiting, so the sheet has to be visible by the time the click
    // returns.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = dynamic_cast<QXPresetCreationWindow*>(widget); candidate && candidate->isVisible())
            sheet = candidate;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->nameTextField()->text(), QStringLiteral("Untitled"));
    sheet->cancelButton()->click();
}

// Swaps the document's view model while the panel is attached, then changes both models to see
// which one the panel obeys.
TEST_F(SaveAsPresetPanelTest, AReplacedViewModelIsFollowed)
{
    auto document = openLoaded();
    QXSaveAsPresetViewController panel;
    panel.setMainModel(document);
    const auto old = document->imageProcessorWrapper();
    ASSERT_TRUE(old);
    // The replacement wraps the same processor, so the two models differ only in the counts set by
    // hand here.
    auto replacement = std::make_shared<QXImageProcessorViewModel>(document->imageProcessor());
    // Zero is set before the swap, so the button should be disabled once the panel takes the model
    // over.
    replacement->setFiltersCount(0);
    document->setImageProcessorWrapper(replacement);
    EXPECT_EQ(panel.imageProcessorModel(), replacement);
    // A count of 3 would enable the button if the panel still listened to the old model; with the
    // replacement at 0 it must stay disabled.
    old->setFiltersCount(3);
    EXPECT_FALSE(panel.saveButton()->isEnabled()) << "the old model no longer reaches the panel";
    // The other half of the check: without it, a panel that listens to neither model would pass.
    replacement->setFiltersCount(2);
    EXPECT_TRUE(panel.saveButton()->isEnabled());
}
