/*
 * Tests white balance from the number mapping up to the panel. The first part checks the
 * conversion between slider positions and Kelvin and the placing of the gradient's colour stops.
 * The second runs the colour temperature panel on a document that shares its history and image
 * processor with the test fixture, so history steps can be counted there while the pipette mode is
 * read from the document. Presets, slider moves and picked colours all end in the same temperature
 * and tint parameters.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Commands/QXCommandsRegistration.h"
#include "Classes/Document/QXDocument.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"
#include "Classes/Panels/Special/WhiteBalance/QXTemperatureValueMapper.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/QXCoreInjectorService.h"

#include <QTest>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace effectpanelstest;

TEST(TemperatureValueMapperTest, MapsPositionsAndKelvin)
{
    struct Case {
        double value;
        bool reverse;
        double expected;
    };
    // Positions run from -100 to 100 with 6500 K at 0; the reverse direction turns Kelvin into a
    // position. The scale is not linear: spread evenly from 6500 to 25000, 7500 K would land near
    // 5.4, not at 10.9951.
    const Case cases[] = { { -100, false, 2000 }, { 0, false, 6500 }, { 100, false, 25000 }, { 5500, true, -13.0244 },
        { 7500, true, 10.9951 }, { 2850, true, -67.3014 } };
    for (const Case& c : cases)
        EXPECT_NEAR(QXTemperatureValueMapper::mapValue(c.value, c.reverse), c.expected, 1e-3) << c.value;
    // A temperature far below the range gives no finite position, so a caller has to check the
    // result before using it.
    EXPECT_FALSE(std::isfinite(QXTemperatureValueMapper::mapValue(500, true)));
}

TEST(TemperatureValueMapperTest, StopPositionsPutTheDefaultColourAtTheDefaultAndNeverNaN)
{
    // The default colour is given by its index in this list: 1 is white, which lands at 0.5
    // because 0 is halfway between -100 and 100.
    const QList<QColor> colours { Qt::blue, Qt::white, Qt::yellow };
    EXPECT_EQ(QXTemperatureValueMapper::colorLocationsForDefaultValue(0, -100, 100, colours, 1, nullptr, {}),
        (QList<double> { 0, 0.5, 1 }));
    struct Case {
        const char* what;
        double minimum, maximum;
        qint64 index;
    };
    // In both cases a stretch has no width: no colours follow the default in the first, and the
    // whole range is empty in the second. Dividing by such a width is what could produce NaN.
    for (const Case& c : { Case { "default is the last colour", -100, 100, 2 }, Case { "min = max", 5, 5, 1 } }) {
        const auto stops = QXTemperatureValueMapper::colorLocationsForDefaultValue(5, c.minimum, c.maximum, colours, c.index, nullptr, {});
        ASSERT_EQ(stops.size(), 3) << c.what;
        for (double s : stops)
            EXPECT_TRUE(std::isfinite(s)) << c.what;
        EXPECT_DOUBLE_EQ(stops.last(), 1.0) << c.what;
    }
    // Through the Kelvin mapper with the default first, every colour is at or after it.
    const auto kelvin = [](bool reverse, double v) { return QXTemperatureValueMapper::mapValue(v, reverse); };
    // 2000, 6500 and 25000 K map to -100, 0 and 100, so the default sits at 0.5. It is the first
    // colour, hence no stop may come before that; the small allowance is for rounding.
    const auto mapped = QXTemperatureValueMapper::colorLocationsForDefaultValue(6500, 2000, 25000, colours, 0, nullptr, kelvin);
    for (double s : mapped)
        EXPECT_GE(s, 0.5 - 1e-9);
}

namespace {
// Places a real document around the test fixture's history and processor, so that code asking the
// document and code asking the fixture see the same state.
class WhiteBalancePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
        qxcommands::registerCommandClasses();
        document = QXDocument::create();
        document->setHistoryManager(fixture.history);
        document->setImageProcessor(fixture.processor);
        document->appState()->transitStartWithRelease(2);
        filter = fixture.addFilter(QStringLiteral("WhiteBalanceAdjustmentLayer"));
        effect = effectOf(filter, QStringLiteral("RAVXWhiteBalanceEffect"));
        binding = bindEffect(fixture, filter, effect);
        // Both models get the document before the panel receives the view model, so the panel can
        // reach the application state as soon as it loads.
        binding.viewModel->setMainModel(document.get());
        binding.filterModel->setMainModel(document.get());
        panel.setViewModel(binding.viewModel);
        panel.loadViewIfNeeded();
    }
    void TearDown() override { document->close(); }
    // The index counts menu items from 0 and is not checked; the caller must stay within the menu.
    QXSuperMenuItem& presetItem(int index) { return *panel.collectionMenu()->items()[size_t(index)]; }
    quint64 mode() const { return document->appState()->currentMode(); }

    TestDocument fixture;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    EffectBinding binding;
    QXColorTemperatureEffectViewController panel;
};
} // namespace

TEST_F(WhiteBalancePanelTest, PresetsAreOneStepEachAndTheFirstResets)
{
    ASSERT_TRUE(panel.temperatureParameter() && panel.tintParameter());
    // The test uses the preset at index 2, so at least three must exist.
    ASSERT_GE(effect->presets().size(), 3);
    const quint64 start = fixture.level();
    panel.collectionSelected(presetItem(2));
    fixture.settle();
    EXPECT_EQ(fixture.level(), start + 1) << "one step for both values";
    // The undo name carries the preset's name, not that of a single parameter, since the step
    // covers temperature and tint together.
    EXPECT_EQ(fixture.history->undoActionName().value_or(QString()),
        QStringLiteral("White Balance: %1").arg(effect->presets()[2]->name()));
    EXPECT_NE(panel.temperatureParameter()->value(), panel.temperatureParameter()->defaultValue());
    EXPECT_EQ(panel.collectionButton()->text(), presetItem(2).title());

    // The first preset is an ordinary step as well: the reset raises the level by one and can be
    // undone.
    panel.collectionSelected(presetItem(0));
    fixture.settle();
    EXPECT_EQ(fixture.level(), start + 2);
    EXPECT_DOUBLE_EQ(panel.temperatureParameter()->value(), panel.temperatureParameter()->defaultValue());
    EXPECT_DOUBLE_EQ(panel.tintParameter()->value(), panel.tintParameter()->defaultValue());
    EXPECT_EQ(presetItem(0).state(), QXSuperMenuItem::OnState);
    panel.collectionSelected(presetItem(0));
    fixture.settle();
    EXPECT_EQ(fixture.level(), start + 2) << "the chosen preset again registers nothing";
}

TEST_F(WhiteBalancePanelTest, ASliderMoveShowsCustomUnlessBackAtTheDefaults)
{
    // The value is set below the whole-number step on purpose: the panel compares truncated
    // values, so this still counts as untouched.
    panel.temperatureParameter()->setValue(0.4);
    EXPECT_TRUE(panel.isDefaultValue()) << "0.4 truncates to the default 0";
    // The lookup returns a general parameter controller, and the cast gives null if the
    // temperature is not shown as a slider.
    auto* slider = dynamic_cast<QXContinuousParamViewController*>(
        panel.paramViewControllerForIdentifier(panel.temperatureParameter()->identifier()));
    ASSERT_TRUE(slider && slider->sliderView());
    slider->show();
    // A real click at the pixel that stands for 40, so the value travels through the slider as it
    // does for a user. The vertical position is 8 pixels above the lower edge.
    QTest::mouseClick(slider->sliderView(), Qt::LeftButton, {},
        QPoint(int(slider->sliderView()->positionForValue(40)), slider->sliderView()->height() - 8));
    EXPECT_EQ(panel.collectionButton()->text(), QXColorTemperatureEffectViewController::kCustomTitle);
    EXPECT_EQ(effect->selectedPresetId(), QXColorTemperatureEffectViewController::kCustomTitle);
    // No preset matches the new value, so none may keep its mark.
    for (const auto& item : panel.collectionMenu()->items())
        EXPECT_EQ(item->state(), QXSuperMenuItem::OffState);
}

TEST_F(WhiteBalancePanelTest, APickSetsBothValuesOnceAndAnUnusableOneChangesNothing)
{
    // The button switches the document into the picking mode, and the settings fetched below
    // belong to that mode.
    panel.operationButton()->click();
    ASSERT_EQ(mode(), 1006u);
    const auto settings = document->appState()->pipetSettings();
    ASSERT_TRUE(settings);
    // Outside the canvas: ignored, the mode stays.
    settings->setHotSpot(QPointF(-5, 3));
    EXPECT_EQ(mode(), 1006u);

    // A black sample has no white balance: the mode ends and nothing changes.
    const double temperature = panel.temperatureParameter()->value();
    const quint64 level = fixture.level();
    // The colour goes in before the position, because setting the position is what completes the
    // pick.
    settings->setHotSpotColor(QColor(0, 0, 0));
    settings->setHotSpot(QPointF(10, 10));
    fixture.settle();
    // The mode is back at the value the document was started with in SetUp.
    EXPECT_EQ(mode(), 2u);
    EXPECT_DOUBLE_EQ(panel.temperatureParameter()->value(), temperature);
    EXPECT_EQ(fixture.level(), level);

    // A warm grey sample makes the filter cool the picture.
    panel.operationButton()->click();
    ASSERT_EQ(mode(), 1006u);
    // The earlier pick ended its mode, so the settings are fetched again for the new one.
    const auto again = document->appState()->pipetSettings();
    // Red above blue makes the sample warm. The correction has to go the other way, to a
    // temperature below the default 0.
    again->setHotSpotColor(QColor::fromRgbF(0.6f, 0.5f, 0.4f));
    again->setHotSpot(QPointF(10, 10));
    fixture.settle();
    EXPECT_EQ(mode(), 2u);
    EXPECT_TRUE(std::isfinite(panel.temperatureParameter()->value()));
    EXPECT_LT(panel.temperatureParameter()->value(), 0) << "a warm cast is cooled";
    // Picked values belong to no preset, so the selection turns to Custom, as it does after a
    // slider move.
    EXPECT_EQ(effect->selectedPresetId(), QXColorTemperatureEffectViewController::kCustomTitle);
}

// Moved to another screen (its pixel density may differ), the panel sets its sliders up again
// from the parameters; while it stays on one screen nothing touches them.
TEST_F(WhiteBalancePanelTest, AMoveToAnotherScreenSetsTheSlidersUpAgain)
{
    panel.temperatureParameter()->setValue(30);
    auto* slider = dynamic_cast<QXContinuousParamViewController*>(
        panel.paramViewControllerForIdentifier(panel.temperatureParameter()->identifier()));
    ASSERT_TRUE(slider && slider->sliderView());
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QWindow* handle = panel.windowHandle();
    ASSERT_TRUE(handle);
    // Remembers what the slider shows for the parameter value 30, to compare with after the
    // refresh.
    const double shown = slider->sliderView()->value();
    // Moves only the control, so the slider and the parameter now disagree and a refresh from the
    // parameter becomes visible.
    slider->sliderView()->setValue(-50);
    QCoreApplication::processEvents();
    // Confirms that handling events did not already restore the slider; otherwise the check after
    // the signal would prove nothing.
    ASSERT_NE(slider->sliderView()->value(), shown);

    // The signal is sent by hand with the current screen, so the test needs no second display. The
    // slider is read right after it, which requires the refresh to happen within the signal.
    emit handle->screenChanged(handle->screen());
    EXPECT_DOUBLE_EQ(slider->sliderView()->value(), shown);
    EXPECT_DOUBLE_EQ(panel.temperatureParameter()->value(), 30) << "a refresh changes no value";
    panel.hide();
}
