#include "tests/AppCanvas/PreviewTestSupport.h"
#include "tests/AppCanvas/ToolDoubles.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedLabels.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXCloneAndStampSettings.h"
#include "Classes/Service/Settings/QXCropModeSettings.h"
#include "Classes/Service/Settings/QXPipetSettings.h"
#include "Classes/Service/Settings/QXTransformSettings.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "tests/common/TestSupport.h"

#include <QImage>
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
        QXAnalytics::setSink({});
        QXUserDefaults::standard().remove(QXTrackUserAction::AnalyticsEnabledDefaultsKey);
        if (controller)
            controller->setCloneAndStampProcessor(nullptr);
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

// Keeps what the canvas gives it and counts how often the canvas wires it.
class RecordingCloneProcessor : public QXCloneAndStampProcessorProtocol {
public:
    bool enoughChangesForApply() const override { return false; }
    QPointF clonePoint() const override { return {}; }
    void setClonePoint(const QPointF&) override { }
    QPointF stampPoint() const override { return {}; }
    void setStampPoint(const QPointF&) override { }
    QSizeF canvasSize() const override { return { 240, 160 }; }
    bool isEraseMode() const override { return m_erase; }
    void setEraseMode(bool erase) override
    {
        m_erase = erase;
        ++wirings;
    }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override { return m_history; }
    void setHistoryManager(std::shared_ptr<QXHistoryManagerProtocol> history) override
    {
        m_history = std::move(history);
        ++wirings;
    }
    ResultCallback resultCallback() const override { return m_result; }
    void setResultCallback(ResultCallback callback) override
    {
        m_result = std::move(callback);
        ++wirings;
    }
    PreviewCallback previewCallback() const override { return m_preview; }
    void setPreviewCallback(PreviewCallback callback) override { m_preview = std::move(callback); }
    OriginalCallback originalCallback() const override { return m_original; }
    void setOriginalCallback(OriginalCallback callback) override { m_original = std::move(callback); }
    QRectF roi() const override { return {}; }
    void setRoi(const QRectF&) override { }
    QSizeF size() const override { return {}; }
    void setSize(const QSizeF&) override { }
    void beginStroke() override { }
    void endStroke() override { }
    void updateAtRelativePoint(const QPointF&, double, double, double) override { }
    void previewAtRelativePoint(const QPointF&, double, double, double) override { }
    void cancelPreview() override { }
    void updateResult() override { }
    void createResultingLayerWithCompletion(LayerCompletion completion) override { completion(nullptr); }

    int wirings = 0;

private:
    bool m_erase = false;
    std::shared_ptr<QXHistoryManagerProtocol> m_history;
    ResultCallback m_result;
    PreviewCallback m_preview;
    OriginalCallback m_original;
};

std::shared_ptr<QXIPImage> picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    return QXIPImage::imageWithImage(image);
}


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
// background has been rendered again, which is asked for at once (not after the delay that
// gathers a burst of edits); only then does post-escape run.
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
        EXPECT_NEAR(clock.dueIn(controller, QStringLiteral("updateCroppedBackground")), 0.0, 1e-9);
        step(0.01);
        step(0.01);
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

// An answer counts only for the request the canvas would make now: its region and size within
// 0.001 of it; a result that comes while quick compare shows the original is dropped.
TEST_F(ModeTransitionsTest, AnswersForAnotherRegionOrDuringQuickCompareAreDropped)
{
    openDocument();
    settle();
    auto processor = std::make_shared<RecordingCloneProcessor>();
    controller->setCloneAndStampProcessor(processor);
    ASSERT_TRUE(processor->resultCallback());
    const QXUpdatePreviewRequestParameters now = controller->obtainPreviewRequestParametersForScale(1.0);
    ASSERT_FALSE(now.size.isEmpty());
    const QSize pixels = now.size.toSize();

    struct Case {
        const char* what;
        QRectF roi;
        QSizeF size;
        bool quickCompare;
        bool shown;
    };
    const Case cases[] = {
        { "the request itself", now.roi, now.size, false, true },
        { "within the tolerance", now.roi.translated(0.0009, -0.0009), now.size, false, true },
        { "region off by 0.002", now.roi.translated(0.002, 0), now.size, false, false },
        { "region wider by 0.002", now.roi.adjusted(0, 0, 0.002, 0), now.size, false, false },
        { "size taller by 0.002", now.roi, now.size + QSizeF(0, 0.002), false, false },
        { "during quick compare", now.roi, now.size, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document->appState()->setQuickCompareEnabled(c.quickCompare);
        const auto image = picture(pixels.width(), pixels.height());
        processor->resultCallback()(image, c.roi, c.size, QRectF());
        EXPECT_EQ(controller->imageView()->previewImage() == image, c.shown);
        // The unedited picture follows the same region test, quick compare or not.
        const auto original = picture(pixels.width(), pixels.height());
        processor->originalCallback()(original, c.roi, c.size);
        EXPECT_EQ(controller->comparePreviewImage() == original, c.shown || c.quickCompare);
    }
    document->appState()->setQuickCompareEnabled(false);
}

// Connecting the processor already connected is no change: nothing is wired again.
TEST_F(ModeTransitionsTest, TheSameProcessorSetTwiceChangesNothing)
{
    openDocument();
    auto processor = std::make_shared<RecordingCloneProcessor>();
    controller->setCloneAndStampProcessor(processor);
    const int wirings = processor->wirings;
    ASSERT_GT(wirings, 0);
    controller->setCloneAndStampProcessor(processor);
    EXPECT_EQ(processor->wirings, wirings);
    EXPECT_EQ(controller->cloneAndStampProcessor(), processor);

    // Another one takes over: the first loses its callbacks.
    auto next = std::make_shared<RecordingCloneProcessor>();
    controller->setCloneAndStampProcessor(next);
    EXPECT_FALSE(processor->resultCallback());
    EXPECT_FALSE(processor->originalCallback());
    EXPECT_TRUE(next->resultCallback());
}

// Leaving brush mode tells the analytics whether a stroke was going: applied, else cancelled.
TEST_F(ModeTransitionsTest, LeavingBrushModePostsAppliedOrCancelled)
{
    openDocument();
    QXUserDefaults::standard().setValue(QXTrackUserAction::AnalyticsEnabledDefaultsKey, true);
    QStringList labels;
    QXAnalytics::setSink([&](const QString& name, const QVariantMap& fields) {
        if (name == QXEditImageScreenAction::MaskingBrushKey)
            labels << fields.value(QStringLiteral("label")).toString();
    });
    // A layer of its own above the picture: the initial layer takes no mask.
    const auto layer = document->imageProcessor()->createLayerAtIndex(1);
    ASSERT_TRUE(layer);
    document->imageProcessor()->setActiveLayer(layer);
    settle();

    go(QXModeBrush);
    ASSERT_EQ(document->appState()->currentMode(), quint64(QXModeBrush));
    const auto edited = document->imageProcessor()->editedLayer();
    ASSERT_TRUE(edited);
    go(QXModeHand);
    EXPECT_EQ(labels, QStringList { QXTrackedEventLabel::cancel() });

    go(QXModeBrush);
    ASSERT_TRUE(document->imageProcessor()->editedLayer());
    const auto mask = document->imageProcessor()->editedLayer()->mask();
    ASSERT_TRUE(mask);
    mask->beginStroke();
    ASSERT_TRUE(mask->strokeInProgress());
    go(QXModeHand);
    EXPECT_EQ(labels, (QStringList { QXTrackedEventLabel::cancel(), QXTrackedEventLabel::apply() }));
    EXPECT_FALSE(mask->strokeInProgress()) << "leaving finishes the drawing";
}
