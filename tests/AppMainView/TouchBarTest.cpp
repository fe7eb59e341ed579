/*
 * Checks the touch bar controller against a document model from the shared fixture. Tests attach
 * the model, make items by identifier, then push changes from both ends: through the app state or
 * its settings, expecting the widgets to follow, and through the widgets, expecting the state, a
 * setting or a notification to follow. The item tables are static functions and are read without a
 * controller. Where a test goes through the controller's accessors, it makes the item first and
 * holds it until the end.
 */
#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/TouchBar/Panels/QXMaskTouchBarControllers.h"
#include "Classes/Application/MainView/TouchBar/QXTouchBarController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXEraseSettings.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "tests/common/TestSupport.h"

#include <QTest>

#include <memory>

namespace {

class TouchBarTest : public mainviewtest::MainViewTest {
protected:
    // Takes ownership of the widget the controller makes, so it is deleted when the caller's
    // pointer leaves scope. An identifier that makes nothing gives an empty pointer, which tests
    // as false.
    std::unique_ptr<QWidget> item(QXTouchBarController& controller, const QString& identifier)
    {
        return std::unique_ptr<QWidget>(controller.makeItemForIdentifier(identifier));
    }
};

TEST_F(TouchBarTest, EachModeHasItsItemsAndModesWithoutAPanelOnlyTheProxy)
{
    using C = QXTouchBarController;
    // These modes list the proxy alone. The number is streamed into the message because the whole
    // loop shares one expectation.
    for (quint64 mode : { 0, 99, 100, 200, 1001, 1006, 1009 })
        EXPECT_EQ(C::defaultItemIdentifiersForMode(mode), QStringList { C::kOtherItemsProxy }) << mode;
    EXPECT_EQ(C::defaultItemIdentifiersForMode(2), (QStringList { C::kHandGroup, C::kOtherItemsProxy }));
    // The lists are compared with their order, so moving an item fails the test too. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(C::defaultItemIdentifiersForMode(5),
        (QStringList { C::kSliderLabel, C::kEraseSlider, C::kFixedSpaceSmall, C::kEraseGroup, C::kOtherItemsProxy }));
    EXPECT_EQ(C::defaultItemIdentifiersForMode(6),
        (QStringList { C::kDenoiseScrubber, C::kFixedSpaceSmall, C::kDenoiseApply, C::kOtherItemsProxy }));
    EXPECT_EQ(C::defaultItemIdentifiersForMode(1008), (QStringList { C::kFilterTransform, C::kOtherItemsProxy }));

    // Every listed item can be made; an identifier outside the table makes none.
    const auto document = openStartScreen();
    QXTouchBarController controller;
    controller.setMainModel(document);
    // The proxy and the small space appear in the lists but are skipped here, as the test asks for
    // widgets only for the remaining identifiers.
    for (quint64 mode : { 1, 2, 3, 4, 5, 6, 7, 9, 10, 1002, 1003, 1005, 1007, 1008 })
        for (const QString& identifier : C::defaultItemIdentifiersForMode(mode))
            if (identifier != C::kOtherItemsProxy && identifier != C::kFixedSpaceSmall) {
                EXPECT_TRUE(item(controller, identifier)) << identifier.toStdString();
            }
    EXPECT_FALSE(item(controller, QStringLiteral("com.Zevrane.TouchBar.Nothing")));
}

TEST_F(TouchBarTest, TheToolModeSegmentsHaveNoCropForThePhotoshopHosts)
{
    using C = QXTouchBarController;
    // One command line and the segments it must give. The two lists run in parallel: widths[i]
    // belongs to modes[i].
    struct Case {
        QStringList arguments;
        QList<quint64> modes;
        QList<int> widths;
    };
    // The plain app and the Lightroom owner get five segments. The Photoshop and Elements owners
    // lose mode 7, which was last, so mode 6 moves to the end and its width goes from 63 to the 60
    // of an end segment.
    const Case cases[] = {
        { { "app" }, { 4, 3, 5, 6, 7 }, { 59, 63, 63, 63, 60 } },
        { { "app", "-QXPluginMode", "-QXLightroomPluginOwner" }, { 4, 3, 5, 6, 7 }, { 59, 63, 63, 63, 60 } },
        { { "app", "-QXPluginMode", "-QXPhotoshopPluginOwner" }, { 4, 3, 5, 6 }, { 59, 63, 63, 60 } },
        { { "app", "-QXPluginMode", "-QXElementsPluginOwner" }, { 4, 3, 5, 6 }, { 59, 63, 63, 60 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QList<quint64> modes;
        QList<int> widths;
        // The host is described by a manager built from the row's own arguments, so one test
        // process can cover every row.
        for (const auto& segment : C::modeSegmentsForHost(QXSPluginModeManager(c.arguments))) {
            modes << segment.mode;
            widths << segment.width;
        }
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(widths, c.widths);
    }
    // A segment starts its mode.
    const auto document = openImage();
    QXTouchBarController controller;
    controller.setMainModel(document);
    const auto control = item(controller, C::kModesSegmentedControl);
    ASSERT_TRUE(control);
    const auto buttons = control->findChildren<QXTouchBarButton*>();
    // This must stop the test on failure, because the next line indexes the list.
    ASSERT_EQ(buttons.size(), 5);
    // The second button stands for the second segment, mode 3 in the first row of the table.
    buttons[1]->click();
    // The mode is polled for up to 3000 ms, since the change need not be finished when the click
    // returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == QXModeClone; }, 3000));
}

TEST_F(TouchBarTest, TheEraseSliderShowsTwiceTheRadiusAndWritesHalfItRoundedAwayFromZero)
{
    const auto document = openStartScreen();
    QXTouchBarController controller;
    controller.setMainModel(document);
    QXEraseSettings& erase = document->appState()->eraseSettings();
    // Set before the slider is made, so the first check covers the value it starts with: radius 10
    // shows as 20.
    erase.setBrushRadius(10);
    const auto slider = item(controller, QXTouchBarController::kEraseSlider);
    ASSERT_EQ(controller.eraseSlider(), slider.get());
    EXPECT_EQ(controller.eraseSlider()->value(), 20);
    // An odd value shows the rounding: 55 / 2 = 27.5 becomes a radius of 28, and twice that moves
    // the slider itself on to 56.
    controller.eraseSlider()->setValue(55);
    EXPECT_DOUBLE_EQ(erase.brushRadius(), 28);
    EXPECT_EQ(controller.eraseSlider()->value(), 56); // brought back in line by the change
}

TEST_F(TouchBarTest, TheDenoiseScrubberFitsItsPresetsAndASelectionIsPostedByIndex)
{
    const auto document = openStartScreen();
    QXTouchBarController controller;
    controller.setMainModel(document);
    const auto scrubber = item(controller, QXTouchBarController::kDenoiseScrubber);
    const int presets = controller.numberOfItemsForScrubber();
    ASSERT_EQ(presets, 5);
    // The scrubber may be no wider than its five cells side by side, so no empty space follows the
    // last preset.
    EXPECT_LE(scrubber->maximumWidth(), QXTouchBarController::kScrubberItemWidth * presets);
    // Declared before the observer, whose callback holds a reference to it. Locals are destroyed
    // in reverse order, so the map outlives the observer.
    QVariantMap posted;
    QXNotificationObserver selected(QXTouchBarController::kQXTouchBarDenoisePresetSelectedNotification,
        document->appState().get(), [&](const QXNotification& n) { posted = n.userInfo; });
    // Cells are found by their object name, which keeps other buttons inside the scrubber out of
    // the count.
    const auto cells = scrubber->findChildren<QXTouchBarButton*>(QXTouchBarController::kDenoiseScrubberCell);
    ASSERT_EQ(cells.size(), presets);
    cells[2]->click();
    EXPECT_EQ(posted.value(QXTouchBarController::kIndexKey).toInt(), 2);
    // The opposite direction: a change announced with index 2 must light that cell. An invalid
    // colour on cell 0 means that it has no bezel colour of its own.
    QXNotificationCenter::defaultCenter().post(QXTouchBarController::kQXDenoisePresetChangedNotification,
        document->appState().get(), { { QXTouchBarController::kIndexKey, 2 } });
    EXPECT_EQ(cells[2]->bezelColor(), QXTouchBarButton::kAccentColor);
    EXPECT_FALSE(cells[0]->bezelColor().isValid());
}

TEST_F(TouchBarTest, HandBarFollowsThePanelsAndQuickCompareIsOnWhileHeld)
{
    const auto document = openImage();
    ASSERT_TRUE(document);
    QXTouchBarController controller;
    controller.setMainModel(document);
    // The group is held in a local only to keep it alive. The buttons below are reached through
    // the controller.
    const auto hand = item(controller, QXTouchBarController::kHandGroup);
    const auto state = document->appState();
    // The state is set directly rather than by a click, so this shows that the button follows
    // changes made elsewhere, both on and off.
    state->setPresetsVisible(true);
    EXPECT_EQ(controller.presetsButton()->bezelColor(), QXTouchBarButton::kAccentColor);
    state->setPresetsVisible(false); // as the top bar does
    EXPECT_FALSE(controller.presetsButton()->isOn());
    EXPECT_FALSE(controller.presetsButton()->bezelColor().isValid());

    // Press and release are sent separately because the state has to be read between them; a click
    // would be over before the check.
    QTest::mousePress(controller.quickPreviewButton(), Qt::LeftButton);
    EXPECT_TRUE(state->quickCompareEnabled());
    QTest::mouseRelease(controller.quickPreviewButton(), Qt::LeftButton);
    EXPECT_FALSE(state->quickCompareEnabled());

    // The presets button asks the top bar, which opens the panel in hand mode.
    controller.presetsButton()->click();
    EXPECT_TRUE(state->isPresetsVisible());
    EXPECT_TRUE(controller.presetsButton()->isOn());
}

TEST_F(TouchBarTest, MaskPanelsLightTheButtonsOfTheirOwnBrushSettings)
{
    const auto document = openStartScreen();
    QXTouchBarController controller;
    controller.setMainModel(document);
    QXBrushSettings& brush = document->appState()->brushSettings();
    // Draw state 0 lights the draw button and 1 the erase button. Setting it before the panel is
    // made tests the starting look, and the later change tests the update.
    brush.setDrawState(0);
    const auto panel = item(controller, QXTouchBarController::kBrushGroup);
    // The controller hands out a plain widget, so the cast also checks that the identifier made
    // the right kind of panel.
    auto* brushPanel = dynamic_cast<QXBrushTouchBarController*>(panel.get());
    ASSERT_TRUE(brushPanel);
    EXPECT_EQ(brushPanel->brushStateDrawButton()->bezelColor(), QXTouchBarButton::kAccentColor);
    brush.setDrawState(1); // the Option key, the option bar or a key
    EXPECT_FALSE(brushPanel->brushStateDrawButton()->bezelColor().isValid());
    EXPECT_EQ(brushPanel->brushStateEraseButton()->bezelColor(), QXTouchBarButton::kAccentColor);
    // This slider maps straight to the radius, 80 to 80, unlike the erase slider with its factor
    // of two.
    brushPanel->brushRadiusSlider()->setValue(80);
    EXPECT_DOUBLE_EQ(brush.brushRadius(), 80);

    // Another settings object's change does not reach the panel.
    auto model = std::dynamic_pointer_cast<QXBrushTouchBarModel>(brushPanel->viewModel());
    // The other object says draw (0) while the panel's own settings say erase (1). If the model
    // accepted it, the erase button would lose its colour.
    QXBrushSettings other;
    other.setDrawState(0);
    model->handleChangesWith(other);
    EXPECT_EQ(brushPanel->brushStateEraseButton()->bezelColor(), QXTouchBarButton::kAccentColor);

    // Turned on before the gradient panel exists, so its mask button must read the setting when
    // made. Turning it off afterwards checks that the button also follows a change.
    brush.setShowMask(true);
    const auto gradientPanel = item(controller, QXTouchBarController::kGradientGroup);
    auto* gradient = dynamic_cast<QXGradientTouchBarController*>(gradientPanel.get());
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->maskButton()->bezelColor(), QXTouchBarButton::kAccentColor);
    brush.setShowMask(false);
    EXPECT_FALSE(gradient->maskButton()->bezelColor().isValid());
}

} // namespace
