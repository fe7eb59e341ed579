#include "tests/AppTools/FilterModes/FilterModesTestSupport.h"

#include "Classes/Service/Settings/QXAdjustableGradientSettings.h"
#include "Classes/Service/Settings/QXBiColorSettings.h"
#include "Classes/Service/Settings/QXDodgeBurnSettings.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXSunLightRaysSettings.h"
#include "Classes/Service/Settings/QXVignetteSettings.h"
#include "Classes/Tools/FilterModes/QXBaseModeController.h"
#include "Classes/Tools/FilterModes/QXSunLightRaysModeController.h"
#include "Classes/Tools/FilterModes/QXVignetteModeController.h"
#include "Classes/Tools/SunRays/QXSunLightRaysEffectViewController.h"
#include "Classes/Tools/Vignette/QXVignetteEffectViewController.h"

#include <QLabel>

using namespace filtermodestest;

namespace {

class FilterModeFrameTest : public FilterModesTest { };

bool allTypedAccessorsEmpty(const QXAppStateService& state)
{
    return !state.vignetteSettings() && !state.pipetSettings() && !state.sunLightRaysSettings() && !state.dodgeBurnSettings()
        && !state.biColorSettings() && !state.adjustableGradientSettings();
}

} // namespace

// The operation button of a second vignette moves mode 1001 to its effect: its settings come
// in, its button is pushed and the first panel's is released.
TEST_F(FilterModeFrameTest, AnotherFilterOfTheModeInForceReentersTheModeForItsEffect)
{
    ASSERT_TRUE(openSettled());
    const auto first = addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    const auto second = addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    auto* firstPanel = panelFor<QXVignetteEffectViewController>(first);
    auto* secondPanel = panelFor<QXVignetteEffectViewController>(second);
    ASSERT_TRUE(firstPanel && secondPanel);

    ASSERT_TRUE(push(firstPanel, QXModeVingette));
    ASSERT_TRUE(state().vignetteSettings());
    EXPECT_EQ(state().vignetteSettings()->effect(), effectOf(first, QStringLiteral("RAVXVignetteEffect")));
    int transits = 0;
    QXNotificationObserver starts(QXAppStateService::kQXTransitStartNotification, &state(),
                                  [&](const QXNotification&) { ++transits; });

    secondPanel->operationButton()->click();
    settle();
    EXPECT_EQ(transits, 1) << "the mode in force started again";
    EXPECT_EQ(state().currentMode(), quint64(QXModeVingette));
    ASSERT_TRUE(state().vignetteSettings());
    EXPECT_EQ(state().vignetteSettings()->effect(), effectOf(second, QStringLiteral("RAVXVignetteEffect")));
    EXPECT_TRUE(secondPanel->operationButton()->pushed());
    EXPECT_FALSE(firstPanel->operationButton()->pushed());
}

// Panels are pooled across documents: one whose document closed in its mode comes to the next
// document showing that document's state, released, and its click enters the mode.
TEST_F(FilterModeFrameTest, APanelTakenFromAClosedDocumentShowsTheNewDocumentsMode)
{
    ASSERT_TRUE(openSettled());
    auto* panel = panelFor<QXVignetteEffectViewController>(addFilter(QStringLiteral("VignetteAdjustmentLayer")));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(push(panel, QXModeVingette));
    ASSERT_TRUE(panel->operationButton()->pushed());
    document->close();
    testsupport::spinEventLoop(50);

    ASSERT_TRUE(openSettled());
    const auto filter = addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    auto* next = panelFor<QXVignetteEffectViewController>(filter);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->operationButton()->pushed()) << "the new document is not in the vignette's mode";
    ASSERT_TRUE(push(next, QXModeVingette));
    EXPECT_EQ(state().vignetteSettings()->effect(), effectOf(filter, QStringLiteral("RAVXVignetteEffect")));
    EXPECT_TRUE(next->operationButton()->pushed());
}

// A click while the app state is in transit leaves everything as it was, the button included.
TEST_F(FilterModeFrameTest, AClickDuringATransitOnlyFlipsTheButtonBack)
{
    ASSERT_TRUE(openSettled());
    const auto filter = addFilter(QStringLiteral("SunLightRaysAdjustmentLayer"));
    auto* panel = panelFor<QXSunLightRaysEffectViewController>(filter);
    ASSERT_TRUE(panel);
    state().transitStart(QXModeBrush); // holds the transit until released below
    ASSERT_EQ(state().currentMode(), quint64(QXModeTransit));
    panel->operationButton()->click();
    EXPECT_FALSE(panel->operationButton()->pushed());
    EXPECT_FALSE(state().currentModeFilterSettings());
    state().transitRelease(QStringLiteral("test"));
    settle();
    EXPECT_EQ(state().currentMode(), quint64(QXModeBrush));
}

// Each filter mode shows its own bar: the base bar for the vignette, titled "SUNRAYS" for sun
// rays; the pipette shows none. Done ends the mode, and outside the filter modes every typed
// accessor is empty.
TEST_F(FilterModeFrameTest, BarsPerModeAndLeavingClearsTheSettings)
{
    ASSERT_TRUE(openSettled());
    const auto vignette = addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    const auto sunRays = addFilter(QStringLiteral("SunLightRaysAdjustmentLayer"));
    ASSERT_TRUE(enterFrom<QXVignetteEffectViewController>(vignette, QXModeVingette));
    auto* vignetteBar = dynamic_cast<QXVignetteModeController*>(optionBar());
    ASSERT_TRUE(vignetteBar);
    EXPECT_EQ(vignetteBar->titleTextField()->text(), QStringLiteral("VIGNETTE"));
    EXPECT_TRUE(vignetteBar->isVisible());

    auto* sunPanel = enterFrom<QXSunLightRaysEffectViewController>(sunRays, QXModeSunLightRays);
    ASSERT_TRUE(sunPanel);
    auto* sunBar = dynamic_cast<QXSunLightRaysModeController*>(optionBar());
    ASSERT_TRUE(sunBar);
    EXPECT_EQ(sunBar->titleTextField()->text(), QStringLiteral("SUNRAYS"));
    EXPECT_TRUE(state().sunLightRaysSettings());
    EXPECT_FALSE(state().vignetteSettings()) << "a typed accessor of another class answers nothing";

    sunBar->doneButton()->click();
    settle();
    EXPECT_EQ(state().currentMode(), quint64(QXModeHand));
    EXPECT_FALSE(state().currentModeFilterSettings());
    EXPECT_TRUE(allTypedAccessorsEmpty(state()));
    EXPECT_FALSE(sunPanel->operationButton()->pushed());
}

// The pipette mode has no bar of its own.
TEST_F(FilterModeFrameTest, ThePipetteShowsNoBar)
{
    ASSERT_TRUE(openSettled());
    state().setCurrentModeFilterSettings(std::make_shared<QXPipetSettings>());
    state().transitStartWithRelease(QXModePipette);
    ASSERT_TRUE(mainviewtest::waitForMode(state(), QXModePipette, 10000));
    EXPECT_FALSE(dynamic_cast<QXBaseModeController*>(optionBar()));
    state().transitStartWithRelease(QXModeHand);
    settle();
}

// The settings take their parameter map from the first effect and keep it; a parameter the
// effect lacks answers nothing, and writing through it writes nothing.
TEST_F(FilterModeFrameTest, SettingsKeepTheFirstEffectsParametersAndAnswerNothingForMissingOnes)
{
    ASSERT_TRUE(openSettled());
    const auto sunRays = effectOf(addFilter(QStringLiteral("SunLightRaysAdjustmentLayer")), QStringLiteral("RAVXSunLightRaysEffect"));
    const auto vignette = effectOf(addFilter(QStringLiteral("VignetteAdjustmentLayer")), QStringLiteral("RAVXVignetteEffect"));
    const auto adjustable = effectOf(
        addFilter(QStringLiteral("AdjustableGradientAdjustmentLayer")), QStringLiteral("RAVXAdjustableGraduatedEffect"));
    ASSERT_TRUE(sunRays && vignette && adjustable);

    QXSunLightRaysSettings sun;
    sun.setEffect(sunRays);
    ASSERT_TRUE(sun.horizontalShift());
    EXPECT_EQ(sun.horizontalShift(), sunRays->parameterWithIdentifier(QStringLiteral("X")));
    EXPECT_EQ(sun.verticalShift(), sunRays->parameterWithIdentifier(QStringLiteral("Y")));
    sun.setEffect(vignette);
    EXPECT_EQ(sun.horizontalShift(), sunRays->parameterWithIdentifier(QStringLiteral("X"))) << "the first map stays";

    QXSunLightRaysSettings onVignette;
    onVignette.setEffect(vignette);
    EXPECT_FALSE(onVignette.horizontalShift());
    EXPECT_FALSE(onVignette.verticalShift());

    QXAdjustableGradientSettings gradient;
    gradient.setEffect(adjustable);
    const QXLinearGradientOrientationSettingsProtocol& orientation = gradient;
    for (const auto& [parameter, identifier] :
         { std::pair { orientation.rotation(), "Rotation" }, std::pair { orientation.horizontalShift(), "HorizontalShift" },
           std::pair { orientation.verticalShift(), "VerticalShift" }, std::pair { orientation.blend(), "Blend" } })
        EXPECT_EQ(parameter, adjustable->parameterWithIdentifier(QString::fromLatin1(identifier))) << identifier;
    QXBiColorSettings onSun;
    onSun.setEffect(sunRays);
    EXPECT_FALSE(onSun.rotation());
    EXPECT_FALSE(onSun.blend());

    // The canvas writes the sun's position through the settings: on an effect without "X" and
    // "Y" nothing is written and no step registered.
    const quint64 level = document->historyManager()->currentLevelOfHistory();
    state().setCurrentModeFilterSettings(std::make_shared<QXSunLightRaysSettings>());
    state().currentModeFilterSettings()->setEffect(vignette);
    if (const auto h = state().sunLightRaysSettings()->horizontalShift())
        h->setValue(42);
    settle();
    EXPECT_EQ(document->historyManager()->currentLevelOfHistory(), level);
    state().setCurrentModeFilterSettings(nullptr);
}
