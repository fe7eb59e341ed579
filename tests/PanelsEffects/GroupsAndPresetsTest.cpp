/*
 * Drives the tab groups, the pop-up groups and the preset strip of an effect with clicks, menu
 * choices and notifications, and checks widgets, parameters and history against each other. The
 * fixture puts one HSL layer into a document. An effect is the state that a view and its test
 * share: the view writes to the parameters and must also follow when they change by undo, reset or
 * a direct edit. Where history matters, a test notes the document's level, acts, settles the
 * document and compares. The last test needs no document and reads the effects catalogue from
 * disk.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestEffects.h"

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Effects/Groups/QXEffectParametersPopupMenuGroupsViewController.h"
#include "Classes/Panels/Effects/Groups/QXEffectParametersTabGroupsViewController.h"
#include "Classes/Panels/Effects/Params/QXParamViewController.h"
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetCellController.h"
#include "Classes/Panels/Effects/Presets/QXEffectParametersPresetsViewController.h"
#include "Frameworks/QXServices/UI/Common/QXASuperMenu.h"
#include "Platform/QXPropertyList.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

// Keeps the order of the rows, so one comparison checks both which controls are shown and how they
// are sorted. Each control must have a parameter, since it is dereferenced unchecked.
QStringList identifiersOf(const QList<QXParamViewController*>& controls)
{
    QStringList ids;
    for (const QXParamViewController* control : controls)
        ids << control->parameter()->identifier();
    return ids;
}

class GroupsAndPresetsTest : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests use hslEffect without
    // checking it again.
    void SetUp() override
    {
        hsl = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
        hslEffect = effectOf(hsl, QStringLiteral("RAVXHSLEffect"));
        ASSERT_TRUE(hslEffect);
    }

    // Declared first and so destroyed last: the layer and effect pointers below are released while
    // the document still exists.
    TestDocument doc;
    std::shared_ptr<QXIPLayer> hsl;
    std::shared_ptr<QXIPEffect> hslEffect;
};

} // namespace

TEST_F(GroupsAndPresetsTest, TabGroupsOpenOnTheDefaultGroupAndFollowTheirOwnEffect)
{
    auto groups = hslEffect->tabGroups();
    ASSERT_EQ(groups.size(), 3);
    // Moving the default flag from group 0 to group 1 makes the opening check meaningful: a view
    // that ignored the flag and took the first group would show segment 0.
    groups[0]->setSelectedByDefault(false);
    groups[1]->setSelectedByDefault(true);
    QXEffectParametersTabGroupsViewController tabs;
    tabs.setEffect(hslEffect);
    tabs.setGroups(groups);
    tabs.resize(240, 400);
    tabs.show();
    ASSERT_TRUE(tabs.segmentedControl());
    EXPECT_EQ(tabs.segmentedControl()->selectedSegment(), 1);
    EXPECT_EQ(tabs.segmentedControl()->segmentTitles(), QStringList({ "Hue", "Saturation", "Luminance" }));
    EXPECT_EQ(identifiersOf(tabs.controllersModel()).first(), QStringLiteral("RedSaturation"));
    EXPECT_EQ(tabs.outlineView()->numberOfRows(), 8);

    // A tab command for another effect leaves this panel alone.
    const auto other = doc.addFilter(QStringLiteral("HSLAdjustmentLayer"));
    auto& center = QXNotificationCenter::defaultCenter();
    // The sender is what tells the panels apart. The second layer is of the same kind and its
    // effect has the same name and tabs, so a view that went by the tab name alone would wrongly
    // jump to Luminance here.
    center.post(QXEffectParametersTabGroupsViewController::kQXChangeEffectTabGroup,
        effectOf(other, QStringLiteral("RAVXHSLEffect")).get(), { { "tabName", "Luminance" } });
    EXPECT_EQ(tabs.segmentedControl()->selectedSegment(), 1);
    center.post(QXEffectParametersTabGroupsViewController::kQXChangeEffectTabGroup, hslEffect.get(),
        { { "tabName", "Luminance" } });
    EXPECT_EQ(tabs.segmentedControl()->selectedSegment(), 2);
    EXPECT_EQ(identifiersOf(tabs.controllersModel()).first(), QStringLiteral("RedLuminance"));
    // Starts from segment 2 while the default flag is on group 1, so landing on 0 shows that an
    // unknown name neither keeps the current tab nor goes to the default one.
    center.post(QXEffectParametersTabGroupsViewController::kQXChangeEffectTabGroup, hslEffect.get(),
        { { "tabName", "Nothing" } });
    EXPECT_EQ(tabs.segmentedControl()->selectedSegment(), 0) << "an unknown name picks the first group";

    // A click on a segment replaces every row with controls of that group.
    const QList<QXParamViewController*> before = tabs.controllersModel();
    // The rectangle is in the coordinates of the segmented control, so its centre can be passed to
    // the click as it stands.
    const QRectF third = tabs.segmentedControl()->segmentRect(2);
    QTest::mouseClick(tabs.segmentedControl(), Qt::LeftButton, {}, third.center().toPoint());
    EXPECT_EQ(tabs.segmentedControl()->selectedSegment(), 2);
    EXPECT_EQ(identifiersOf(tabs.controllersModel()).last(), QStringLiteral("MagentaLuminance"));
    for (QXParamViewController* control : tabs.controllersModel())
        EXPECT_FALSE(before.contains(control));

    // The preferred height is a fixed 35 plus the heights of the rows on show. Rows of the hidden
    // groups must not count, or the panel would leave empty space below.
    double sum = 35;
    for (QXParamViewController* control : tabs.controllersModel())
        sum += control->preferredContentSize().height();
    EXPECT_DOUBLE_EQ(tabs.preferredContentSize().height(), sum);
}

TEST_F(GroupsAndPresetsTest, PopUpGroupChoiceLivesInSelectedGroupWithoutAHistoryStep)
{
    // The groups hold one, two and three parameters, so a view showing the wrong group differs in
    // its number of rows as well as in their identifiers.
    const auto filter = filterWithEffects(doc,
        { groupsEffectEntry({ { "Name", "Grouped" }, { "GroupsPopupMenuName", "Settings" },
            { "PopupMenuGroups",
                QVariantList { group("First", { "P1" }), group("Second", { "P2", "P3" }),
                    group("Third", { "P4", "P5", "P6" }) } } }) });
    const auto effect = filter->effects().first();
    const EffectBinding models = bindEffect(doc, filter, effect);
    QXEffectViewController panel;
    panel.setMainModel(&doc);
    panel.setViewModel(models.viewModel);
    panel.resize(240, 300);
    panel.show();
    // The panel hands out its rows as plain widgets, so the cast picks out the pop-up row; the
    // pointer stays null if there is none, which the assertion below catches.
    QXEffectParametersPopupMenuGroupsViewController* popup = nullptr;
    for (QWidget* row : panel.controllers())
        if (auto* p = dynamic_cast<QXEffectParametersPopupMenuGroupsViewController*>(row))
            popup = p;
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->menuLabel()->text(), QStringLiteral("Settings:"));
    EXPECT_EQ(popup->groupSelectionButton()->text(), QStringLiteral("First"));

    // The choice is kept in a parameter of the effect as the index of the group, 0 for First and 2
    // for Third. That is why a reset of the parameters also resets the choice.
    const auto selected = effect->parameterWithIdentifier("SelectedGroup");
    const quint64 level = doc.level();
    QTest::mouseClick(popup->groupSelectionButton(), Qt::LeftButton);
    ASSERT_TRUE(popup->groupSelectionMenu().isShown());
    // Picks the third entry directly on the open menu, without mouse events inside it.
    popup->groupSelectionMenu().performItem(*popup->groupSelectionMenu().items()[2]);
    doc.settle();
    EXPECT_EQ(selected->value(), 2);
    EXPECT_EQ(doc.level(), level) << "no step of its own";
    EXPECT_EQ(popup->groupSelectionButton()->text(), QStringLiteral("Third"));
    EXPECT_EQ(identifiersOf(popup->rowControllers()), QStringList({ "P4", "P5", "P6" }));
    EXPECT_EQ(popup->groupSelectionMenu().items()[2]->state(), int(QXSuperMenuItem::OnState));

    // A fixed 30 plus the rows of the chosen group, here P4, P5 and P6 and not all six parameters.
    double sum = 30;
    for (QXParamViewController* control : popup->rowControllers())
        sum += control->preferredContentSize().height();
    EXPECT_DOUBLE_EQ(popup->preferredContentSize().height(), sum) << "whatever the number of groups";

    // Listens to this one parameter, and starts after the choice above has settled, so the count
    // covers just the repeated choice of group 2.
    int changes = 0;
    QXNotificationObserver counting(QXIPParameter::kQXEffectParamDidChangeNotification, selected.get(),
        [&](const QXNotification&) { ++changes; });
    popup->groupSelected(2);
    EXPECT_EQ(changes, 0) << "choosing the selected group does not touch the parameter";

    // The reset changes the parameter behind the view's back. Button text and rows must follow the
    // parameter from 2 to 0, not just the view's own menu.
    effect->resetParams();
    doc.settle();
    EXPECT_EQ(selected->value(), 0);
    EXPECT_EQ(popup->groupSelectionButton()->text(), QStringLiteral("First"));
    EXPECT_EQ(identifiersOf(popup->rowControllers()), QStringList({ "P1" }));
}

TEST_F(GroupsAndPresetsTest, SwatchMarkFollowsPresetsMovesAndResets)
{
    QXEffectParametersPresetsViewController strip;
    strip.setEffect(hslEffect);
    strip.resize(240, 30);
    strip.show();
    ASSERT_TRUE(strip.collectionView());
    ASSERT_EQ(strip.collectionView()->numberOfItems(), 5);
    EXPECT_EQ(strip.currentIndex(), 0u);
    EXPECT_TRUE(strip.cellAtIndex(0)->isMarked());
    EXPECT_EQ(strip.cellAtIndex(0)->backgroundColor(), QColor(255, 255, 255));
    EXPECT_EQ(strip.cellAtIndex(3)->backgroundColor(), QColor(189, 177, 91));
    EXPECT_EQ(strip.cellAtIndex(0)->width(), 26);

    // Swatch 3 applies its preset and keeps its mark through the preset's own changes.
    hslEffect->parameterWithIdentifier("RedHue")->setValue(12);
    doc.settle();
    // Read after the edit of RedHue has settled, so the step of that edit is not counted with the
    // preset's. The value 12 is there to give the preset something to reset.
    const quint64 level = doc.level();
    QTest::mouseClick(strip.cellAtIndex(3), Qt::LeftButton);
    doc.settle();
    EXPECT_EQ(strip.currentIndex(), 3u);
    EXPECT_TRUE(strip.cellAtIndex(3)->isMarked());
    EXPECT_FALSE(strip.cellAtIndex(0)->isMarked());
    EXPECT_EQ(hslEffect->parameterWithIdentifier("GreenSaturation")->value(), 30);
    EXPECT_EQ(hslEffect->parameterWithIdentifier("RedHue")->value(), 0)
        << "parameters the preset does not name go to default";
    // The whole apply is one step, and one undo takes all of it back.
    EXPECT_EQ(doc.level(), level + 1);
    // One undo must move both values together: RedHue from 0 back to 12 and GreenSaturation from
    // 30 back to 0. A preset applied as one step per parameter would bring back only one of them.
    doc.history->undo();
    doc.settle();
    EXPECT_EQ(doc.level(), level);
    EXPECT_EQ(hslEffect->parameterWithIdentifier("RedHue")->value(), 12);
    EXPECT_EQ(hslEffect->parameterWithIdentifier("GreenSaturation")->value(), 0);
    doc.history->redo();
    doc.settle();
    EXPECT_EQ(hslEffect->parameterWithIdentifier("GreenSaturation")->value(), 30);

    // A single edit outside the strip is enough to leave preset 3, so the index becomes kNotFound
    // and no swatch keeps a mark.
    hslEffect->parameterWithIdentifier("BlueHue")->setValue(5);
    EXPECT_EQ(strip.currentIndex(), QXEffectParametersPresetsViewController::kNotFound);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(strip.cellAtIndex(i)->isMarked()) << i;

    // No click is involved: once the parameters are back at their defaults, the strip has to find
    // its way to swatch 0 by itself.
    hslEffect->resetParams();
    doc.settle();
    EXPECT_EQ(strip.currentIndex(), 0u);
    EXPECT_TRUE(strip.cellAtIndex(0)->isMarked());

    // The marked swatch again: nothing registered, nothing changed.
    const quint64 before = doc.level();
    // Swatch 0 is already marked, so a step that changes no value would still raise the level and
    // fail the comparison below.
    QTest::mouseClick(strip.cellAtIndex(0), Qt::LeftButton);
    doc.settle();
    EXPECT_EQ(doc.level(), before);
    EXPECT_TRUE(strip.cellAtIndex(0)->isMarked());
}

TEST_F(GroupsAndPresetsTest, SeventhPresetWrapsRoundTheSixColours)
{
    // The effect starts with five presets, so two empty ones are added, at index 5 and 6. They
    // must be in place before the strip takes the effect.
    auto presets = hslEffect->presets();
    while (presets.size() < 7)
        presets.append(std::make_shared<QXEffectPreset>());
    hslEffect->setPresets(presets);
    QXEffectParametersPresetsViewController strip;
    strip.setEffect(hslEffect);
    strip.resize(240, 30);
    strip.show();
    ASSERT_EQ(strip.collectionView()->numberOfItems(), 7);
    // Index 6 is one past the last of the six colours and takes colour 0 again, as 6 % 6 = 0.
    EXPECT_EQ(
        strip.cellAtIndex(6)->backgroundColor(), QXEffectParametersPresetsViewController::cellColors()[0]);
    // Presets 5 and 6 are equally empty, so their contents cannot tell them apart. Index 6 shows
    // that the clicked swatch itself is remembered.
    QTest::mouseClick(strip.cellAtIndex(6), Qt::LeftButton);
    EXPECT_EQ(strip.currentIndex(), 6u);
}

TEST_F(GroupsAndPresetsTest, AnEffectWithoutPresetsShowsAnEmptyStrip)
{
    // The entry has no presets at all; the strip must still build its collection view, just
    // without items.
    const auto filter = filterWithEffects(doc, { groupsEffectEntry({ { "Name", "Plain" } }) });
    QXEffectParametersPresetsViewController strip;
    strip.setEffect(filter->effects().first());
    strip.show();
    EXPECT_EQ(strip.collectionView()->numberOfItems(), 0);
}

TEST(ShippedCatalogueTest, NoEffectCarriesMorePresetsThanTheSwatchColours)
{
    const auto catalogue
        = QXPropertyList::readFile(sourceDir() + QStringLiteral("/Resources/EffectsInfo.plist"));
    ASSERT_TRUE(catalogue);
    const QVariantMap layers = catalogue->toMap().value("AdjustmentLayers").toMap();
    // An empty map would let the loops below run zero times and the test pass without having
    // checked a single effect.
    ASSERT_FALSE(layers.isEmpty());
    // A std::function, because the lambda calls itself for sublayers and a lambda held in auto
    // could not name itself. The capture by reference holds since the calls stay within this test.
    std::function<void(const QVariantMap&)> check = [&](const QVariantMap& entry) {
        // A missing key gives an empty list, so entries without effects, presets or sublayers pass
        // through without a special case.
        for (const QVariant& effect : entry.value("Effects").toList())
            EXPECT_LE(effect.toMap().value("Presets").toList().size(),
                QXEffectParametersPresetsViewController::cellColors().size())
                << entry.value("Identifier").toString().toStdString();
        for (const QVariant& sublayer : entry.value("Sublayers").toList())
            check(sublayer.toMap());
    };
    for (const QVariant& entry : layers)
        check(entry.toMap());
}
