/*
 * Tests what a single filter row does: expanding and collapsing, the header's buttons and name,
 * the filter menu, the cover over a disabled filter, and the amount sliders. The list tests find
 * the row bound to a filter with rowFor and then act through its view models or with simulated
 * clicks. Expansion is remembered outside the row, under the filter's UUID, while the edited layer
 * and the single view mode belong to the document, so both sides are checked. The slider test at
 * the end needs no list and builds its controllers on a document of its own.
 */
#include "tests/PanelsEffects/AdjustList/AdjustListFixture.h"

#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerAmountViewController.h"
#include "Classes/Panels/Effects/AdjustList/Amount/QXLayerEffectsAmountViewController.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderController.h"
#include "Classes/Panels/Effects/AdjustList/Menu/QXFilterMenuController.h"
#include "Classes/Panels/Effects/AdjustList/Row/QXFilterModuleBuilder.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QTest>

using namespace adjustlisttest;

namespace {
const QString kLight = QStringLiteral("LightAdjustmentLayer");
const QString kColor = QStringLiteral("ColorAdjustmentLayer");

// Null when no row shows the filter, for example before the rebuild that follows an addition.
QXFilterViewController* rowFor(QXAdjustListViewController* list, const std::shared_ptr<QXIPLayer>& filter)
{
    return list->filterViewControllerForFilter(filter);
}

// False for a collapsed row and also for a filter without a row.
bool expandedRow(QXAdjustListViewController* list, const std::shared_ptr<QXIPLayer>& filter)
{
    auto* row = rowFor(list, filter);
    return row && row->filterViewModel()->expanded();
}
} // namespace

// Follows the remembered state through a click, a move within the layer, single view and back. The
// order matters: the click stores the collapsed state, the move shows that it belongs to the
// filter and not to the row, and single view then overrides what was open.
TEST_F(AdjustListTest, ExpansionIsRememberedPerFilterAndSingleViewIsAnAccordion)
{
    const auto a = doc->addFilter(kLight);
    const auto b = doc->addFilter(kColor);
    rebuild();
    EXPECT_TRUE(expandedRow(list, a)) << "first seen in normal mode: expanded";
    auto* rowA = rowFor(list, a);
    // An expanded row must be taller than its header alone, which is the height a collapsed row is
    // checked against below.
    const int expandedHeight = rowA->rowHeight();
    EXPECT_GT(expandedHeight, int(QXAdjustListHeaderController::kHeight));

    // A click on the header strip collapses the row, with the slide.
    auto* header = rowA->headerController()->view();
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->width() / 2, 5));
    // After 20 ms the state has already changed while the 0.25 s slide is still running; the 400
    // ms that follow let it end.
    pump(20);
    EXPECT_FALSE(rowA->filterViewModel()->expanded());
    EXPECT_TRUE(rowA->isAnimatingExpansion());
    pump(400);
    EXPECT_EQ(rowA->rowHeight(), int(QXAdjustListHeaderController::kHeight));
    // The two constraints trade priorities: collapsed, the header's bottom has 999 and the tool
    // part's top has 1; expanded, it is the other way round.
    EXPECT_EQ(rowA->headerContainerBottomPriority(), 999);
    EXPECT_EQ(rowA->toolContainerTopPriority(), 1);
    EXPECT_EQ(QXFiltersExpansionService::isExpandedForIdentifier(a->layerUUID()), QXFiltersExpansionService::kCollapsed);

    // The state travels with the filter: moved to another row it stays collapsed.
    doc->activeLayer()->moveLayer(a, doc->activeLayer()->layers().indexOf(b));
    rebuild();
    EXPECT_FALSE(expandedRow(list, a));
    EXPECT_TRUE(expandedRow(list, b));

    // Single view: a new filter comes collapsed; opening one closes the others.
    doc->state->setSingleViewMode(true);
    pump(50);
    EXPECT_FALSE(expandedRow(list, b)) << "turning single view on collapses all";
    const auto c = doc->addFilter(kLight);
    rebuild();
    EXPECT_FALSE(expandedRow(list, c)) << "first seen in single view: collapsed";
    // Light is opened first so that opening the third filter has a row to close.
    rowFor(list, a)->filterViewModel()->headerViewModel()->swithExpandStateAction();
    rowFor(list, c)->filterViewModel()->headerViewModel()->swithExpandStateAction();
    EXPECT_TRUE(expandedRow(list, c));
    EXPECT_FALSE(expandedRow(list, a)) << "the accordion closed the other row";

    // Opening all rows cannot agree with the accordion, so this call also switches single view
    // off.
    doc->state->expandAllFilters();
    EXPECT_FALSE(doc->state->isSingleViewMode());
    for (const auto& filter : { a, b, c })
        EXPECT_TRUE(expandedRow(list, filter));
}

// Two slides overlap. The collapse starts at 0 ms and would end at 250 ms; the expansion starts at
// about 60 ms and ends at about 310 ms. When the priorities are checked at about 460 ms both have
// run out, and only the expansion may have left its values.
TEST_F(AdjustListTest, OnlyTheLatestExpansionChangeSetsTheFinalPriorities)
{
    const auto a = doc->addFilter(kLight);
    rebuild();
    auto* row = rowFor(list, a);
    auto vm = row->filterViewModel();
    vm->updateExpanded(false); // starts a 0.25 s slide
    pump(60);
    vm->updateExpanded(true); // a later layout before the first one ends
    // Taken after the second change. If the earlier slide still took effect at its end, this date
    // or the priorities below would show it.
    const QDateTime latest = row->animationValidationDate();
    pump(400);
    EXPECT_EQ(row->animationValidationDate(), latest);
    EXPECT_EQ(row->headerContainerBottomPriority(), 1) << "expanded: the earlier collapse's end step never ran";
    EXPECT_EQ(row->toolContainerTopPriority(), 999);
    EXPECT_GT(row->rowHeight(), int(QXAdjustListHeaderController::kHeight));
}

// Each case sets a filter's enabled state, selection and hover and then compares the header's
// model and its buttons. The enable button appears on hover or selection; the brush button also
// needs an enabled filter and stays hidden for dodge and burn. The develop filter shows neither
// button.
TEST_F(AdjustListTest, HeaderButtonsFollowTheFilterKindAndState)
{
    const auto plain = doc->addFilter(kLight);
    const auto dodgeBurn = doc->addFilter(QStringLiteral("DodgeBurnAdjustmentLayer"));
    // Made visible here, because a hidden develop filter would leave its row hidden.
    const auto develop = addDevelopFilter(false);
    rebuild();
    // The first three flags are the state to set up, the last two the expected result.
    struct Case {
        const char* what;
        std::shared_ptr<QXIPLayer> filter;
        bool disabled, hovered, selected;
        bool brushHidden, enableHidden;
    };
    const Case cases[] = {
        { "plain, idle", plain, false, false, false, true, true },
        { "plain, hovered", plain, false, true, false, false, false },
        { "plain, selected", plain, false, false, true, false, false },
        { "plain disabled, idle", plain, true, false, false, true, true },
        { "plain disabled, hovered", plain, true, true, false, true, false },
        { "dodge and burn, hovered", dodgeBurn, false, true, false, true, false },
        { "develop, hovered", develop, false, true, false, true, true },
        { "develop, selected", develop, false, false, true, true, true },
    };
    for (const Case& c : cases) {
        auto* row = rowFor(list, c.filter);
        ASSERT_TRUE(row) << c.what;
        c.filter->setEnabled(!c.disabled);
        doc->processor->setEditedLayer(c.selected ? c.filter : nullptr);
        auto header = row->filterViewModel()->headerViewModel();
        // Sets the opposite value first, so that the next line is a real change whatever the case
        // before left behind.
        header->setMouseOver(!c.hovered);
        header->setMouseOver(c.hovered);
        EXPECT_EQ(header->canEnterBrushMode(), c.brushHidden) << c.what;
        EXPECT_EQ(header->enableButtonHidden(), c.enableHidden) << c.what;
        auto* controller = dynamic_cast<QXAdjustListHeaderController*>(row->headerController());
        ASSERT_TRUE(controller);
        // isVisibleTo asks whether the button would be shown inside its header, so the answer does
        // not depend on the windows around it.
        EXPECT_EQ(controller->brushButton()->isVisibleTo(controller), !c.brushHidden) << c.what;
        EXPECT_EQ(controller->enableButton()->isVisibleTo(controller), !c.enableHidden) << c.what;
        // Undone after each case, as several cases use the same filter.
        c.filter->setEnabled(true);
        header->setMouseOver(false);
    }
    doc->processor->setEditedLayer(nullptr);

    // The name: white, the accent colour once the filter has changes; leading by the thumbnail.
    auto* controller = dynamic_cast<QXAdjustListHeaderController*>(rowFor(list, plain)->headerController());
    EXPECT_EQ(controller->nameButton()->fontColor(), QXAdjustListHeaderController::nameDefaultFontColor());
    // One parameter away from its default is enough to count as a change and colour the name.
    plain->effects().first()->parameters().first()->setValue(0.4);
    doc->settle();
    EXPECT_EQ(controller->nameButton()->fontColor(), QColor(QStringLiteral("#FDB841")));
    EXPECT_EQ(controller->nameButton()->text(), plain->name());
    EXPECT_EQ(controller->nameButtonLeading(), QXAdjustListHeaderController::kNameLeadingWithoutMask);

    // In a mask mode the brush button picks the filter's mask and gives it back.
    doc->state->transitStartWithRelease(1);
    // The first click makes the filter the edited layer, the second clears it again.
    controller->clickOnBrush();
    EXPECT_EQ(doc->processor->editedLayer(), plain);
    controller->clickOnBrush();
    EXPECT_EQ(doc->processor->editedLayer(), nullptr);
}

// Compares the whole menu as one line of text, so a missing, extra or reordered entry fails as
// well as a wrong state.
TEST_F(AdjustListTest, TheFilterMenuEnablesItsEntriesByFilterKind)
{
    const auto plain = doc->addFilter(kLight);
    const auto dodgeBurn = doc->addFilter(QStringLiteral("DodgeBurnAdjustmentLayer"));
    const auto develop = addDevelopFilter(false);
    // Gives the plain filter something to reset; the other two stay unchanged and so show Reset as
    // off.
    plain->effects().first()->parameters().first()->setValue(0.3);
    rebuild();
    // Separators are left out and entries that cannot be chosen get " (off)" after their title.
    auto enabledTitles = [&](const std::shared_ptr<QXIPLayer>& filter) {
        QStringList shown;
        for (const auto& item : rowFor(list, filter)->menuController()->menuItems())
            if (!item->isSeparatorItem())
                shown << item->title() + (item->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return shown.join(QStringLiteral(", "));
    };
    EXPECT_EQ(enabledTitles(plain), QStringLiteral("Reset, Delete, Blend, Mask, Duplicate"));
    EXPECT_EQ(enabledTitles(develop), QStringLiteral("Reset (off), Delete, Blend, Duplicate (off)"))
        << "no Mask entry, no duplicate of the develop filter";
    EXPECT_EQ(enabledTitles(dodgeBurn), QStringLiteral("Reset (off), Delete, Blend, Mask, Duplicate"))
        << "dodge and burn stays duplicable";
    plain->setEnabled(false);
    // Disabling the filter turns off Blend and Mask, while Reset, Delete and Duplicate stay
    // available.
    EXPECT_EQ(enabledTitles(plain), QStringLiteral("Reset, Delete, Blend (off), Mask (off), Duplicate"));
    plain->setEnabled(true);
    auto menu = rowFor(list, plain)->menuController()->menuItems();
    // This index counts separators too: Mask is the fourth titled entry, which would be index 3,
    // and two separators stand before it.
    EXPECT_EQ(menu[5]->tag(), QXFilterMenuController::kMaskItemTag);
    EXPECT_EQ(menu.back()->tag(), QXFilterMenuController::kDuplicateItemTag);
}

// Opens the menu in three ways and closes it by request and by choosing an entry. The name button
// stays pushed while the menu is open, so each way of closing has to release it.
TEST_F(AdjustListTest, TheFilterMenuOpensOnceAndEveryCloseReleasesTheName)
{
    const auto plain = doc->addFilter(kLight);
    rebuild();
    auto* row = rowFor(list, plain);
    auto* controller = dynamic_cast<QXAdjustListHeaderController*>(row->headerController());
    QXFilterMenuController* menu = row->menuController();
    // A click on the name, a right click and a Control-click all open the same menu.
    QTest::mouseClick(controller->nameButton(), Qt::LeftButton);
    ASSERT_TRUE(menu->menuShown());
    const auto shown = menu->menu();
    EXPECT_TRUE(controller->nameButton()->isPushed());
    controller->clickOnName();
    menu->showMenuOn(controller);
    EXPECT_EQ(menu->menu(), shown) << "a second request shows no second menu";
    menu->closeMenu();
    // The close is completed through the event loop, so the state is checked only after a short
    // run.
    pump(20);
    EXPECT_FALSE(menu->menuShown());
    EXPECT_FALSE(controller->nameButton()->isPushed());
    QTest::mouseClick(controller, Qt::RightButton, {}, QPoint(controller->width() - 100, 5));
    ASSERT_TRUE(menu->menuShown());
    EXPECT_NE(menu->menu(), shown);
    menu->closeMenu();
    pump(20);
    // On macOS Qt reports the Control key as MetaModifier, since its ControlModifier stands for
    // Command there.
    QTest::mouseClick(controller, Qt::LeftButton, Qt::MetaModifier, QPoint(controller->width() - 100, 5));
    ASSERT_TRUE(menu->menuShown()) << "Control-click";
    // Choosing an entry closes it too: Delete removes the filter.
    const quint64 level = doc->level();
    for (const auto& item : menu->menu()->items())
        if (item->title() == QXFilterMenuController::kDeleteTitle)
            menu->menu()->performItem(*item);
    pump(20);
    EXPECT_FALSE(menu->menuShown());
    EXPECT_FALSE(controller->nameButton()->isPushed());
    EXPECT_FALSE(doc->activeLayer()->layers().contains(plain));
    // Deleting through the menu is a single undo step.
    EXPECT_EQ(doc->level(), level + 1);
}

// The cover lies over the tool part while the filter is disabled and takes the click itself, so
// the click enables the filter instead of reaching a control underneath.
TEST_F(AdjustListTest, ADisabledFilterIsCoveredAndAClickOnItsToolPartEnablesIt)
{
    const auto plain = doc->addFilter(kLight);
    rebuild();
    auto* tool = rowFor(list, plain)->toolController();
    // One panel is built for each effect of the filter.
    ASSERT_EQ(tool->panels().size(), plain->effects().size());
    EXPECT_FALSE(tool->disabledView()->isVisible());
    plain->setEnabled(false);
    doc->settle();
    EXPECT_TRUE(tool->disabledView()->isVisible());
    QTest::mouseClick(tool->disabledView(), Qt::LeftButton, {}, tool->disabledView()->rect().center());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_FALSE(tool->disabledView()->isVisible());
}

// The layer keeps amounts as fractions and the sliders show percent, so 0.37 in the layer is 37 on
// the slider. Both directions are covered: a drag writes to the layer, and a change in the layer
// moves the slider.
TEST(LayerAmountSliders, ShowPercentAndWriteFractions)
{
    TestDocument doc;
    const auto layer = doc.activeLayer();
    QXLayerEffectsAmountViewController filters(layer);
    EXPECT_EQ(filters.sliderView()->title(), QStringLiteral("Filters Amount"));
    EXPECT_EQ(filters.sliderView()->defaultValue(), 100);
    EXPECT_EQ(filters.sliderView()->value(), 100);

    // Through the real slider: the block the controller installed is the one a drag calls.
    QXLayerEffectsAmountViewController driven(layer);
    driven.resize(240, 40);
    driven.show();
    const quint64 level = doc.level();
    auto* slider = driven.sliderView();
    const double x = slider->positionForValue(37);
    // On the knob, on the track's line (the value text above it is for typing).
    const int y = int(slider->trackRect().center().y());
    // The press has to land on the knob, which stands at 100 because the layer still has its full
    // amount.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(int(slider->positionForValue(100)), y));
    QTest::mouseMove(slider, QPoint(int(x), y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(x), y));
    doc.settle();
    // The pixel position is cut to a whole number, so the drag may end slightly beside 37; the
    // tolerance allows just over one percent.
    EXPECT_NEAR(layer->effectsAmount(), 0.37, 0.011);
    EXPECT_GT(doc.level(), level);
    layer->setEffectsAmount(0.5);
    EXPECT_EQ(driven.sliderView()->value(), 50) << "a change made elsewhere moves the slider";

    layer->setAmount(0.8);
    QXLayerAmountViewController amount(layer);
    EXPECT_EQ(amount.sliderView()->title(), QStringLiteral("Amount"));
    // The default is taken from the layer when the controller receives it: 0.8 gives 80. Later
    // changes move the value to 60 but leave the default at 80.
    EXPECT_DOUBLE_EQ(amount.sliderView()->defaultValue(), 80);
    layer->setAmount(0.6);
    EXPECT_DOUBLE_EQ(amount.sliderView()->value(), 60);
    // Taking the layer up anew would have reset the default to the current 60.
    amount.setLayer(layer); // the same layer again changes nothing
    EXPECT_DOUBLE_EQ(amount.sliderView()->defaultValue(), 80);
    const auto other = doc.processor->createLayer();
    other->setAmount(0.25);
    // A different layer brings a new default, here 0.25 as 25.
    amount.setLayer(other);
    EXPECT_DOUBLE_EQ(amount.sliderView()->defaultValue(), 25);
    // Would show as 10 if the controller still listened to the first layer.
    layer->setAmount(0.1);
    EXPECT_DOUBLE_EQ(amount.sliderView()->value(), 25) << "the old layer is no longer followed";
}
