/*
 * Checks the blend mode menu of a layer: what it lists, how hovering previews a mode, and what
 * remains once the menu closes or an item is performed. The tests call highlightAction() and
 * performItem() directly instead of moving a pointer, then settle() the document before reading
 * the filter. A cancelled menu must leave the history level as it was, a choice must raise it by
 * one, and both must end with temporary history mode off.
 */
#include "Classes/Layers/QXLayerMenuController.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "Support/QXEffectPanelsTestDocument.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

// Members are initialised in declaration order. The filter and the controller are both made from
// doc, so doc must stay first; destruction runs in reverse, so it also outlives them.
struct BlendMenuFixture {
    TestDocument doc;
    std::shared_ptr<QXIPLayer> filter = doc.addFilter(QStringLiteral("LightAdjustmentLayer"));
    QXLayerMenuController controller { doc.commands };
    QWidget anchor;

    BlendMenuFixture()
    {
        controller.setLayer(filter);
        anchor.resize(40, 20);
        anchor.show();
    }
    QList<std::shared_ptr<QXSuperMenuItem>> modeItems(const QXSuperMenu& menu)
    {
        // Leaves separators out, so an index into the result counts modes only and items[3] is the
        // fourth mode whether or not the menu has separators.
        QList<std::shared_ptr<QXSuperMenuItem>> items;
        for (const auto& item : menu.items())
            if (!item->isSeparatorItem())
                items << item;
        return items;
    }
    QStringList onTitles(const QXSuperMenu& menu)
    {
        QStringList titles;
        for (const auto& item : menu.items())
            if (item->state() == QXSuperMenuItem::OnState)
                titles << item->title();
        return titles;
    }
};

} // namespace

TEST(BlendModeMenuTest, MenusListTheCatalogueWithSeparatorsOnlyWhenAskedAndNoMenuOfAnUnknownType)
{
    BlendMenuFixture f;
    const auto all = QXLayerMenuController::blendModeInstancesIncludeDelimeters(true);
    const auto modes = QXLayerMenuController::blendModeInstancesIncludeDelimeters(false);
    ASSERT_GT(modes.size(), 3);
    EXPECT_GT(all.size(), modes.size()); // the shipped catalogue has separators
    // A separator is a null entry in the catalogue list, so the list asked for without them must
    // hold no null.
    EXPECT_FALSE(modes.contains(nullptr));

    // The last argument picks the form: 0 and 1 each give a menu, while 2 gives none.
    const auto plain = QXLayerMenuController::blendModeMenuForLayer(f.filter, &f.controller, false, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(qsizetype(plain->items().size()), modes.size());
    // Comparing the whole list also proves that no second item is marked.
    EXPECT_EQ(f.onTitles(*plain), QStringList { QStringLiteral("Normal") });
    for (const auto& item : plain->items())
        EXPECT_FALSE(item->highlightAction()) << "the standard form has no preview";

    const auto popover = QXLayerMenuController::blendModeMenuForLayer(f.filter, &f.controller, true, 1);
    ASSERT_TRUE(popover);
    EXPECT_EQ(qsizetype(popover->items().size()), all.size());
    // Menu and list must agree place by place: a null at index i has to be a separator item at
    // index i.
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(popover->items()[size_t(i)]->isSeparatorItem(), all[i] == nullptr) << i;
    EXPECT_FALSE(popover->settings().applyOnMouseOver());

    EXPECT_FALSE(QXLayerMenuController::blendModeMenuForLayer(f.filter, &f.controller, true, 2));
}

TEST(BlendModeMenuTest, HoveringPreviewsAndClosingWithoutAChoicePutsModeAndHistoryBack)
{
    BlendMenuFixture f;
    const auto before = f.filter->blendMode();
    const quint64 level = f.doc.level();
    const auto menu = QXLayerMenuController::blendModeMenuForLayer(f.filter, f.doc.history, &f.controller, false);
    ASSERT_TRUE(menu->settings().applyOnMouseOver());
    menu->show(&f.anchor);
    const auto items = f.modeItems(*menu);
    for (int i = 1; i <= 3; ++i) {
        items[i]->highlightAction()(*items[i]);
        f.doc.settle();
        // Compares identifiers, not pointers, so the check does not depend on both sides sharing
        // one mode object.
        EXPECT_EQ(f.filter->blendMode()->identifier(),
                  items[i]->representedObject().value<std::shared_ptr<QXBlendMode>>()->identifier());
    }
    // One mark per hovered item: three previews give three marks, even though they leave no step
    // behind.
    EXPECT_EQ(f.doc.commands->marks.count(195), 3);
    menu->close();
    f.doc.settle();
    EXPECT_EQ(f.filter->blendMode()->identifier(), before->identifier());
    EXPECT_EQ(f.doc.level(), level);
    EXPECT_FALSE(f.doc.history->temporaryHistoryMode());
}

TEST(BlendModeMenuTest, HoveringThreeAndChoosingTheThirdLeavesOneStepAndOnlyItOn)
{
    BlendMenuFixture f;
    const quint64 level = f.doc.level();
    const auto menu = QXLayerMenuController::blendModeMenuForLayer(f.filter, f.doc.history, &f.controller, false);
    menu->show(&f.anchor);
    const auto items = f.modeItems(*menu);
    for (int i = 1; i <= 3; ++i) {
        items[i]->highlightAction()(*items[i]);
        f.doc.settle();
    }
    // Performed while the third preview is still applied, so the choice has to replace the preview
    // and not stack on it.
    menu->performItem(*items[3]);
    f.doc.settle();
    const auto third = items[3]->representedObject().value<std::shared_ptr<QXBlendMode>>();
    EXPECT_EQ(f.filter->blendMode()->identifier(), third->identifier());
    // Three previews and one choice add 1 to the level, not 4.
    EXPECT_EQ(f.doc.level(), level + 1);
    EXPECT_EQ(f.onTitles(*menu), QStringList { items[3]->title() });
    EXPECT_FALSE(f.doc.history->temporaryHistoryMode());
}
