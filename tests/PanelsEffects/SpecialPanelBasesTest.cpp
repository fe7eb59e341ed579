/*
 * Checks how effect panels with an operation button follow the application's current mode, and how
 * a panel maps parameter identifiers. The fixture puts a real document over the history manager
 * and image processor of a small test document, so filters added through one are seen by the
 * other, while the mode is read from the real document's state. A test adds a filter, binds a
 * panel to its effect, presses the button to enter the panel's mode, then leaves that mode by
 * another press, a transit, a layer change or an undo. The last test needs no mode and uses the
 * test document alone.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Effects/Special/QXAdjustableGradientEffectViewController.h"
#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"
#include "Classes/Service/Models/QXActiveFilterModel.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Settings/QXVignetteSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/QXCoreInjectorService.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

class VignettePanel : public QXSegmentModeEffectViewController {
public:
    // The tests expect this number as the current mode after a press; each panel of this class
    // shares it, whichever filter it is bound to.
    quint64 modeForEffect() const override { return 1001; }
    SettingsMaker effectSettingsClass() const override { return &settingsOf<QXVignetteSettings>; }
    QString effectSettingsPropertyName() const override { return QStringLiteral("vignetteSettings"); }
};

// The segment-mode panels over the application's document, so Esc runs the real command.
class SegmentModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
        document = QXDocument::create();
        // Both must be the fixture's own objects: the tests add layers and call undo through the
        // fixture and expect this document's state to react.
        document->setHistoryManager(fixture.history);
        document->setImageProcessor(fixture.processor);
        state = document->appState();
        // Each test starts from mode 2, which is also the mode the tests expect once 1001 has been
        // left.
        state->transitStartWithRelease(2);
    }
    // Runs after the panels local to a test are gone but before the fixture's members are
    // destroyed, so the document closes while its history, processor and bound models still exist.
    void TearDown() override { document->close(); }

    // bindEffect ties both models to the test document, which has an app state of its own and a
    // reaction that only records most marks. Both are therefore pointed at the real document
    // before the panel gets its view model; otherwise a press would not reach the state under
    // test.
    std::unique_ptr<VignettePanel> panelFor(const std::shared_ptr<QXIPLayer>& filter)
    {
        auto panel = std::make_unique<VignettePanel>();
        auto binding = bindEffect(fixture, filter, effectOf(filter, QStringLiteral("RAVXVignetteEffect")));
        binding.viewModel->setMainModel(document.get());
        binding.filterModel->setMainModel(document.get());
        // Holds the models until the fixture goes, so they outlive a panel that a test destroys
        // early.
        models.push_back(binding);
        panel->setViewModel(binding.viewModel);
        panel->loadViewIfNeeded();
        return panel;
    }
    static void press(VignettePanel& panel) { panel.operationButton()->click(); }

    TestDocument fixture;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXAppStateService> state;
    std::vector<EffectBinding> models;
};

} // namespace

TEST_F(SegmentModeTest, TheButtonEntersItsEffectsModeAndAPushedButtonLeavesIt)
{
    // Two filters of the same kind give two panels with the same mode number, so 1001 alone cannot
    // tell which one entered it. The effect held in the settings and the pushed state of each
    // button do.
    const auto first = fixture.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    const auto second = fixture.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    auto a = panelFor(first);
    auto b = panelFor(second);
    press(*b);
    ASSERT_EQ(state->currentMode(), 1001u);
    ASSERT_TRUE(state->vignetteSettings());
    EXPECT_EQ(state->vignetteSettings()->effect(), effectOf(second, QStringLiteral("RAVXVignetteEffect")));
    EXPECT_TRUE(b->operationButton()->pushed());
    EXPECT_FALSE(a->operationButton()->pushed());

    press(*b);
    EXPECT_FALSE(b->operationButton()->pushed());
    EXPECT_EQ(state->currentMode(), 2u) << "Esc goes back to the hand mode";
}

TEST_F(SegmentModeTest, OtherModesUnpushTheButtonsAndClearTheSettings)
{
    const auto filter = fixture.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    auto panel = panelFor(filter);
    struct Case {
        quint64 mode;
        bool enabled;
    };
    // Mode 7 must leave the button disabled and mode 1 enabled. The second round also shows that
    // 1001 can be entered again from mode 2 after mode 7 had disabled the button.
    for (const Case c : { Case { 7, false }, Case { 1, true } }) {
        state->transitStartWithRelease(2);
        press(*panel);
        ASSERT_EQ(state->currentMode(), 1001u);
        state->transitStartWithRelease(c.mode);
        EXPECT_EQ(state->currentMode(), c.mode);
        EXPECT_FALSE(panel->operationButton()->pushed()) << c.mode;
        EXPECT_EQ(panel->operationButton()->isEnabled(), c.enabled) << c.mode;
        EXPECT_FALSE(state->currentModeFilterSettings()) << c.mode;
    }
}

TEST_F(SegmentModeTest, AnActiveLayerChangeLeavesAFilterModeButNotTheBrush)
{
    const auto filter = fixture.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    auto panel = panelFor(filter);
    const auto other = fixture.processor->createLayer();
    // Makes the layer holding the filter active before the mode is entered, so the later switch to
    // the other layer is a real change away from the filter.
    fixture.processor->setActiveLayer(filter->parent() ? std::dynamic_pointer_cast<QXIPLayer>(filter->parent()) : nullptr);
    fixture.settle();
    state->transitStartWithRelease(2);

    press(*panel);
    ASSERT_EQ(state->currentMode(), 1001u);
    fixture.processor->setActiveLayer(other);
    fixture.settle();
    EXPECT_EQ(state->currentMode(), 2u);

    // The same kind of layer change, now in the opposite direction, must leave mode 1 as it is.
    state->transitStartWithRelease(1);
    ASSERT_EQ(state->currentMode(), 1u);
    fixture.processor->setActiveLayer(std::dynamic_pointer_cast<QXIPLayer>(filter->parent()));
    fixture.settle();
    EXPECT_EQ(state->currentMode(), 1u);
}

TEST_F(SegmentModeTest, AnUndoThatLeavesTheFilterOutOfTheActiveLayerLeavesTheMode)
{
    // The filter goes into a layer made here, so that layer's creation is a history step of its
    // own: the first undo removes the filter, the second the layer.
    fixture.processor->createLayer();
    fixture.settle();
    const auto filter = fixture.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    auto panel = panelFor(filter);
    press(*panel);
    ASSERT_EQ(state->currentMode(), 1001u);
    fixture.history->undo(); // the filter goes
    fixture.history->undo(); // and the layer that held it
    fixture.settle();
    EXPECT_EQ(state->currentMode(), 2u);
}

TEST_F(SegmentModeTest, APanelDestroyedInItsModeLeavesNoTransitBehind)
{
    const auto filter = fixture.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    auto panel = panelFor(filter);
    press(*panel);
    ASSERT_EQ(state->currentMode(), 1001u);
    // The panel goes while 1001 is still current; the two transits that follow must complete
    // without it.
    panel.reset();
    state->transitStartWithRelease(7);
    EXPECT_EQ(state->currentMode(), 7u);
    state->transitStartWithRelease(2);
    EXPECT_EQ(state->currentMode(), 2u);
}

TEST_F(SegmentModeTest, TheAdjustableGradientWorksThroughTheActiveFilterModel)
{
    const auto filter = fixture.addFilter(QStringLiteral("AdjustableGradientAdjustmentLayer"));
    const auto effect = effectOf(filter, QStringLiteral("RAVXAdjustableGraduatedEffect"));
    ASSERT_TRUE(effect);
    QXAdjustableGradientEffectViewController panel;
    auto binding = bindEffect(fixture, filter, effect);
    binding.viewModel->setMainModel(document.get());
    panel.setViewModel(binding.viewModel);
    panel.loadViewIfNeeded();
    EXPECT_DOUBLE_EQ(panel.preferredContentSize().height(), panel.outlineView()->contentHeight() + 56);

    panel.operationButton()->click();
    EXPECT_EQ(state->currentMode(), 1005u);
    EXPECT_EQ(state->activeFilterModel().topBottomEffect(), effect);
    // Unlike the vignette panel, this one has no mode settings to fill: its effect is reached
    // through the active filter model instead.
    EXPECT_FALSE(state->currentModeFilterSettings());
    EXPECT_TRUE(panel.operationButton()->pushed());
}

TEST(CustomEffectPanelTest, AClashingIdentifierResolvesToTheParameterMetLast)
{
    TestDocument doc;
    const auto filter = doc.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    // A sublayer with the same effect: every identifier clashes, and the sublayer's
    // parameters are met last on the walk, also for the panel of the filter's own effect.
    const auto sublayer = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("VignetteAdjustmentLayer"), filter);
    filter->addLayer(sublayer);
    const auto own = effectOf(filter, QStringLiteral("RAVXVignetteEffect"));
    const auto nested = effectOf(sublayer, QStringLiteral("RAVXVignetteEffect"));
    ASSERT_TRUE(own && nested);
    QXAdjustableGradientEffectViewController panel;
    panel.setViewModel(bindEffect(doc, filter, own).viewModel);
    // The map is read without loading the view, so setting the view model has to be enough to fill
    // it.
    const auto& map = panel.paramDict();
    // Clashing identifiers replace each other instead of adding entries: two effects with n
    // parameters each must give n entries, not 2n. The loop then compares the parameters
    // themselves, since the identifiers are the same in both effects.
    ASSERT_EQ(map.size(), nested->parameters().size());
    for (const auto& parameter : nested->parameters())
        EXPECT_EQ(map.value(parameter->identifier()), parameter) << parameter->identifier().toStdString();
}
