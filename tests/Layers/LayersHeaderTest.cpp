/*
 * Drives the header of the layer list over a real document: what its buttons show and when they
 * are enabled, the opacity slider, the blend menu and adding a layer. Every test starts from a
 * shown list panel on three layers, the top one (index 2) active, and reaches the header through
 * that panel. Changes go in through the processor, a layer or a header control, then the event
 * loop is spun so that the header catches up before it is read. Popovers are found through one
 * global current popover, so an open one has to be closed before the next is looked for.
 */
#include "LayersTestDocument.h"

#include "Classes/Layers/QXLayersListHeaderController.h"
#include "Classes/Layers/Row/QXLayerViewController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperPopoverController.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace layerstest;

namespace {

// Owns a document and a panel showing it. The panel is built anew for each test, so no button
// state carries over from the test before.
class LayersHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<QXLayerListViewController>();
        list->setMainModel(std::static_pointer_cast<QXMainModelProtocol>(doc.document));
        list->resize(300, 200);
        list->show();
        doc.settle();
        // The header is looked up after settling, once the list has had time to take in its model.
        // The assertion ends SetUp if the list carries another kind of header.
        header = dynamic_cast<QXLayersListHeaderController*>(list->header());
        ASSERT_TRUE(header);
    }
    void TearDown() override
    {
        // The current popover is global, not part of this fixture: one left open by a failed
        // assertion would be taken by the next test for its own.
        if (auto* popover = QXSuperPopoverController::currentPopover())
            popover->closePopover();
        // Gives the closing popover's pending events a chance to run while the list and its header
        // still exist.
        testsupport::spinEventLoop(10);
        list.reset();
    }
    // A null widget ends this helper alone, as ASSERT returns from the function it stands in; the
    // calling test goes on with a recorded failure.
    static void save(QWidget* widget, const QString& name)
    {
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->grab().save(QDir(testsupport::screenshotFolder()).filePath(name), "PNG")) << name.toStdString();
    }
    // Null when no popover appears before the wait runs out, so callers assert the result before
    // using it. A popover that is already open is returned at once, even if it belongs to an
    // earlier click.
    static QWidget* shownPopover()
    {
        testsupport::waitUntil([] { return QXSuperPopoverController::currentPopover() != nullptr; });
        auto* popover = QXSuperPopoverController::currentPopover();
        return popover ? popover->popoverWindow() : nullptr;
    }

    LayersDocument doc;
    // Declared after the document, so the panel is destroyed before the document it shows. The
    // header pointer below is borrowed from this panel and must not be used once the panel is
    // reset.
    std::unique_ptr<QXLayerListViewController> list;
    QXLayersListHeaderController* header = nullptr;
};

TEST_F(LayersHeaderTest, OpacityTitleIsAWholePercent)
{
    // 0.666 gives 67 and 0.333 gives 33, so the title rounds to the nearest percent and does not
    // cut off the fraction.
    const std::pair<double, const char*> cases[] = { { 0.333, "33%" }, { 0.5, "50%" }, { 1.0, "100%" }, { 0.0, "0%" },
                                                     { 0.666, "67%" } };
    for (const auto& [amount, title] : cases)
        EXPECT_EQ(QXLayersListHeaderController::opacityTitle(amount), QString::fromLatin1(title)) << amount;
    doc.layer(2)->setAmount(0.333);
    doc.settle();
    EXPECT_EQ(header->opacityButton()->text(), QStringLiteral("33%")) << "follows the active layer's amount";
}

TEST_F(LayersHeaderTest, ButtonStatesFollowTheActiveLayer)
{
    EXPECT_TRUE(header->deleteLayerButton()->isEnabled());
    EXPECT_TRUE(header->blendModeButton()->isEnabled());
    EXPECT_TRUE(header->opacityButton()->isEnabled());
    // Index 0 is the bottom layer. The three buttons were enabled for the top layer just before,
    // so the change of active layer is what turns them off.
    doc.processor->setActiveLayer(doc.layer(0));
    doc.settle();
    EXPECT_FALSE(header->deleteLayerButton()->isEnabled()) << "the bottom layer";
    EXPECT_FALSE(header->blendModeButton()->isEnabled());

    // Fills the document up to the processor's own limit, so the test holds no layer count of its
    // own. The loop ends when canAddNewLayers turns false.
    while (doc.processor->canAddNewLayers())
        doc.processor->createLayer();
    doc.settle();
    EXPECT_FALSE(header->addLayerButton()->isEnabled()) << "no free slot";
}

TEST_F(LayersHeaderTest, OpacityPopoverRunsInPercentSoItsResetWritesOne)
{
    // Half opacity first: at the full amount the reset below would change nothing and prove
    // nothing.
    doc.layer(2)->setAmount(0.5);
    doc.settle();
    header->opacityButtonPressed();
    QWidget* window = shownPopover();
    ASSERT_TRUE(window);
    save(window, QStringLiteral("layers-opacity-popover.png"));
    QXSingleSliderPopoverController* content = header->layerOpacityPopoverController();
    ASSERT_TRUE(content);
    EXPECT_DOUBLE_EQ(content->sliderView()->value(), 50.0);
    EXPECT_TRUE(header->opacityButton()->isPushed());
    // A double click puts the slider back to its default, 100 on the percent scale, which has to
    // reach the layer as 100 / 100 = 1.0.
    doubleClick(content->sliderView(), content->sliderView()->rect().center());
    doc.settle();
    EXPECT_DOUBLE_EQ(doc.layer(2)->amount(), 1.0) << "the default is the full amount, never 100";
    EXPECT_EQ(header->opacityButton()->text(), QStringLiteral("100%"));
    QXSuperPopoverController::currentPopover()->closePopover();
    testsupport::spinEventLoop(10);
    EXPECT_FALSE(header->opacityButton()->isPushed());
}

TEST_F(LayersHeaderTest, AltClickAddsAnAdjustmentLayerAtOnce)
{
    // Three layers with index 2 active become four with index 3 active, in one history step.
    const quint64 before = doc.level();
    header->onAddLayer(Qt::AltModifier);
    doc.settle();
    EXPECT_EQ(doc.processor->layers().size(), 4);
    EXPECT_EQ(doc.activeIndex(), 3);
    EXPECT_FALSE(QXSuperPopoverController::currentPopover()) << "no add menu";
    EXPECT_FALSE(doc.state->isFilterCatalogVisible()) << "no catalogue";
    EXPECT_EQ(doc.level(), before + 1);
}

TEST_F(LayersHeaderTest, BlendButtonPreviewsAndChecksTheChoiceAlone)
{
    header->blendModeAction();
    ASSERT_TRUE(shownPopover());
    const auto menu = header->shownMenu();
    ASSERT_TRUE(menu);
    std::shared_ptr<QXSuperMenuItem> multiply;
    // Picks an item that carries a blend mode other than the layer's own and has a highlight
    // action, so that the preview is a visible change. There is no break, so the last match is the
    // one kept, whatever its mode.
    for (const auto& item : menu->items())
        if (const auto mode = item->representedObject().value<std::shared_ptr<QXBlendMode>>();
            mode && item->highlightAction() && mode->identifier() != doc.layer(2)->blendMode()->identifier())
            multiply = item;
    ASSERT_TRUE(multiply);
    const QString chosen = multiply->representedObject().value<std::shared_ptr<QXBlendMode>>()->identifier();
    // Read before the preview, so a step registered by the preview would make the final count too
    // high.
    const quint64 before = doc.level();
    // Calls the highlight action directly in place of moving the pointer over the item.
    multiply->highlightAction()(*multiply);
    EXPECT_EQ(doc.layer(2)->blendMode()->identifier(), chosen) << "previewed under the pointer";
    EXPECT_EQ(header->blendModeButton()->text(), multiply->title());
    menu->performItem(*multiply);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QXSuperPopoverController::currentPopover(); }));
    doc.settle();
    EXPECT_EQ(doc.layer(2)->blendMode()->identifier(), chosen);
    // Counts the checked items over the whole menu, so a mark left on the former mode would give
    // 2.
    int on = 0;
    for (const auto& item : menu->items())
        on += item->state() == QXSuperMenuItem::OnState;
    EXPECT_EQ(on, 1);
    EXPECT_EQ(multiply->state(), QXSuperMenuItem::OnState);
    EXPECT_EQ(doc.level(), before + 1) << "the choice is one step, the previews none";
    EXPECT_FALSE(header->blendModeButton()->isPushed());
}

// The panel with an active, a selected and a hidden layer over the bottom one, and its menus.
TEST_F(LayersHeaderTest, Screenshots)
{
    // The new layer takes index 1 and pushes the two above it up, so the former top layer is now
    // index 3.
    doc.processor->createLayerAtIndex(1);
    doc.processor->setActiveLayer(doc.layer(3));
    doc.layer(1)->setEnabled(false);
    doc.settle();
    list->setSelectedLayerIdxs({ 2, 3 });
    testsupport::spinEventLoop(50);
    save(list.get(), QStringLiteral("layers-panel.png"));

    const struct {
        QXAbstractButton* button;
        const char* name;
    } menus[] = { { header->addLayerButton(), "layers-add-menu.png" },
                  { header->layerButton(), "layers-merge-menu.png" },
                  { header->listButton(), "layers-context-menu.png" } };
    for (const auto& shot : menus) {
        QTest::mouseClick(shot.button, Qt::LeftButton);
        QWidget* window = shownPopover();
        ASSERT_TRUE(window) << shot.name;
        // Leaves the popover time to lay out and paint before it is grabbed.
        testsupport::spinEventLoop(30);
        save(window, QString::fromLatin1(shot.name));
        EXPECT_TRUE(shot.button->isPushed()) << shot.name;
        // Closed before the next round, where shownPopover would otherwise return this popover
        // instead of the newly opened one.
        QXSuperPopoverController::currentPopover()->closePopover();
        testsupport::spinEventLoop(10);
        EXPECT_FALSE(shot.button->isPushed()) << shot.name;
    }
}

} // namespace
