/*
 * Checks how the Vtr list, row header and panel header differ from the general ones. The list test
 * puts an image layer with two filters into a document and looks at which rows the list makes of
 * them. The row header test links document, filter model, view model and header, then plays hover,
 * click and reset by direct calls and reads the outcome from the filter. The last test needs no
 * document.
 */
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Panels/Effects/AdjustList/Header/QXAdjustListHeaderViewModel.h"
#include "Classes/Panels/Effects/Factory/QXReusableFiltersVCRepository.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Effects/Vtr/QXVtrAdjustHeaderViewController.h"
#include "Classes/Panels/Effects/Vtr/QXVtrAdjustListHeaderController.h"
#include "Classes/Panels/Effects/Vtr/QXVtrAdjustListViewController.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/QXCoreInjectorService.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using effectpanelstest::TestDocument;

namespace {
const QString kLight = QStringLiteral("LightAdjustmentLayer");
} // namespace

// The HDR edition's list: no workspace row, no develop filter of an image layer, no dragging.
TEST(VtrVariants, TheListLeavesOutTheWorkspaceRowTheDevelopFilterAndDragging)
{
    // The list asks the shared locator for its header: it must fall back to the core's, as in the application.
    QXInjectorService::setSharedCoreLocator(&QXCoreInjectorService::shared());
    TestDocument doc;
    // An image layer of its own on top, made the active one.
    const std::shared_ptr<QXIPLayer> picture = effectpanelstest::colourfulPictureLayer();
    // The index equals the current layer count, which is one past the last layer: with one layer
    // present it is 1.
    doc.processor->addLayer(picture, quint64(doc.processor->layers().size()));
    doc.processor->setActiveLayer(picture);
    doc.settle();
    const auto active = doc.activeLayer();
    const auto develop = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(QXIPLayer::kQXDevelopLayerIdentifier, active);
    // The develop filter goes in at index 0, so the layer really holds two filters and the list
    // has something to leave out.
    active->insertLayer(develop, 0);
    const auto light = doc.addFilter(kLight);
    QXVtrAdjustListViewController list;
    list.setMainModel(static_cast<QObject*>(&doc));
    list.resize(300, 800);
    list.show();
    // Runs the event loop for a while so that work the list has queued can finish before its rows
    // are read.
    testsupport::spinEventLoop(300);
    EXPECT_FALSE(list.workspacesExist());
    EXPECT_FALSE(list.itemDraggingEnabled());
    // The develop filter is left out for image layers, so the active layer's type is confirmed
    // before the filter list is compared.
    ASSERT_TRUE(std::dynamic_pointer_cast<QXIPImageLayer>(doc.activeLayer()));
    EXPECT_EQ(list.filtersArray(), (QList<std::shared_ptr<QXIPLayer>> { light }));
    EXPECT_TRUE(QXVtrAdjustListViewController::outlineSettled());
    // With no workspace row above it, filter index 0 maps to row 0 with no offset.
    EXPECT_EQ(list.filterRowForIndex(0), 0) << "the first filter takes the workspace's row";
    EXPECT_FALSE(list.canDragRow(list.outlineView(), 0));
    // The cache is shared beyond this test, so it is emptied here, while the list and the
    // document, both locals, still exist.
    QXReusableFiltersVCRepository::clearCache();
}

// The HDR edition's row header: 39 high, no mask, reset and enable shown on hover; a disabled
// filter keeps its enable button; reset also sets the blend mode back.
TEST(VtrVariants, TheRowHeaderShowsItsButtonsOnHoverAndResetsBlendMode)
{
    TestDocument doc;
    const auto filter = doc.addFilter(kLight);
    // The chain is filled from the inside out: the model gets its document and filter before the
    // view model takes it, and the view model is complete before the header receives it.
    auto model = std::make_shared<QXFilterModel>();
    model->setMainModel(&doc);
    model->setLayer(filter);
    auto viewModel = std::make_shared<QXAdjustListHeaderViewModel>();
    viewModel->setModel(model);
    QXVtrAdjustListHeaderController header;
    header.resize(280, 39);
    header.setHeaderViewModel(viewModel);
    header.setVisible(true);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(header.preferredHeight(), 39);
    EXPECT_FALSE(header.maskImageView()->isVisibleTo(&header));
    // Accepts a header that isn't first only if the layer really has another filter ahead of this
    // one.
    EXPECT_TRUE(header.isFirstFilter() || filter != doc.activeLayer()->layers().first());
    EXPECT_TRUE(header.isLastFilter());

    // Passes the hover status in directly, so the test doesn't depend on where the real pointer
    // is.
    header.validateMouseOverButtonsWithStatus(true);
    EXPECT_TRUE(header.resetButton()->isVisibleTo(&header));
    EXPECT_TRUE(header.enableButton()->isVisibleTo(&header));
    header.validateMouseOverButtonsWithStatus(false);
    EXPECT_FALSE(header.resetButton()->isVisibleTo(&header));
    EXPECT_FALSE(header.enableButton()->isVisibleTo(&header));

    doc.commands->marks.clear();
    // The click toggles the button, so it is set to pushed first to make the click mean "turn
    // off". Setting it by hand sends no command: just one mark is expected below.
    header.enableButton()->setPushed(true);
    header.enableButton()->click(); // pushed → off
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_EQ(doc.commands->marks, QList<qint64> { QXUIIdFilterEnable });
    // The same call hid this button a moment ago, when the filter was enabled; the filter's state
    // now outweighs the missing hover.
    header.validateMouseOverButtonsWithStatus(false);
    EXPECT_TRUE(header.enableButton()->isVisibleTo(&header)) << "a disabled filter shows its enable button";

    filter->setEnabled(true);
    // Both the mode and its modified flag are set by hand, because the reset must undo the two
    // together: a mode back at "Normal" with the flag still set would fail.
    filter->setBlendMode(std::make_shared<QXBlendMode>(QStringLiteral("Multiply"), QStringLiteral("Multiply")));
    filter->setBlendModeModified(true);
    header.resetAction();
    EXPECT_EQ(filter->blendMode()->identifier(), QStringLiteral("Normal"));
    EXPECT_FALSE(filter->blendModeModified());

    // The arrow follows the expanded state both ways, so the name has to be worked out again after
    // each change.
    header.setExpanded(true);
    EXPECT_EQ(header.expandImageName(), QStringLiteral("arrowDown"));
    header.setExpanded(false);
    EXPECT_EQ(header.expandImageName(), QStringLiteral("arrowRight"));
}

TEST(VtrVariants, TheHeaderIsTheBaseUnderItsOwnName)
{
    // No main model is set, so the lens button and its identifier must exist as soon as the header
    // is constructed.
    QXVtrAdjustHeaderViewController header;
    EXPECT_EQ(QXVtrAdjustHeaderViewController::kClassName, QStringLiteral("QXVtrAdjustHeaderViewController"));
    EXPECT_TRUE(dynamic_cast<QXAdjustHeaderViewController*>(&header));
    EXPECT_TRUE(header.lensButton()->identifier().startsWith(QStringLiteral("QXUIId")));
}
