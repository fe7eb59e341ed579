#include "tests/AppCanvas/PreviewTestSupport.h"
#include "tests/AppCanvas/ToolDoubles.h"

#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

#include <QKeyEvent>

using namespace previewtest;

namespace {

class ModeTransitionsTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        tooldoubles::registerToolDoubles();
        tooldoubles::reset();
    }
    void TearDown() override
    {
        tooldoubles::reset();
        PreviewTest::TearDown();
    }
    // Starts a mode change and turns the clock until the backgrounds it waits for have come.
    void go(quint64 mode)
    {
        document->appState()->transitStartWithRelease(mode);
        for (int i = 0; i < 4 && document->appState()->currentMode() == QXModeTransit; ++i)
            step(1.1);
    }
};

} // namespace

// Every mode pair the canvas has a road for, entered from hand and left to hand again: each
// step's hold comes back, so the machine ends in the target mode with no hold left.
TEST_F(ModeTransitionsTest, EveryModeIsEnteredAndLeftWithNoHoldLeft)
{
    openDocument();
    const auto state = document->appState();
    ASSERT_EQ(state->currentMode(), quint64(QXModeHand));
    tooldoubles::configurators().finishTransformAtOnce = true;
    for (quint64 mode : std::initializer_list<quint64> { QXModeBrush, QXModeClone, QXModeTransform, QXModeErase, QXModeDenoise, QXModeCrop,
                          QXModeGradient, QXModeRadial, QXModeVingette, QXModeBiColor, QXModeDodgeBurn,
                          QXModeAdjGradient, QXModePipette, QXModeFilterLensCorrection, QXModeFilterTransform,
                          QXModeSunLightRays, quint64(1004) }) {
        SCOPED_TRACE(mode);
        go(mode);
        EXPECT_EQ(state->currentMode(), mode);
        EXPECT_EQ(state->transitCount(), 0);
        EXPECT_EQ(controller->segmentMode(), mode);
        go(QXModeHand);
        EXPECT_EQ(state->currentMode(), quint64(QXModeHand));
        EXPECT_EQ(state->transitCount(), 0);
    }
    EXPECT_EQ(tooldoubles::configurators().made, 4) << "clone, transform, erase and denoise each made one";
}

// A configurator that fails drops the hold it was handed; one that never answers is dropped
// when the mode is left: neither leaves the document in transit.
TEST_F(ModeTransitionsTest, AFailingConfiguratorGivesItsHoldBack)
{
    openDocument();
    const auto state = document->appState();
    for (quint64 mode : std::initializer_list<quint64> { QXModeClone, QXModeTransform, QXModeErase, QXModeDenoise }) {
        SCOPED_TRACE(mode);
        tooldoubles::configurators().fail = true;
        go(mode);
        EXPECT_EQ(state->currentMode(), mode);
        EXPECT_EQ(state->transitCount(), 0);
        go(QXModeHand);
        EXPECT_EQ(state->currentMode(), quint64(QXModeHand));
    }
}

// The transform mode waits in pre-enter for its configurator; the transform view stays hidden
// and the mode unconfigured until the configurator's notification.
TEST_F(ModeTransitionsTest, TransformWaitsForItsConfigurator)
{
    openDocument();
    const auto state = document->appState();
    go(QXModeTransform);
    EXPECT_EQ(state->currentMode(), quint64(QXModeTransit));
    EXPECT_EQ(state->transitStep(), 4u) << "held in pre-enter";
    EXPECT_FALSE(controller->isTransformModeConfigured());
    ASSERT_TRUE(tooldoubles::configurators().pendingTransform);
    state->transformSettings().setTransformLayer(document->imageProcessor()->activeIPLayer());
    tooldoubles::configurators().finishTransform(state->transformSettings());
    EXPECT_EQ(state->currentMode(), quint64(QXModeTransform));
    EXPECT_TRUE(controller->isTransformModeConfigured());
    EXPECT_EQ(controller->transformLayer(), document->imageProcessor()->activeIPLayer());
    ASSERT_TRUE(controller->transformView());
    EXPECT_TRUE(controller->transformView()->view()->isVisible());
}

// Leaving clone, transform, erase or denoise keeps the machine in transit until the cropped
// background has been rendered again; only then does post-escape run.
TEST_F(ModeTransitionsTest, LeavingAToolModeWaitsForTheCroppedBackground)
{
    openDocument();
    const auto state = document->appState();
    tooldoubles::configurators().finishTransformAtOnce = true;
    for (quint64 mode : std::initializer_list<quint64> { QXModeClone, QXModeTransform, QXModeErase, QXModeDenoise }) {
        SCOPED_TRACE(mode);
        go(mode);
        ASSERT_EQ(state->currentMode(), mode);
        const auto renders = controller->counters().croppedBackgroundRenders;
        state->transitStartWithRelease(QXModeHand);
        settle();
        EXPECT_EQ(state->currentMode(), quint64(QXModeTransit));
        EXPECT_EQ(state->transitStep(), 2u) << "held in pre-escape";
        step(0.6);
        step(0.1);
        EXPECT_EQ(state->currentMode(), quint64(QXModeHand));
        EXPECT_GT(controller->counters().croppedBackgroundRenders, renders);
    }
}

// A filter sub-mode entered again from itself runs its pre-escape and then its pre-enter.
TEST_F(ModeTransitionsTest, ReenteringAFilterSubModeLeavesAndEntersIt)
{
    openDocument();
    const auto state = document->appState();
    go(QXModeVingette);
    ASSERT_EQ(controller->imageView()->mode(), quint64(QXImageViewModeVignette));
    controller->imageView()->setMode(QXImageViewModeNormal);
    go(QXModeVingette);
    EXPECT_EQ(state->currentMode(), quint64(QXModeVingette));
    EXPECT_EQ(controller->imageView()->mode(), quint64(QXImageViewModeVignette)) << "entered again";
}

// Crop mode shows the uncropped picture before its pre-enter step ends.
TEST_F(ModeTransitionsTest, CropEntersWhenTheUncroppedBackgroundHasCome)
{
    openDocument();
    const auto state = document->appState();
    state->transitStartWithRelease(QXModeCrop);
    settle();
    EXPECT_EQ(state->currentMode(), quint64(QXModeTransit));
    EXPECT_NE(controller->imageView()->mode(), quint64(QXImageViewModeCrop));
    step(1.1);
    step(0.1);
    EXPECT_EQ(state->currentMode(), quint64(QXModeCrop));
    EXPECT_EQ(controller->imageView()->mode(), quint64(QXImageViewModeCrop));
    EXPECT_TRUE(state->cropModeSettings().cropDescription());
}

// The image view's tool questions: the space bar holds the clone tool's hand mode; a pipette
// click sets the hot spot only in pipette mode.
TEST_F(ModeTransitionsTest, SpaceBarAndPipetteClicksReachTheToolSettings)
{
    openDocument();
    const auto state = document->appState();
    go(QXModeClone);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    controller->imageViewDidEventSpaceBar(*controller->imageView(), &press);
    EXPECT_TRUE(state->cloneAndStampSettings().isHandMode());
    controller->imageViewDidEventSpaceBar(*controller->imageView(), &release);
    EXPECT_FALSE(state->cloneAndStampSettings().isHandMode());
    go(QXModeHand);

    const auto pipet = std::make_shared<QXPipetSettings>();
    state->setCurrentModeFilterSettings(pipet);
    controller->imageViewDidPipetClickAtPoint(*controller->imageView(), { 12, 34 });
    EXPECT_EQ(pipet->hotSpot(), QPointF()) << "not in pipette mode";
    go(QXModePipette);
    EXPECT_EQ(pipet->imageViewLastMode(), quint64(QXImageViewModeNormal));
    EXPECT_EQ(controller->imageView()->mode(), quint64(QXImageViewModePipette));
    controller->imageViewDidPipetClickAtPoint(*controller->imageView(), { 12, 34 });
    EXPECT_EQ(pipet->hotSpot(), QPointF(12, 34));
}
