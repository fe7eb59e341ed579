// What the canvas does with the clone tool's answers, and the brush mode's farewell event.
#include "tests/AppCanvas/PreviewTestSupport.h"
#include "tests/AppCanvas/ToolDoubles.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedLabels.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/ImageProcessing/Clone/QXCloneAndStampProcessorProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QImage>

using namespace previewtest;

namespace {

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
    // Clearing the callback counts as a wiring too, so a needless disconnect would show in the
    // number.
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
    // Answers at once with no layer, so a caller never waits on this double.
    void createResultingLayerWithCompletion(LayerCompletion completion) override { completion(nullptr); }

    // Raised by setting the erase mode, the history manager or the result callback. The preview
    // and original callbacks are stored without being counted.
    int wirings = 0;

private:
    bool m_erase = false;
    std::shared_ptr<QXHistoryManagerProtocol> m_history;
    ResultCallback m_result;
    PreviewCallback m_preview;
    OriginalCallback m_original;
};

// Each call makes a new object, so comparing pointers tells exactly which answer the canvas kept,
// even though the pictures look alike.
std::shared_ptr<QXIPImage> picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    return QXIPImage::imageWithImage(image);
}

class CloneAnswersTest : public PreviewTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first; the doubles are then registered and reset, so no test sees
        // what another left in them.
        PreviewTest::SetUp();
        tooldoubles::registerToolDoubles();
        tooldoubles::reset();
    }
    void TearDown() override
    {
        // Removed before anything else is taken down: a test's sink refers to local variables that
        // no longer exist by now.
        QXAnalytics::setSink({});
        // The setting lives in the shared defaults and would otherwise carry over to the next
        // test.
        QXUserDefaults::standard().remove(QXTrackUserAction::AnalyticsEnabledDefaultsKey);
        // The processor is disconnected while the controller still exists; a test that stopped
        // early may have none.
        if (controller)
            controller->setCloneAndStampProcessor(nullptr);
        tooldoubles::reset();
        PreviewTest::TearDown();
    }
    // Switches the mode and steps through the transition until it is over. The assertion ends only
    // this helper, not the test that called it.
    void go(quint64 mode)
    {
        document->appState()->transitStartWithRelease(mode);
        // Takes at most four steps of 1.1 and stops as soon as the transit mode is left. A
        // transition that never ends then fails the check below instead of looping forever.
        for (int i = 0; i < 4 && document->appState()->currentMode() == QXModeTransit; ++i)
            step(1.1);
        ASSERT_EQ(document->appState()->currentMode(), mode);
    }
};

} // namespace

// An answer counts only for the request the canvas would make now: its region and size within
// 0.001 of it; a result that comes while quick compare shows the original is dropped.
TEST_F(CloneAnswersTest, AnswersForAnotherRegionOrDuringQuickCompareAreDropped)
{
    openDocument();
    settle();
    auto processor = std::make_shared<RecordingCloneProcessor>();
    controller->setCloneAndStampProcessor(processor);
    ASSERT_TRUE(processor->resultCallback());
    // The canvas's own current request is the base for the cases, so they hold whatever size the
    // view has.
    const QXUpdatePreviewRequestParameters now = controller->obtainPreviewRequestParametersForScale(1.0);
    // An empty size would give null pictures below.
    ASSERT_FALSE(now.size.isEmpty());
    const QSize pixels = now.size.toSize();

    struct Case {
        const char* what;
        QRectF roi;
        QSizeF size;
        bool quickCompare;
        bool shown;
    };
    // Each case departs from the request in one respect. The shifts of 0.0009 stay under the limit
    // of 0.001, in both directions, and 0.002 goes over it; origin, width and size are tried
    // separately.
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
        // Set for each case, so no case inherits it from the one before.
        document->appState()->setQuickCompareEnabled(c.quickCompare);
        const auto image = picture(pixels.width(), pixels.height());
        processor->resultCallback()(image, c.roi, c.size, QRectF());
        // A refused answer leaves an earlier image in place, which is never this new object, so
        // the comparison is false as expected.
        EXPECT_EQ(controller->imageView()->previewImage() == image, c.shown);
        // The unedited picture follows the same region test, quick compare or not.
        const auto original = picture(pixels.width(), pixels.height());
        processor->originalCallback()(original, c.roi, c.size);
        // The last case has a matching region with quick compare on: its result is dropped, but
        // its original is still taken.
        EXPECT_EQ(controller->comparePreviewImage() == original, c.shown || c.quickCompare);
    }
    document->appState()->setQuickCompareEnabled(false);
}

// Connecting the processor already connected is no change: nothing is wired again.
TEST_F(CloneAnswersTest, TheSameProcessorSetTwiceChangesNothing)
{
    openDocument();
    auto processor = std::make_shared<RecordingCloneProcessor>();
    controller->setCloneAndStampProcessor(processor);
    const int wirings = processor->wirings;
    // The first connection must have wired something, or the equal counts below would prove
    // nothing.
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
TEST_F(CloneAnswersTest, LeavingBrushModePostsAppliedOrCancelled)
{
    openDocument();
    QXUserDefaults::standard().setValue(QXTrackUserAction::AnalyticsEnabledDefaultsKey, true);
    QStringList labels;
    // Only the masking brush's event is kept, so other events sent while modes change do not
    // disturb the list.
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
    const auto edited = document->imageProcessor()->editedLayer();
    ASSERT_TRUE(edited);
    // No stroke was begun, so leaving counts as cancelled.
    go(QXModeHand);
    EXPECT_EQ(labels, QStringList { QXTrackedEventLabel::cancel() });

    go(QXModeBrush);
    ASSERT_TRUE(document->imageProcessor()->editedLayer());
    // Fetched again after the second entry and not carried over from the first. Holding it here
    // also lets the test ask it about the stroke once the mode has been left.
    const auto mask = document->imageProcessor()->editedLayer()->mask();
    ASSERT_TRUE(mask);
    // Deliberately not ended: a stroke still in progress when the mode is left is what makes the
    // label "apply".
    mask->beginStroke();
    ASSERT_TRUE(mask->strokeInProgress());
    go(QXModeHand);
    // The list was not cleared, so the cancel from the first round stays in front.
    EXPECT_EQ(labels, (QStringList { QXTrackedEventLabel::cancel(), QXTrackedEventLabel::apply() }));
    EXPECT_FALSE(mask->strokeInProgress()) << "leaving finishes the drawing";
}
