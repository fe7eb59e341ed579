/*
 * Exercises the mask calls of QXIPLayer on a layer under a TestParent, which has a real engine
 * processor, a processing queue and a recording history. Engine state is read on the queue, and
 * drain() runs before checks on work that may still be pending there or in the event loop. The
 * last test needs no parent: it has two threads ask one layer for its mask at the same time.
 */
#include "../LayerTestSupport.h"

#include "QXCore/ImageProcessing/Masks/QXDodgeBurnDispatchGroup.h"
#include "QXCore/ImageProcessing/Masks/QXIPMask.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXIPImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using layertest::namedLayer;
using layertest::NotificationRecorder;
using layertest::TestParent;

namespace {

class QXIPLayerMaskAccessTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the layer is added, because that queues the first engine work. The sizes
        // expected further down follow from these 40 by 30 pixels.
        parent->engine->setCanvasSize({ 40, 30 });
        parent->addTopLayer(layer);
        // Drops anything registered while the layer was added, so a test sees only its own steps.
        parent->history->steps.clear();
    }
    void drain()
    {
        // Two rounds, because an answer handled in the event loop can queue more work.
        for (int i = 0; i < 2; ++i) {
            parent->queue.waitUntilAllOperationsAreFinished();
            testsupport::spinEventLoop(5);
        }
    }
    std::shared_ptr<ravx::MaskImage> engineMask()
    {
        drain();
        std::shared_ptr<ravx::MaskImage> copy;
        parent->queue.addOperationAndWait([&] {
            if (const auto raster = layer->cppLayer()->mask())
                copy = std::make_shared<ravx::MaskImage>(*raster);
        });
        return copy;
    }
    static std::shared_ptr<QXIPMask> plain(int w, int h, float value)
    {
        return std::make_shared<QXIPMask>(QSizeF(w, h), std::vector<float>(size_t(w * h), value));
    }

    // Has to be held by a shared_ptr, since addTopLayer calls shared_from_this().
    std::shared_ptr<TestParent> parent = std::make_shared<TestParent>();
    std::shared_ptr<QXIPLayer> layer = namedLayer(QStringLiteral("Layer"));
};

} // namespace

TEST_F(QXIPLayerMaskAccessTest, EnablingRegistersOnlyRealChanges)
{
    NotificationRecorder recorder({ QXIPLayer::kQXLayerMaskDidChangeEnabledStateNotification });
    // A mask is enabled from the start, so this call changes nothing and must leave no step.
    layer->setMaskEnabled(true);
    EXPECT_TRUE(parent->history->steps.isEmpty());
    layer->setMaskEnabled(false);
    drain();
    EXPECT_EQ(parent->history->steps, QStringList { "Layer: Mask Disabled" });
    EXPECT_FALSE(layer->maskEnabled());
    // Starts as true so that the check below fails if the read on the queue never ran.
    bool useMask = true;
    parent->queue.addOperationAndWait([&] { useMask = layer->cppLayer()->isUseMask(); });
    EXPECT_FALSE(useMask);
    EXPECT_EQ(recorder.names(), QStringList { QXIPLayer::kQXLayerMaskDidChangeEnabledStateNotification });
}

TEST_F(QXIPLayerMaskAccessTest, CreatedMasksAreEmptyUntilFilledAndReadBack)
{
    EXPECT_FALSE(layer->getMask());
    EXPECT_TRUE(layer->isMaskEmpty());
    layer->createMask();
    EXPECT_TRUE(layer->hasMask());
    // Having a mask and having an empty one go together: createMask() alone puts nothing in it.
    EXPECT_TRUE(layer->isMaskEmpty());
    // Takes a snapshot first, so the check after the fill has something to see dropped.
    ASSERT_TRUE(layer->state());
    layer->createMaskAndFillWith(0.5, true);
    EXPECT_FALSE(layer->cachedState()); // the snapshot without the mask is gone
    EXPECT_FALSE(layer->isMaskEmpty());
    const auto read = layer->getMask();
    ASSERT_TRUE(read && read->hasCompleteBuffer());
    EXPECT_EQ(read->size(), QSizeF(40, 30));
    // 0.5 is exact in binary, so the values can be compared without a tolerance.
    EXPECT_EQ(read->buffer()->at(17), 0.5f);

    // The mask's own deletion report reaches the layer's flag.
    layer->mask()->updateMaskDeleted(true);
    EXPECT_FALSE(layer->hasMask());
}

// A new mask is announced as every mask change is: the climb to the parent and the mask's
// notification, whether the creation waits for the engine or not.
TEST_F(QXIPLayerMaskAccessTest, CreatingAMaskIsAnnounced)
{
    for (const bool sync : { true, false }) {
        SCOPED_TRACE(sync ? "waited" : "not waited");
        // Each round needs a fresh layer, as only the first creation announces a new mask.
        const auto created = namedLayer(QStringLiteral("Created"));
        parent->addTopLayer(created);
        drain();
        // Adding the layer may send reports of its own, so the list is cleared after the drain and
        // the recorder is made only then.
        parent->didInfos.clear();
        NotificationRecorder recorder({ kQXLayerMaskDidChangeNotification });
        created->createMaskAndFillWith(0.5, sync);
        drain();
        ASSERT_EQ(recorder.entries.size(), 1);
        EXPECT_EQ(recorder.entries.first().sender, created->mask().get());
        // Other changes may climb to the parent too, so one entry from this layer with the mask
        // key is enough.
        const bool climbed = std::any_of(parent->didInfos.cbegin(), parent->didInfos.cend(), [&](const auto& entry) {
            return entry.first == created.get() && entry.second.contains(kQXLayerMaskDidChangeNotification);
        });
        EXPECT_TRUE(climbed);
        EXPECT_TRUE(created->hasMask());
    }
}

TEST_F(QXIPLayerMaskAccessTest, ApplyingReplacesOrRemovesTheMaskAndRefusesShortBuffers)
{
    bool notified = false;
    int callbacks = 0;
    ASSERT_TRUE(layer->applyMask(plain(40, 30, 0.25f), [&] { ++callbacks; }));
    QXDodgeBurnDispatchGroup::shared().notifyOnQueue(nullptr, [&] { notified = true; });
    // The group's notice and the layer's callback are separate signals, so the wait covers both.
    ASSERT_TRUE(testsupport::waitUntil([&] { return notified && callbacks == 1; }));
    EXPECT_TRUE(layer->hasMask());
    auto engine = engineMask();
    ASSERT_TRUE(engine);
    // The last pixel of the canvas, which a copy that stopped early would miss.
    EXPECT_EQ(engine->at(39, 29), 0.25f);
    EXPECT_FALSE(layer->mask()->historyMaskName().isEmpty()); // written as the mask's raster
    const QString raster = layer->mask()->historyMaskName();

    // Too few values for its size: refused before anything changes.
    auto shortMask = plain(40, 30, 1.0f);
    // 100 values where 40 by 30 needs 1200.
    shortMask->setBuffer(std::vector<float>(100, 1.0f));
    EXPECT_FALSE(layer->applyMask(shortMask, [&] { ++callbacks; }));
    drain();
    // Still 1 after the drain: a refused mask does not call back, not even late.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(engineMask()->at(39, 29), 0.25f);
    EXPECT_EQ(layer->mask()->historyMaskName(), raster);

    // Another size: resampled to the canvas.
    ASSERT_TRUE(layer->applyMask(plain(20, 15, 1.0f), nullptr));
    // No drain is needed before this, as engineMask() does its own.
    engine = engineMask();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->size(), (ravx::_Size<int> { 40, 30 }));
    // Resampling works in floating point, so a small tolerance is allowed.
    EXPECT_NEAR(engine->at(20, 15), 1.0f, 1e-5f);

    // No buffer: the mask goes, and the callback still comes.
    ASSERT_TRUE(
        layer->applyMask(std::make_shared<QXIPMask>(QSizeF(40, 30), std::nullopt), [&] { ++callbacks; }));
    drain();
    EXPECT_EQ(callbacks, 2);
    EXPECT_FALSE(layer->hasMask());
    EXPECT_FALSE(engineMask());
}

TEST_F(QXIPLayerMaskAccessTest, BakingStrokeLogsAsksEverySublayer)
{
    // The stroke goes on the sublayer and none on the parent layer, so a true result from the
    // parent can only come from asking its children.
    const auto filter = namedLayer(QStringLiteral("Filter"));
    layer->addLayer(filter);
    drain();
    filter->createMask();
    const auto mask = filter->mask();
    mask->beginStroke();
    mask->updateAtRelativePoint({ 0.5, 0.5 }, 0.2, 100, 0);
    mask->endStroke();
    ASSERT_FALSE(mask->brushStack().isEmpty());
    EXPECT_TRUE(layer->migrateBrushStackToMask());
    EXPECT_TRUE(mask->brushStack().isEmpty());
    // Baking turns the stroke log into a saved raster, which is why the log is empty and a raster
    // name has appeared.
    EXPECT_FALSE(mask->historyMaskName().isEmpty());
    EXPECT_FALSE(layer->migrateBrushStackToMask()); // nothing left to bake
}

TEST_F(QXIPLayerMaskAccessTest, APreviewRequestSupersedesTheOneBefore)
{
    layer->createMaskAndFillWith(1.0, true);
    drain(); // the new mask's announcement comes first: the requests below race nothing but each other
    int firstCalls = 0, secondCalls = 0;
    std::shared_ptr<QXIPImage> maskImage, fitted;
    // With the queue held, the first request cannot start before the second is made. Otherwise it
    // might answer first and the test would depend on timing.
    parent->queue.setSuspended(true);
    layer->obtainMaskPreviewAtRoi(
        QRectF(0, 0, 40, 30), QSizeF(20, 15), [&](auto, auto, QRectF, QSizeF) { ++firstCalls; });
    layer->obtainMaskPreviewAtRoi(
        QRectF(0, 0, 40, 30), QSizeF(20, 15), [&](auto m, auto f, QRectF, QSizeF size) {
            ++secondCalls;
            maskImage = m;
            fitted = f;
            EXPECT_EQ(size, QSizeF(20, 15));
        });
    parent->queue.setSuspended(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return secondCalls == 1; }));
    // Gives the first request time to answer wrongly before its count is checked.
    drain();
    EXPECT_EQ(firstCalls, 0); // dropped before it started: never answers
    ASSERT_TRUE(maskImage && fitted);
    EXPECT_EQ(maskImage->size(), QSizeF(20, 15));
    // The fitted picture keeps the 4:3 shape of the region at a larger size: 40 by 30 times 12.5
    // is 500 by 375.
    EXPECT_EQ(fitted->size(), QSizeF(500, 375));
}

TEST_F(QXIPLayerMaskAccessTest, FittedSettingsAndPictures)
{
    ravx::ImageTransformSettings big;
    parent->queue.addOperationAndWait([&] {
        big = layer->cppLayer()->transformSettings();
        big.canvasSize = { 4000, 3000 };
        layer->cppLayer()->setTransformSettings(big);
    });
    const auto settings
        = layer->transformSettinsForFitSize(QSizeF(100, 100), parent->engine); // hops to the queue
    EXPECT_EQ(settings.roi, (ravx::_Rect<float> { 0, 0, 4000, 3000 }));
    // The smaller ratio decides: 100 / 4000 is 0.025 and 100 / 3000 about 0.033, so the output is
    // 4000 x 0.025 = 100 by 3000 x 0.025 = 75.
    EXPECT_EQ(settings.outputSize, (ravx::_Size<int> { 100, 75 }));
    // Without a processor the answer is an empty size rather than a failure.
    EXPECT_EQ(layer->transformSettinsForFitSize(QSizeF(100, 100), nullptr).outputSize, ravx::SizeZero);

    // Back to the engine's real canvas size, which the pictures below are measured against.
    parent->queue.addOperationAndWait([&] {
        big.canvasSize = { 40, 30 };
        layer->cppLayer()->setTransformSettings(big);
    });
    // The fit size has no width and the layer has no mask yet, so there is no picture to give.
    EXPECT_FALSE(layer->getMaskImageWithBackgroundColor(Qt::black, Qt::red, QSizeF(0, 10)));
    layer->createMaskAndFillWith(1.0, true);
    const auto picture = layer->getMaskImageWithBackgroundColor(Qt::black, Qt::red, QSizeF(20, 20));
    ASSERT_TRUE(picture);
    const QImage image = picture->image();
    ASSERT_FALSE(image.isNull());
    // 40 by 30 fitted into 20 by 20 is scaled by 0.5, giving 20 by 15.
    EXPECT_EQ(image.size(), QSize(20, 15));
    // A mask of 1.0 shows the second colour in full, with nothing of the black background.
    EXPECT_EQ(QColor(image.pixel(10, 7)), QColor(Qt::red));
}

TEST(QXIPLayerMaskThreads, TwoThreadsAskingAtOnceGetOneMask)
{
    // The processing queue and the main thread can each be first to ask for a new layer's mask.
    for (int round = 0; round < 300; ++round) {
        const auto layer = namedLayer(QStringLiteral("Layer"));
        // A small starting gate: each thread counts down and spins until both have arrived, so the
        // two calls overlap as closely as possible. One round could miss a race, hence the many
        // repeats.
        std::atomic<int> waiting { 2 };
        std::shared_ptr<QXLayerMask> first, second;
        const auto ask = [&](std::shared_ptr<QXLayerMask>& into) {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            into = layer->mask();
        };
        // std::thread copies its arguments, so std::ref is needed for the results to land in these
        // variables.
        std::thread a(ask, std::ref(first));
        std::thread b(ask, std::ref(second));
        // Joining makes each thread's write visible here, so the pointers can be read without a
        // lock.
        a.join();
        b.join();
        ASSERT_TRUE(first);
        ASSERT_EQ(first, second) << "round " << round;
        EXPECT_EQ(layer->mask(), first);
    }
}
