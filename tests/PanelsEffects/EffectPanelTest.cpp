/*
 * Checks the effect panel from catalogue entry to row widgets. A test gets a filter, either by its
 * catalogue identifier or from entries written in place, opens a panel over one of its effects,
 * and reads back the item list, the rows and their state. Panel ties the pieces together by
 * binding the effect first and then giving the document and the view model to the controller.
 * Changes are made on the filter, its effects and their parameters, and the rows are expected to
 * follow without an explicit refresh.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestEffects.h"

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Effects/Params/QXContinuousParamViewController.h"
#include "Classes/Panels/Effects/Params/QXDiscreteParamViewController.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

// The item list as text: markers by name, titles as they are, parameters by identifier.
QStringList describe(const QXEffectItems& items)
{
    // The leading "|" and "." keep the three sorts of entry apart, so a title "P1" and a parameter
    // P1 compare as different strings. A kind without a case adds nothing, which makes the text
    // list shorter than the item list.
    QStringList out;
    for (const QXEffectItem& item : items) {
        switch (item.kind) {
        case QXEffectItem::Separator:
            out << "|sep";
            break;
        case QXEffectItem::Rule:
            out << "|rule";
            break;
        case QXEffectItem::Title:
            out << item.title;
            break;
        case QXEffectItem::Presets:
            out << "|presets";
            break;
        case QXEffectItem::TabGroups:
            out << "|tabs";
            break;
        case QXEffectItem::PopupMenuGroups:
            out << "|popup";
            break;
        case QXEffectItem::Parameter:
            out << "." + item.parameter->identifier();
            break;
        }
    }
    return out;
}

// A panel over one effect of a filter, with its view model and filter model.
struct Panel {
    // The binding is made in the initializer list because the body already needs models.viewModel.
    // The controller gets the document before the view model, and the window is its parent, so the
    // controller pointer is never deleted here.
    Panel(TestDocument& doc, const std::shared_ptr<QXIPLayer>& filter,
        const std::shared_ptr<QXIPEffect>& effect)
        : models(bindEffect(doc, filter, effect))
    {
        window.resize(260, 600);
        controller = new QXEffectViewController(&window);
        controller->setMainModel(&doc);
        controller->setViewModel(models.viewModel);
        controller->setFixedWidth(260);
        window.show();
    }
    // A view model of another effect over the same filter model.
    std::shared_ptr<QXEffectViewModel> viewModelFor(TestDocument& doc,
        const std::shared_ptr<QXIPLayer>& filter, const std::shared_ptr<QXIPEffect>& effect)
    {
        // Passing the panel's own filter model makes the new view model share it, so a test can
        // change the effect without changing that model object. The returned shared pointer keeps
        // the view model alive after the temporary binding is gone.
        return bindEffect(doc, filter, effect, models.filterModel).viewModel;
    }
    // Matches on both the control type and the identifier: separators, titles and controls of
    // another type fail the cast and are skipped. The result is null when no row fits, so asking
    // for a discrete P1 also proves which kind of control was built.
    template <class T> T* rowFor(const QString& parameter) const
    {
        for (QWidget* row : controller->controllers())
            if (auto* control = dynamic_cast<T*>(row))
                if (control->parameter()->identifier() == parameter)
                    return control;
        return nullptr;
    }

    // Declared before window so that it is destroyed after it: the controller goes with its parent
    // window while the models it shows still exist.
    EffectBinding models;
    QWidget window;
    QXEffectViewController* controller = nullptr;
};

class EffectPanelTest : public testing::Test {
protected:
    TestDocument doc;
};

} // namespace

TEST_F(EffectPanelTest, ItemListsFollowTheCatalogueDescription)
{
    const auto named = groupsEffectEntry({ { "Name", "Alpha" } });
    // The position in this list matters as much as the content. The first effect has a name but
    // gets no separator, the same kind of entry in second place does, and an entry with neither a
    // name nor Separatable gets none in any position tested here.
    const auto filter = filterWithEffects(doc,
        { named, groupsEffectEntry({ { "Name", "Beta" } }), groupsEffectEntry({ { "Separatable", true } }),
            groupsEffectEntry({}),
            groupsEffectEntry({ { "Name", "Groups" },
                { "Groups",
                    QVariantList { group("One", { "P1" }), group(QString(), { "P2", "P3" }),
                        group("Three", { "P4" }) } } }),
            groupsEffectEntry({ { "Name", "Extras" },
                { "Presets", QVariantList { QVariantMap { { "Identifier", "A" }, { "Name", "A" } } } },
                { "TabGroups", QVariantList { group("T", { "P1" }) } },
                { "PopupMenuGroups", QVariantList { group("G", { "P2" }) } },
                { "Groups", QVariantList { group("All", { "P1", "P2", "P3", "P4", "P5", "P6" }) } } }) });
    // Stops the test here if an entry was dropped, because the table below indexes the effects
    // from 0 to 5.
    ASSERT_EQ(filter->effects().size(), 6);
    const QStringList ungrouped { "|rule", ".P1", ".P2", ".P3", ".P4", ".P5", ".P6" };
    const struct {
        int effect;
        QStringList expected;
    } cases[] = {
        { 0, QStringList { "Alpha" } + ungrouped },
        { 1, QStringList { "|sep", "Beta" } + ungrouped },
        { 2, QStringList { "|sep" } + ungrouped },
        { 3, ungrouped },
        { 4,
            QStringList { "|sep", "Groups", "One", ".P1", "|sep", ".P2", ".P3", "|sep", "Three", ".P4",
                "|rule", ".P5", ".P6" } },
        { 5,
            QStringList { "|sep", "Extras", "|presets", "|tabs", "|popup", "All", ".P1", ".P2", ".P3", ".P4",
                ".P5", ".P6" } },
    };
    for (const auto& c : cases) {
        Panel panel(doc, filter, filter->effects()[c.effect]);
        EXPECT_EQ(describe(panel.controller->effectItems()), c.expected) << c.effect;
        // Rows and items run in parallel, one controller for each item, markers included. Other
        // tests depend on this when they pick a row by its index.
        EXPECT_EQ(panel.controller->controllers().size(), panel.controller->effectItems().size());
    }
}

TEST_F(EffectPanelTest, ChannelsEffectShowsNeitherPresetsNorTabGroups)
{
    const auto filter = doc.addFilter(QStringLiteral("BlackWhiteAdjustmentLayer"));
    const auto channels = effectOf(filter, QXEffectViewController::kBWChannelsEffect);
    ASSERT_TRUE(channels);
    // The effect must really have presets, otherwise their absence from the item list would prove
    // nothing.
    ASSERT_FALSE(channels->presets().isEmpty());
    Panel panel(doc, filter, channels);
    const QStringList items = describe(panel.controller->effectItems());
    EXPECT_FALSE(items.contains("|presets"));
    EXPECT_FALSE(items.contains("|tabs"));
}

TEST_F(EffectPanelTest, SameItemsKeepEveryRowControllerAndOthersRebuildThem)
{
    const auto first = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
    const auto second = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
    Panel panel(doc, first, effectOf(first, "RAVXHSLEffect"));
    // A copy of the row pointers taken before the switch. An empty list would make the comparison
    // below pass without testing anything, hence the assertion.
    const QList<QWidget*> rows = panel.controller->controllers();
    ASSERT_FALSE(rows.isEmpty());
    // The second filter is of the same type, so its effect yields the same item list and the panel
    // only has to point its existing rows at other parameters.
    panel.controller->setViewModel(panel.viewModelFor(doc, second, effectOf(second, "RAVXHSLEffect")));
    EXPECT_EQ(panel.controller->controllers(), rows) << "every row controller object kept";

    // A list that differs in one parameter identifier makes every row anew.
    const auto vignette = doc.addFilter(QStringLiteral("VignetteAdjustmentLayer"));
    panel.controller->setViewModel(
        panel.viewModelFor(doc, vignette, effectOf(vignette, "RAVXVignetteEffect")));
    // The old rows are compared by address only and never dereferenced, so the check does not need
    // them to exist still.
    for (QWidget* row : panel.controller->controllers())
        EXPECT_FALSE(rows.contains(row));
}

TEST_F(EffectPanelTest, HighlightsSlidersDriveTheWhiteOverlayAndTheOthersTheBlack)
{
    const auto light = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
    Panel tones(doc, light, effectOf(light, "RAVXHighlightsEffect"));
    int sliders = 0;
    for (QWidget* row : tones.controller->controllers())
        if (auto* slider = dynamic_cast<QXContinuousParamViewController*>(row)) {
            ++sliders;
            // Each slider must drive exactly one of the two overlays: Highlights and Whites the
            // white one, whatever else this effect offers the black one.
            const bool white
                = QStringList { "Highlights", "Whites" }.contains(slider->parameter()->identifier());
            EXPECT_EQ(slider->handleWhitePixels(), white) << slider->parameter()->identifier().toStdString();
            EXPECT_EQ(slider->handleBlackPixels(), !white) << slider->parameter()->identifier().toStdString();
        }
    // Without a minimum count the loop could find no slider at all and the test would still pass.
    EXPECT_GE(sliders, 2);
    Panel exposure(doc, light, effectOf(light, "RAVXExposureEffect"));
    for (QWidget* row : exposure.controller->controllers())
        if (auto* slider = dynamic_cast<QXContinuousParamViewController*>(row)) {
            EXPECT_FALSE(slider->handleWhitePixels() || slider->handleBlackPixels());
        }
}

TEST_F(EffectPanelTest, HiddenConditionsAndTheFilterSwitchDisableControls)
{
    // P1 is discrete and governs P2, while P4 is continuous and governs P3. This pairing lets the
    // test tell apart which kind of change makes the panel look at its conditions again.
    const auto filter = filterWithEffects(doc,
        { groupsEffectEntry({ { "Name", "Conditional" },
            { "Parameters",
                QVariantMap { { "SelectedGroup", QVariantMap { { "Hidden", true } } },
                    { "P1", QVariantMap { { "DiscreteValues", QVariantList { "Off", "On" } } } },
                    { "P2", QVariantMap { { "hiddenCondition", "P1.value > 5" } } },
                    { "P3", QVariantMap { { "hiddenCondition", "P4.value > 50" } } } } } }) });
    const auto effect = filter->effects().first();
    Panel panel(doc, filter, effect);
    // These pointers are used until the end of the test, so enabling and disabling must act on the
    // existing rows rather than replace them.
    auto* p2 = panel.rowFor<QXContinuousParamViewController>("P2");
    auto* p3 = panel.rowFor<QXContinuousParamViewController>("P3");
    ASSERT_TRUE(p2 && p3 && panel.rowFor<QXDiscreteParamViewController>("P1"));
    EXPECT_TRUE(p2->sliderView()->isEnabled());

    // 10 > 5 makes the condition of P2 true. The row stays in the panel and only its slider is
    // disabled.
    effect->parameterWithIdentifier("P1")->setValue(10);
    EXPECT_FALSE(p2->sliderView()->isEnabled()) << "a discrete change re-evaluates the conditions";
    // 80 > 50 makes the condition of P3 true at once, yet its slider stays enabled until something
    // else triggers an evaluation.
    effect->parameterWithIdentifier("P4")->setValue(80);
    EXPECT_TRUE(p3->sliderView()->isEnabled()) << "a continuous change does not";

    // The filter switch overrides the conditions: P5, which has none, is disabled along with P2
    // and P3.
    filter->setEnabled(false);
    for (const char* id : { "P2", "P3", "P5" })
        EXPECT_FALSE(panel.rowFor<QXContinuousParamViewController>(id)->sliderView()->isEnabled())
            << id;
    // Switching the filter on evaluates every condition afresh instead of restoring the earlier
    // state. That is why P3, enabled before the switch, now comes back disabled: P4 is still 80.
    filter->setEnabled(true);
    EXPECT_FALSE(p2->sliderView()->isEnabled()) << "back to its condition";
    EXPECT_FALSE(p3->sliderView()->isEnabled()) << "its condition holds now";
    EXPECT_TRUE(panel.rowFor<QXContinuousParamViewController>("P5")->sliderView()->isEnabled());
}

TEST_F(EffectPanelTest, PanelHeightIsTheSumOfItsRows)
{
    const auto filter
        = filterWithEffects(doc, { groupsEffectEntry({}), groupsEffectEntry({ { "Name", "Second" } }) });
    // The second effect is used because only an effect that is not first starts with a separator.
    // Its rows then begin with separator, title and rule, 9 + 18 + 1 = 28 points before the first
    // parameter.
    Panel panel(doc, filter, filter->effects()[1]);
    double sum = 0;
    for (QWidget* row : panel.controller->controllers())
        sum += QXEffectViewController::rowHeightOfController(row);
    EXPECT_DOUBLE_EQ(panel.controller->preferredContentSize().height(), sum);
    EXPECT_EQ(QXEffectViewController::rowHeightOfController(panel.controller->controllers()[0]), 9)
        << "separator";
    EXPECT_EQ(QXEffectViewController::rowHeightOfController(panel.controller->controllers()[1]), 18)
        << "title";
    EXPECT_EQ(QXEffectViewController::rowHeightOfController(panel.controller->controllers()[2]), 1) << "rule";
    // The widget height is a whole number, so any fraction in the sum is cut off, not rounded.
    EXPECT_EQ(panel.controller->height(), int(sum));

    // This controller has neither document nor view model, and must still report a usable size.
    QXEffectViewController empty;
    EXPECT_EQ(empty.preferredContentSize().height(), 1) << "nothing to show is one point high";
}
