/*
 * Runs a white balance pick from the panel's button to the rendered pixels, with a real window and
 * canvas. A white balance filter inside an active adjustment layer is bound to the panel, whose
 * button switches the document to pipette mode. The canvas then supplies the lens colour for a
 * screen point, and setting the hot spot in the shared pipette settings stands for the click. The
 * lens colour arrives through a callback, so the test waits for it before setting the hot spot.
 */
#include "tests/AppCanvas/PreviewTestSupport.h"

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewModel.h"
#include "Classes/Panels/Effects/FilterModel/QXFilterModel.h"
#include "Classes/Panels/Special/WhiteBalance/QXColorTemperatureEffectViewController.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

#include <QTest>

using namespace previewtest;

namespace {
class PipetteRoadTest : public PreviewTest { };
} // namespace

// The white-balance pipette on an adjustment layer measures the colour the canvas's lens shows:
// a lens over a warm grey patch, then the click, makes that patch neutral in the render.
TEST_F(PipetteRoadTest, OnAnAdjustmentLayerItNeutralisesTheLensColour)
{
    openDocument(240, 160);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto processor = document->imageProcessor();
    const auto adjustment = processor->createLayer();
    ASSERT_TRUE(adjustment && adjustment->isAdjustmentLayer());
    const auto filter = QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayer(
        QStringLiteral("WhiteBalanceAdjustmentLayer"), adjustment);
    adjustment->addLayer(filter);
    processor->setActiveLayer(adjustment, true);
    settle();
    std::shared_ptr<QXIPEffect> effect;
    // The effect stays null when the filter has none with this identifier, and the assertion below
    // then stops the test before the view model receives it.
    for (const auto& candidate : filter->effects())
        if (candidate->identifier() == QStringLiteral("RAVXWhiteBalanceEffect"))
            effect = candidate;
    ASSERT_TRUE(effect);

    auto filterModel = std::make_shared<QXFilterModel>();
    filterModel->setMainModel(document->documentObject());
    filterModel->setLayer(filter);
    auto viewModel = std::make_shared<QXEffectViewModel>(document->documentObject());
    viewModel->setEffect(effect);
    viewModel->setLayer(filter);
    viewModel->setFilterModel(filterModel);
    QXColorTemperatureEffectViewController panel;
    panel.setViewModel(viewModel);
    panel.loadViewIfNeeded();
    panel.operationButton()->click();
    // Mode 1006 is the state the button must lead to; the pick has to bring the mode back to 2
    // further down.
    ASSERT_TRUE(testsupport::waitUntil([&] { return document->appState()->currentMode() == 1006u; }, 5000));
    const auto settings = document->appState()->pipetSettings();
    ASSERT_TRUE(settings);

    // Where the fixture's gradient is a warm grey (red 0.33, green 0.29 from the top, blue 0.25);
    // view coordinates are y-up.
    QXImageView* view = controller->imageView();
    const QRectF visible = view->frameForImageVisiblePart();
    // The height fraction counts from the bottom, so 0.29 from the top becomes 1 - 0.29 = 0.71.
    // With a visible height of 160, that is 113.6 up, or 46.4 below the top edge.
    const QPointF patch(visible.left() + visible.width() * 0.33, visible.top() + visible.height() * 0.71);
    const QPointF screen = view->viewport()->mapToGlobal(view->widgetPointFromView(patch));
    QColor lensColour;
    controller->getLensImageForPoint(
        screen, { 5, 5 }, [&](const QImage&, const QColor& colour) { lensColour = colour; });
    // A default QColor is invalid, so validity doubles as the sign that the callback has run.
    ASSERT_TRUE(testsupport::waitUntil([&] { return lensColour.isValid(); }, 10000));
    EXPECT_EQ(settings->hotSpotColor(), lensColour);
    // Makes sure the patch really has a cast to begin with; on a neutral patch the final checks
    // would pass without any correction.
    EXPECT_GT(lensColour.redF() - lensColour.blueF(), 0.05);

    const QRectF sample = view->getRoiForPreviewCenteredAtMouseLocation(screen, { 1, 1 });
    settings->setHotSpot(sample.topLeft());
    settle();
    EXPECT_EQ(document->appState()->currentMode(), 2u);

    QImage rendered;
    // A one-by-one sample grown by 2 on every side is 5 by 5, the same as the requested output
    // size, so pixel (2, 2) of the result is the picked spot.
    processor->processImageRect(sample.adjusted(-2, -2, 2, 2), QSizeF(5, 5), QXImageColorSpaceSRGB, 16, false,
        true,
        [&](std::shared_ptr<QXIPImage> image, auto&&...) { rendered = image ? image->image() : QImage(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rendered.isNull(); }, 10000));
    const QColor after = rendered.pixelColor(2, 2);
    EXPECT_NEAR(after.redF(), after.blueF(), 0.01) << "the picked colour is neutral now";
    EXPECT_NEAR(after.greenF(), after.blueF(), 0.01);
}
