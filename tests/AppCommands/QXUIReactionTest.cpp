/*
 * Drives commands through the document's reaction and checks the settings, layers and
 * notifications they change. A mark first passes the rules for the current mode, which can disable
 * it or switch the mode, and then reaches its handler. Handlers take an optional argument such as
 * a step count or a distance, and use a default when it is missing. Results are kept within
 * limits, so many tests push a value far past its range on purpose. The boolean result separates
 * consumed commands from unknown ones.
 */
#include "CommandsTestSupport.h"

#include "Classes/Commands/QXCommandObjects.h"
#include "Classes/Commands/QXUIConst.h"
#include "Classes/Commands/QXUIReaction.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <numbers>

using commandstest::CommandsTest;

namespace {
constexpr double kPi = std::numbers::pi;
const QString kZoom = QXAppStateService::kQXPreviewDidSelectedZoomNotification;
} // namespace

TEST_F(CommandsTest, RulesAndForceDecideWhatRuns)
{
    // Rules nest as command, then mode, then action. Crop has a change-mode rule for both dodge
    // and burn and the brush, which lets the test see that passing through the brush adds no
    // further transit.
    useRules({ { "QXUIIdZoomFit", QVariantMap { { "QXModeHand", QVariantMap { { "2.disable", true } } } } },
               { "QXUIIdCrop", QVariantMap { { "QXModeDodgeBurn", QVariantMap { { "3.changeMode", true } } },
                                             { "QXModeBrush", QVariantMap { { "3.changeMode", true } } } } } });
    watch(kZoom, &state());
    EXPECT_TRUE(reaction().reactionMark(QXUIIdZoomFit)) << "a disabled command is consumed";
    EXPECT_EQ(posts(kZoom), 0);
    EXPECT_TRUE(reaction().forceReactionMark(QXUIIdZoomFit));
    EXPECT_EQ(posts(kZoom), 1) << "force skips the enabled test";

    // Unlike a disabled command, these return false, so the caller can tell that nothing took
    // them.
    EXPECT_FALSE(reaction().reactionMark(QXUIIdNotFound));
    EXPECT_FALSE(reaction().reactionIdentifier("QXUIIdNoSuchCommand"));
    EXPECT_FALSE(reaction().reactionMark(QXUIIdHisto));

    // Change-mode runs only from a filter's on-canvas mode, and before the handler.
    enterMode(QXModeBrush);
    // The brush is entered first because it is the mode that dodge and burn falls back to. Crop
    // then takes two transits, dodge and burn to brush and brush to crop, which is why `fromMode`
    // ends up as the brush.
    enterMode(QXModeDodgeBurn);
    watch(QXAppStateService::kQXTransitStartNotification, &state());
    EXPECT_TRUE(reaction().reactionMark(QXUIIdCrop));
    EXPECT_EQ(posts(QXAppStateService::kQXTransitStartNotification), 2) << "to the navigation mode, then to crop";
    EXPECT_EQ(state().currentMode(), quint64(QXModeCrop));
    EXPECT_EQ(state().fromMode(), quint64(QXModeBrush));

    // Denoise is entered by its mark like the other tools, also after leaving a filter's mode.
    enterMode(QXModeDodgeBurn);
    EXPECT_TRUE(reaction().reactionMark(QXUIIdSelectDenoise));
    EXPECT_EQ(state().currentMode(), quint64(QXModeDenoise));
}

TEST_F(CommandsTest, ZoomToggleAndPresetArguments)
{
    watch(kZoom, &state());
    // The toggle picks its target from this flag: true sends type 5 with 100 percent, false sends
    // type 3.
    state().fitToScreen = true;
    reaction().reactionMark(QXUIIdZoomToggle);
    EXPECT_EQ(lastInfo(kZoom).value("type").toInt(), 5);
    EXPECT_EQ(lastInfo(kZoom).value("percent").toDouble(), 100.0);
    state().fitToScreen = false;
    reaction().reactionMark(QXUIIdZoomToggle);
    EXPECT_EQ(lastInfo(kZoom).value("type").toInt(), 3);

    watch(QXUIReaction::QXKeySelectPresetByIndexNotification, &state());
    // An argument that is not a number is consumed without a post, so the count stays at 0 until
    // the valid index 3 is sent.
    EXPECT_TRUE(reaction().reactionMarkWithObject(QXUIIdApplyPreset, QStringLiteral("three")))
        << "a wrong argument is consumed";
    EXPECT_EQ(posts(QXUIReaction::QXKeySelectPresetByIndexNotification), 0);
    EXPECT_TRUE(reaction().reactionMarkWithObject(QXUIIdApplyPreset, 3));
    EXPECT_EQ(lastInfo(QXUIReaction::QXKeySelectPresetByIndexNotification).value("kQXNotificationPresetIndex").toInt(), 3);
}

TEST_F(CommandsTest, BrushStateAndSteps)
{
    auto& brush = state().brushSettings();
    ASSERT_EQ(brush.drawState(), 0);
    reaction().reactionMark(QXUIIdChangeBrushState);
    EXPECT_EQ(brush.drawState(), 1);
    reaction().reactionMark(QXUIIdChangeBrushState);
    EXPECT_EQ(brush.drawState(), 0);

    const double radius = brush.brushRadius();
    EXPECT_TRUE(reaction().reactionMark(QXUIIdBrushSizeInc)) << "consumed in the hand mode";
    EXPECT_EQ(brush.brushRadius(), radius) << "but changes nothing";

    // In the clone mode the size commands change the clone settings and not those of the brush.
    enterMode(QXModeClone);
    auto& clone = state().cloneAndStampSettings();
    const double cloneRadius = clone.brushRadius();
    // One step is 6, so 2.7 becomes 2 steps and adds 12. The text below counts as 1 step and adds
    // 6 more, which makes 18 in total.
    reaction().reactionMarkWithObject(QXUIIdChangeBrushSize, 2.7);
    EXPECT_EQ(clone.brushRadius(), cloneRadius + 12) << "whole steps truncate 2.7 to 2";
    reaction().reactionMarkWithObject(QXUIIdChangeBrushSize, QStringLiteral("x"));
    EXPECT_EQ(clone.brushRadius(), cloneRadius + 18) << "no number: the step of 1";
}

TEST_F(CommandsTest, CropCommandsKeepTheRectangleOnTheCanvas)
{
    enterMode(QXModeCrop);
    auto& crop = state().cropModeSettings();
    QXTCropDescription description = QXTCropDescription::descriptionForImageSize(QSizeF(kWidth, kHeight));
    // The 100 by 100 square lies inside the 320 by 200 canvas with room on all sides, so the first
    // commands move it without meeting an edge.
    description.setCropRect(QRectF(50, 50, 100, 100));
    crop.setCropDescription(description);
    // Both lambdas read the settings anew on each call, because the local `description` does not
    // follow what the commands change.
    const auto rect = [&] { return crop.cropDescription()->cropRect(); };
    const auto rotation = [&] { return crop.cropDescription()->rotation(); };
    // Watched only after the setup, so that setting the description is not counted.
    watch(QXCropModeSettings::QXCropDescParamDidChangeNotification, &crop);

    // Without an argument the rectangle grows by 10 on each side: 50 - 10 = 40 for the origin and
    // 100 + 20 = 120 for the size.
    reaction().reactionMark(QXUIIdAdjustCropSize);
    EXPECT_EQ(rect(), QRectF(40, 40, 120, 120));
    EXPECT_EQ(posts(QXCropModeSettings::QXCropDescParamDidChangeNotification), 1);
    reaction().reactionMarkWithObject(QXUIIdCropLeft, 25);
    EXPECT_EQ(rect(), QRectF(15, 40, 120, 120));
    // 15 - 25 would be -10, so x stops at 0.
    reaction().reactionMarkWithObject(QXUIIdCropLeft, 25);
    EXPECT_EQ(rect().x(), 0) << "never left of the canvas";
    // The move stops where the right edges meet, at x = 320 - 120 = 200, and the size is kept.
    reaction().reactionMarkWithObject(QXUIIdCropRight, 1000);
    EXPECT_EQ(rect(), QRectF(kWidth - 120, 40, 120, 120)) << "never beyond its right edge";
    reaction().reactionMarkWithObject(QXUIIdAdjustCropSize, 500);
    EXPECT_EQ(rect(), QRectF(0, 0, kWidth, kHeight)) << "grown to the canvas at most";
    // Taking 200 off each side would leave a width of 320 - 400 = -80, so a lower bound of 50 has
    // to hold for both dimensions.
    reaction().reactionMarkWithObject(QXUIIdAdjustCropSize, -200);
    EXPECT_GE(rect().width(), 50);
    EXPECT_GE(rect().height(), 50);

    reaction().reactionMark(QXUIIdCropRotate);
    EXPECT_DOUBLE_EQ(rotation(), kPi / 4) << "0 + 0.8 stops at a quarter turn";
    // Starts from the current description, so that only the rotation is replaced and the rectangle
    // left by the earlier commands stays.
    description = *crop.cropDescription();
    description.setRotation(2 * kPi - 0.1);
    crop.setCropDescription(description);
    // -0.1 + 0.8 = 0.7 lies below π/4, about 0.785, and is not cut. If the angle were not first
    // brought near zero, the sum would be far above the limit.
    reaction().reactionMark(QXUIIdCropRotate);
    EXPECT_NEAR(rotation(), 0.7, 1e-9) << "2π − 0.1 is −0.1";
    // From 0.7 the first turn gives -0.1, the second would give -0.9 and stops at -π/4, and the
    // remaining ones stay there.
    for (int i = 0; i < 5; ++i)
        reaction().reactionMarkWithObject(QXUIIdCropRotate, -0.8);
    EXPECT_DOUBLE_EQ(rotation(), -kPi / 4) << "negative turns are bounded too";

    // Taken after the turns, so the comparison covers the reset alone.
    const QRectF before = rect();
    reaction().reactionMark(QXUIIdResetCropRotate);
    EXPECT_EQ(rotation(), 0);
    EXPECT_EQ(rect(), before) << "resetting the rotation leaves the size alone";
}

TEST_F(CommandsTest, EffectParameterStepsStayInRange)
{
    const auto image = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    ASSERT_TRUE(image);
    std::shared_ptr<QXIPEffect> effect;
    std::shared_ptr<QXIPParameter> parameter;
    // Finds the first effect with parameters among the filters of the image layer. The test on
    // `effect` keeps later matches from replacing it, and the develop layer serves as a fallback
    // when there is none.
    for (const auto& filter : image->layers())
        for (const auto& candidate : filter->effects())
            if (!effect && candidate && !candidate->parameters().isEmpty()) {
                effect = candidate;
                parameter = candidate->parameters().first();
            }
    if (!effect) {
        const auto develop = image->developLayer();
        ASSERT_TRUE(develop && !develop->effects().isEmpty());
        effect = develop->effects().first();
        parameter = effect->parameters().first();
    }
    ASSERT_TRUE(parameter);
    // The amount is far beyond the range, so the value has to stop at the maximum.
    EXPECT_TRUE(reaction().reactionEffectIdentifier(effect->identifier(), parameter->identifier(), 1e9));
    EXPECT_EQ(parameter->value(), parameter->maxValue());
    // The order of arguments is reversed here: the parameter comes first, then the effect.
    EXPECT_TRUE(reaction().reactionResetParameter(parameter->identifier(), effect->identifier()));
    EXPECT_EQ(parameter->value(), parameter->defaultValue());
    EXPECT_FALSE(reaction().reactionEffectIdentifier(effect->identifier(), "NoSuchParameter", 1));
}

TEST_F(CommandsTest, RadialCommandsMoveOnlyTheirDocumentsControl)
{
    // Both documents enter the radial mode, so the mode cannot explain why only one of them
    // reacts.
    const auto second = makeDocument();
    enterMode(QXModeRadial);
    enterMode(second, QXModeRadial);
    int first = 0, other = 0;
    // Separate observers with their own counters are used because the shared log does not record
    // which sender posted.
    QXNotificationObserver firstControl(QXUIReaction::kQXChangeRadialGradientSize, document->appState().get(),
                                        [&](const QXNotification&) { ++first; });
    QXNotificationObserver secondControl(QXUIReaction::kQXChangeRadialGradientSize, second->appState().get(),
                                         [&](const QXNotification&) { ++other; });
    reaction().reactionMarkWithObject(QXUIIdChangeRadialGradientSize, 2.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(other, 0);
    // TearDown closes only the fixture's own document.
    second->close();
}

TEST_F(CommandsTest, NewOriginalImageLayersGoAboveTheActiveTopLevelLayer)
{
    // A second layer is created and `lower` is then made active again, so the place of the new
    // layer has to come from the active layer and not from the one created last.
    const auto lower = processor->createLayer();
    processor->createLayer();
    processor->setActiveLayer(lower);
    const qsizetype below = processor->indexOfLayer(lower);
    EXPECT_TRUE(reaction().reactionMark(QXUIIdAddOriginalImageLayer));
    const auto added = std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer());
    ASSERT_TRUE(added && added != lower);
    EXPECT_EQ(processor->indexOfLayer(added), below + 1);

    // A filter counts by the top-level layer that holds it; a layer in no list by nothing.
    const auto image = processor->initialLayer();
    const auto develop = image->developLayer();
    ASSERT_TRUE(develop);
    EXPECT_EQ(qxcommands::topLevelIndexOfLayer(*processor, develop), processor->indexOfLayer(image));
    EXPECT_EQ(qxcommands::topLevelIndexOfLayer(*processor, std::make_shared<QXIPLayer>()), -1);
}
