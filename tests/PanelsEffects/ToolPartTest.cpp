/*
 * Drives the controller that stacks one panel per effect of a filter, together with its reset
 * button, its blend-mode menu and the cover it shows over a disabled filter. Each test creates a
 * document first and then a fixture that chains filter, filter model, view model and shown
 * controller; the fixture keeps pointers into the document, so the document has to outlive it.
 * Edits go in through clicks or menu items, and the results are read back from the layer, from the
 * history level or from the widgets.
 */
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"
#include "Classes/Panels/Effects/Factory/QXReusableFiltersVCRepository.h"
#include "Classes/Panels/Effects/ToolPart/QXAdjustViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Menus/QXSuperMenu.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace effectpanelstest;

namespace {

struct MenuRequests : QXAdjustViewModelObserving {
    void adjustViewModelNeedsShowMenu(QXAdjustViewModel*) override { ++count; }
    int count = 0;
};

struct ToolPart {
    explicit ToolPart(TestDocument& doc, const QString& filterID)
    {
        // The chain is built from the inside out: the filter model knows its document and layer
        // before the view model takes it, and the view model is complete before the controller is
        // bound and shown.
        filter = doc.addFilter(filterID);
        filterModel = std::make_shared<QXFilterModel>();
        filterModel->setMainModel(&doc);
        filterModel->setLayer(filter);
        viewModel = std::make_shared<QXAdjustViewModel>();
        viewModel->setModel(filterModel);
        viewModel->addObserver(&requests);
        controller.setViewModel(viewModel);
        controller.setFixedWidth(260);
        controller.show();
        // Delivers the events that showing the widget has queued, so the tests start from a
        // laid-out controller.
        QCoreApplication::processEvents();
    }
    // The destructor body runs before the members are destroyed, so the observer is taken off
    // while both it and the view model still exist.
    ~ToolPart() { viewModel->removeObserver(&requests); }
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXFilterModel> filterModel;
    std::shared_ptr<QXAdjustViewModel> viewModel;
    MenuRequests requests;
    QXAdjustViewController controller;
};

} // namespace

TEST(ToolPartTest, ShowsOnePanelPerEffectAndGetsTheSamePanelsBackOnARebuild)
{
    TestDocument doc;
    ToolPart part(doc, QStringLiteral("LightAdjustmentLayer"));
    const auto effects = QXAdjustViewController::childsForLayer(part.filter);
    // With a single effect the row-by-row comparison below could not reveal panels that came back
    // in the wrong order.
    ASSERT_GE(effects.size(), 2);
    ASSERT_EQ(part.controller.panels().size(), effects.size());
    const auto before = part.controller.panels();
    std::vector<QXEffectViewModel*> models;
    for (const auto& panel : before)
        models.push_back(dynamic_cast<QXEffectViewController*>(panel.data())->viewModel().get());

    // The rows already exist from the fixture, so this call is the rebuild. Panel objects have to
    // be the same ones in the same order, while each gets a new view model for the effect of its
    // row.
    part.controller.configOutlineView();
    ASSERT_EQ(part.controller.panels().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        auto* panel = dynamic_cast<QXEffectViewController*>(part.controller.panels()[i].data());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel, before[i].data()) << "row " << i;
        EXPECT_NE(panel->viewModel().get(), models[size_t(i)]) << "a new view model for row " << i;
        EXPECT_EQ(panel->viewModel()->effect(), effects[i]);
    }
    EXPECT_DOUBLE_EQ(part.controller.topMargin(), 16);
}

TEST(ToolPartTest, AControlClickAsksForTheMenuAndStillReachesTheViewsBelow)
{
    TestDocument doc;
    ToolPart part(doc, QStringLiteral("LightAdjustmentLayer"));
    auto* reset = part.controller.resetButton();
    reset->show();
    int clicks = 0;
    QObject::connect(reset, &QAbstractButton::clicked, [&] { ++clicks; });
    // Qt reports the Control key of macOS as the Meta modifier. This click counts twice, once as a
    // menu request and once as a button click, whereas the right click below raises only the menu
    // count, from 1 to 2.
    QTest::mouseClick(reset, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_EQ(part.requests.count, 1);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(reset, Qt::RightButton);
    EXPECT_EQ(part.requests.count, 2);
    EXPECT_EQ(clicks, 1) << "a right click is for the menu only";
}

TEST(ToolPartTest, AClickOnADisabledFilterEnablesItAndOnAnEnabledOneDoesNot)
{
    TestDocument doc;
    ToolPart part(doc, QStringLiteral("LightAdjustmentLayer"));
    EXPECT_TRUE(part.controller.disabledView()->isHidden());
    part.filter->setEnabled(false);
    doc.settle();
    // The test asks for the refresh itself after the document has settled; the cover's visibility
    // is checked only after this call.
    part.controller.handleChangesWith(nullptr);
    ASSERT_FALSE(part.controller.disabledView()->isHidden());
    QTest::mouseClick(part.controller.disabledView(), Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_TRUE(part.filter->isEnabled());
    doc.settle();
    part.controller.handleChangesWith(nullptr);
    EXPECT_TRUE(part.controller.disabledView()->isHidden());
}

TEST(ToolPartTest, ChoosingABlendModeIsOneStepWithOnlyThatItemOn)
{
    TestDocument doc;
    ToolPart part(doc, QStringLiteral("LightAdjustmentLayer"));
    part.controller.blendModeAction();
    const auto menu = part.controller.blendMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(part.controller.blendModeButton()->pushed());
    std::vector<QXSuperMenuItem*> modes;
    for (const auto& item : menu->items())
        if (!item->isSeparatorItem())
            modes.push_back(item.get());
    ASSERT_GE(modes.size(), 3u);
    // Read after the menu is open, so the difference of one below measures the choice alone.
    const quint64 level = doc.level();
    menu->performItem(*modes[2]);
    doc.settle();
    const auto chosen = modes[2]->representedObject().value<std::shared_ptr<QXBlendMode>>();
    EXPECT_EQ(part.filter->blendMode()->identifier(), chosen->identifier());
    EXPECT_EQ(doc.level(), level + 1);
    for (QXSuperMenuItem* item : modes)
        EXPECT_EQ(item->state(), item == modes[2] ? QXSuperMenuItem::OnState : QXSuperMenuItem::OffState);
    EXPECT_FALSE(part.controller.blendModeButton()->pushed()) << "the menu closed";
}
