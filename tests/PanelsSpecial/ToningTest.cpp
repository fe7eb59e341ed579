/*
 * Tests the two toning panels, bi-colour and split toning, over a test document with the matching
 * filter. The fixture adds the filter, binds its effect to a panel and loads the view; tests then
 * act through the panel or the parameters and check the other side. For the bi-colour panel that
 * is the link between presets, menu marks and colour values. For split toning it is the swatches
 * and slider tracks, which must also follow undo.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Special/Toning/QXBiColorToningViewController.h"
#include "Classes/Panels/Special/Toning/QXSplitToningEffectViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {
// Sets up one panel of the given type, bound to one effect of one filter. The view model is set
// before the view is loaded, so loading already finds its parameters.
template <class Panel> struct Fixture {
    Fixture(const QString& filterID, const QString& effectID)
    {
        filter = doc.addFilter(filterID);
        effect = effectOf(filter, effectID);
        binding = bindEffect(doc, filter, effect);
        panel.setViewModel(binding.viewModel);
        panel.loadViewIfNeeded();
    }
    // The identifier must belong to the effect, since the looked-up parameter is used without a
    // null check.
    double value(const QString& identifier) const { return effect->parameterWithIdentifier(identifier)->value(); }
    double maxOf(const QString& identifier) const { return effect->parameterWithIdentifier(identifier)->maxValue(); }
    TestDocument doc;
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    EffectBinding binding;
    // Declared last and so destroyed first, while the document, the effect and the binding it uses
    // still exist.
    Panel panel;
};

// Separators are passed over, so their tags cannot be mistaken for a preset's. The menu keeps
// ownership of the returned item, which is null if no tag matches.
QXSuperMenuItem* itemWithTag(QXSuperMenu& menu, qint64 tag)
{
    for (const auto& item : menu.items())
        if (!item->isSeparatorItem() && item->tag() == tag)
            return item.get();
    return nullptr;
}
} // namespace

TEST(BiColorPanelTest, APresetWritesItsPairAsOneStepAndCustomKeepsTheColours)
{
    Fixture<QXBiColorToningViewController> f(QStringLiteral("BiColorAdjustmentLayer"), QStringLiteral("RAVXBiColorEffect"));
    ASSERT_TRUE(f.effect);
    auto& menu = *f.panel.presetsMenu();
    const quint64 start = f.doc.level();
    QXSuperMenuItem* moss = itemWithTag(menu, 10);
    ASSERT_TRUE(moss);
    f.panel.presetChoosen(*moss);
    f.doc.settle();
    EXPECT_EQ(f.doc.level(), start + 1) << "one step for the whole pair";
    // The parameter holds ten times the item's tag, so tag 10 is stored as 100.
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("Preset")), 100);
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("TopColorEnabled")), 1);
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("BottomColorEnabled")), 1);
    // The expected pair is converted to HSV because the effect keeps hue, saturation and lightness
    // as separate parameters. Each is divided by its maximum below, to compare it with Qt's 0 to 1
    // range.
    const QColor top = QColor(2, 50, 0).toHsv(), bottom = QColor(185, 211, 91).toHsv();
    EXPECT_NEAR(f.value(QStringLiteral("HueTop")) / f.maxOf(QStringLiteral("HueTop")), top.hsvHueF(), 1e-4);
    EXPECT_NEAR(f.value(QStringLiteral("SaturationTop")) / f.maxOf(QStringLiteral("SaturationTop")), top.hsvSaturationF(), 1e-4);
    EXPECT_NEAR(f.value(QStringLiteral("LightnessBottom")) / f.maxOf(QStringLiteral("LightnessBottom")), bottom.valueF(), 1e-4);
    EXPECT_EQ(moss->state(), QXSuperMenuItem::OnState);

    const double hue = f.value(QStringLiteral("HueTop"));
    // Tag 0 is Custom. Choosing it changes the preset number alone and leaves the colours of the
    // last preset in place.
    f.panel.presetChoosen(*itemWithTag(menu, 0));
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("Preset")), 0);
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("HueTop")), hue);
    EXPECT_EQ(itemWithTag(menu, 0)->state(), QXSuperMenuItem::OnState);

    f.panel.presetChoosen(*moss);
    f.panel.topColorChanged(QColor(200, 30, 30));
    EXPECT_DOUBLE_EQ(f.value(QStringLiteral("Preset")), 0) << "an edited colour is Custom";
    EXPECT_EQ(itemWithTag(menu, 0)->state(), QXSuperMenuItem::OnState);
    EXPECT_EQ(moss->state(), QXSuperMenuItem::OffState);
}

TEST(BiColorPanelTest, ThePresetValueChoosesItsItemAndCheckBoxesWriteTenOrZero)
{
    Fixture<QXBiColorToningViewController> f(QStringLiteral("BiColorAdjustmentLayer"), QStringLiteral("RAVXBiColorEffect"));
    // 155 lies between two presets: divided by ten it gives 15.5, and the whole part picks the
    // item with tag 15.
    f.effect->parameterWithIdentifier(QStringLiteral("Preset"))->setValue(155);
    f.panel.updateUI();
    EXPECT_EQ(itemWithTag(*f.panel.presetsMenu(), 15)->state(), QXSuperMenuItem::OnState);
    for (const bool on : { false, true }) {
        // The handler reads the box's state, so the state is set first and the handler called
        // after it.
        f.panel.topColorCheckbox()->setPushed(on);
        f.panel.topColorCheckboxPressed();
        // The box writes 10 for on, where a preset writes 1 to the same parameter.
        EXPECT_DOUBLE_EQ(f.value(QStringLiteral("TopColorEnabled")), on ? 10 : 0);
    }
    EXPECT_EQ(QXBiColorToningViewController::presetTable().size(), 21);
}

TEST(SplitToningPanelTest, SwatchMathsAndTracks)
{
    // With no saturation the swatch is dark but not black: its brightness stays at 0.1. At full
    // saturation it reaches 1, as the second swatch shows.
    const QColor dark = QXSplitToningEffectViewController::swatchColor(1, 0);
    EXPECT_NEAR(dark.valueF(), 0.1, 1e-3);
    // A hue of 1 is a full turn and must wrap to 0, giving pure red at the end of the track.
    EXPECT_EQ(QXSplitToningEffectViewController::saturationGradient(1).last().second, QColor::fromHsvF(0, 1, 1));
    const QColor full = QXSplitToningEffectViewController::swatchColor(0.3, 1);
    EXPECT_NEAR(full.hsvSaturationF(), 1.0, 1e-3);
    EXPECT_NEAR(full.valueF(), 1.0, 1e-3);
    EXPECT_EQ(QXSplitToningEffectViewController::hueSpectrum().size(), 6);
}

TEST(SplitToningPanelTest, SwatchesFollowUndo)
{
    Fixture<QXSplitToningEffectViewController> f(QStringLiteral("SplitToningAdjustmentLayer"), QStringLiteral("RAVXSplitToningEffect"));
    ASSERT_TRUE(f.effect);
    const QColor before = f.panel.highlightsColor();
    const auto saturation = f.effect->parameterWithIdentifier(QStringLiteral("HighlightsSaturation"));
    const auto hue = f.effect->parameterWithIdentifier(QStringLiteral("HighlightsHue"));
    hue->setValue(hue->maxValue() * 0.6);
    // Settling between the two changes makes them separate history steps, which is why two undos
    // are needed below.
    f.doc.settle();
    saturation->setValue(saturation->maxValue());
    f.doc.settle();
    EXPECT_NEAR(f.panel.highlightsColor().valueF(), 1.0, 1e-3);
    // The last stop of the track is the chosen hue at full saturation, here 0.6 of the hue range.
    EXPECT_EQ(f.panel.saturationTrack(true).last().second, QColor::fromHsvF(0.6f, 1, 1));
    f.doc.history->undo();
    f.doc.history->undo();
    f.doc.settle();
    EXPECT_EQ(f.panel.highlightsColor(), before) << "undo repaints the swatch";
    // The expected colour is worked out from the hue as it stands after the undo, so the test does
    // not depend on what the default hue is.
    EXPECT_EQ(f.panel.saturationTrack(true).last().second,
        QXSplitToningEffectViewController::saturationGradient(hue->value() / hue->maxValue()).last().second);
}
