/*
 * Exercises the processor from request to delivery on a real JPEG: which thread a result arrives
 * on, when a cached one is reused, and what cancelling or a newer request does to work that is
 * waiting, running or awaiting delivery. Requests become operations on the processing queue, and a
 * Delivery records what the completion received. Tests that depend on timing block the queue with
 * holdQueue(), issue their requests and then call release(). Further tests cover crop and
 * orientation, the processor variants, copying a processor, preview geometry and colour. Engine
 * state is mostly read through queue jobs so that it reflects the writes queued earlier.
 */
#include "LayerTestSupport.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZev17Processor.h"
#include "QXCore/ImageProcessing/QXZev18Processor.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "TestSupport.h"
#include "fixtures/Fixtures.h"
#include "ravx/io/ImageReader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

using layertest::NotificationRecorder;
using testsupport::waitUntil;

namespace {

// What one completion saw.
struct Delivery {
    // Atomic because the completion may run on the processing queue while the test thread polls
    // this value.
    std::atomic<int> calls { 0 };
    std::shared_ptr<QXIPImage> preview, thumbnail, roi;
    QSizeF fit;
    bool onMain = false;
    const QXOperationQueue* queue = nullptr;

    // The returned function keeps a pointer to this object, so a Delivery must outlive the request
    // it is given to.
    QXRavxProcessor::Completion completion()
    {
        return [this](auto preview, auto thumbnail, auto roi, auto, QSizeF fit, QRectF) {
            this->preview = preview;
            this->thumbnail = thumbnail;
            this->roi = roi;
            this->fit = fit;
            onMain = qxdispatch::isMainThread();
            queue = QXOperationQueue::current();
            // Counted last: a thread that reads the new count also sees the fields written before
            // it, so tests may read them without a lock once calls is 1.
            ++calls;
        };
    }
};

// A processor over the engine with a real JPEG read by the engine's reader.
class QXRavxProcessorTest : public testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so tests can rely on a
    // loaded processor.
    void SetUp() override
    {
        const std::string path = folder.file("fixture.jpg");
        ASSERT_TRUE(fixtures::writeJpeg(path, kWidth, kHeight, fixtures::gradient(kWidth, kHeight)));
        const auto image = ravx::ImageReader::instance()->readImage(path, ravx::SizeZero, ravx::ImageReader::ReadFlagsBase, {});
        ASSERT_TRUE(image);
        auto engine = std::make_shared<ravx::ImageProcessor>();
        engine->addLayer(std::make_shared<ravx::ImageLayer>(image));
        processor = QXRavxProcessor::createWithRavxProcessor(engine);
        ASSERT_TRUE(processor->isLoaded());
    }

    // Holds the queue until release() so requests can be issued before any starts.
    void holdQueue()
    {
        processor->canvasSize(); // read now: a read later would wait for the held queue
        // The wait ends as soon as the flag is true, even if release() ran before this job
        // started, so the wake-up cannot be lost. Passing false returns without waiting for the
        // job.
        processor->performOnImageProcessingQueue([this] { held.wait(false); }, false);
    }
    // The flag is set before waiting threads are woken, or they would find it false and sleep
    // again. It is not reset, so a fixture can hold its queue once.
    void release()
    {
        held = true;
        held.notify_all();
    }
    // An empty queue does not mean that results have arrived, as deliveries to the main thread
    // still need the event loop; hence the turn after the wait. A timeout fails the test but
    // returns only from this method.
    void settle() { ASSERT_TRUE(waitUntil([&] { return processor->imageProcessingQueue().operationCount() == 0; })); testsupport::spinEventLoop(20); }

    static constexpr int kWidth = 320, kHeight = 200;
    fixtures::TempFolder folder;
    std::shared_ptr<QXRavxProcessor> processor;
    std::atomic<bool> held { false };
};

TEST_F(QXRavxProcessorTest, RectRequestDeliversOnTheProcessingQueue)
{
    Delivery d;
    // A 160 by 100 region fitted into 80 by 50 is rendered at half scale.
    processor->processImageRect(QRectF(0, 0, 160, 100), QSizeF(80, 50), d.completion());
    ASSERT_TRUE(waitUntil([&] { return d.calls == 1; }));
    ASSERT_TRUE(d.preview);
    EXPECT_EQ(d.preview->size(), QSizeF(80, 50));
    // Rect requests deliver on the queue itself; the low-resolution and full-size ones in the next
    // test come to the main thread.
    EXPECT_EQ(d.queue, &processor->imageProcessingQueue());
    EXPECT_FALSE(d.preview->image().isNull());
}

TEST_F(QXRavxProcessorTest, LowResAndFullSizeDeliverOnTheMainThread)
{
    Delivery low, full;
    processor->processLowResWithCompletionHandler(low.completion());
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 16, full.completion());
    // Waiting here also turns the event loop, without which main-thread deliveries could not
    // arrive. The full-size request does not displace the low-resolution one queued before it.
    ASSERT_TRUE(waitUntil([&] { return low.calls == 1 && full.calls == 1; }));
    EXPECT_TRUE(low.onMain);
    EXPECT_TRUE(full.onMain);
    ASSERT_TRUE(low.preview && full.preview);
    EXPECT_EQ(low.preview->size(), QSizeF(kWidth, kHeight)); // never upscaled
    EXPECT_EQ(low.preview->depth(), 8u);
    EXPECT_TRUE(low.roi); // the low-resolution road asks for the original too
    EXPECT_EQ(full.preview->size(), QSizeF(kWidth, kHeight));
    EXPECT_EQ(full.preview->depth(), 16u);
}

TEST_F(QXRavxProcessorTest, LowResolutionLongSideIsAtMost1700)
{
    // The scale is 1700 over the long side, and the other side loses its fraction: 4000 × 1700 /
    // 6000 = 1133.3 gives 1133. A canvas already within 1700 keeps its size.
    const struct {
        ravx::_Size<int> canvas;
        QSizeF fit;
    } cases[] = {
        { { 6000, 4000 }, { 1700, 1133 } }, { { 4000, 6000 }, { 1133, 1700 } }, // the long side, either way
        { { 1200, 2400 }, { 850, 1700 } },  { { 1000, 800 }, { 1000, 800 } },   // never upscaled
        { { 800, 1000 }, { 800, 1000 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvas.width << " x " << c.canvas.height);
        // Starts each case from cleared memory, so nothing kept for the previous canvas can
        // answer.
        processor->clearMemory();
        processor->cppProcessor()->setCanvasSize(c.canvas);
        EXPECT_EQ(processor->lowResFitSize(), c.fit);
    }
}

TEST_F(QXRavxProcessorTest, SecondIdenticalRequestIsAnsweredFromTheCacheWithoutQueuing)
{
    Delivery first, second;
    processor->processLowResWithCompletionHandler(first.completion());
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1; }));
    // The first operation must have left the queue, or the count of one further down would include
    // it.
    settle();
    holdQueue(); // anything queued now would wait
    processor->processLowResWithCompletionHandler(second.completion());
    EXPECT_EQ(second.calls, 1); // synchronously, on this thread
    // Compares pointers: the cached image object itself is handed out, not an equal render.
    EXPECT_EQ(second.preview, first.preview);
    EXPECT_EQ(processor->imageProcessingQueue().operationCount(), 1u); // only the hold
    release();
}

TEST_F(QXRavxProcessorTest, NewerRequestCancelsOneNotYetStarted)
{
    Delivery older, newer;
    holdQueue();
    // Both requests are full-size and differ in depth. The held queue guarantees that the older
    // one has not started when the newer one replaces it.
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 8, older.completion());
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 16, newer.completion());
    release();
    ASSERT_TRUE(waitUntil([&] { return newer.calls == 1; }));
    settle();
    // A request dropped before it starts gets no completion call at all, not even one with a null
    // preview. Settling first gives a late call time to show up.
    EXPECT_EQ(older.calls, 0);
    EXPECT_FALSE(processor->isProcessing());
}

TEST_F(QXRavxProcessorTest, NewerRequestLetsARunningOneFinishAndDeliver)
{
    Delivery older, newer;
    std::atomic<bool> inside { false }, go { false };
    // The older request is running (its delivery waits for the main thread) when the newer one comes.
    processor->processImageRect(QRectF(0, 0, 100, 100), QSizeF(50, 50), [&](auto p, auto, auto, auto, QSizeF, QRectF) {
        older.preview = p;
        inside = true;
        // Rect deliveries run on the queue, so blocking here keeps the older operation running
        // while the newer request is made.
        go.wait(false);
        ++older.calls;
    });
    ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
    // Issued only once the older completion has been entered, which makes this the running case
    // and not the waiting one tested above.
    processor->processImageRect(QRectF(0, 0, 60, 60), QSizeF(30, 30), newer.completion());
    go = true;
    go.notify_all();
    ASSERT_TRUE(waitUntil([&] { return newer.calls == 1; }));
    EXPECT_EQ(older.calls, 1);
    EXPECT_TRUE(older.preview);
}

TEST_F(QXRavxProcessorTest, CancelRaisesTheInterruptionFlagAndDeliversNothingOnce)
{
    Delivery d;
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 16, d.completion());
    // The render has run; its delivery needs this thread's event loop, which does not turn here.
    for (int i = 0; i < 5000 && processor->imageProcessingQueue().operationCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop gives up after 5000 sleeps of a millisecond, so a stuck queue fails here instead of
    // hanging the run.
    ASSERT_EQ(processor->imageProcessingQueue().operationCount(), 0u);
    ASSERT_EQ(d.calls, 0);
    // The render is finished but undelivered. Cancelling now still produces the one completion
    // call, with a null preview and an empty fit size.
    processor->cancelImageProcessingOperations();
    ASSERT_TRUE(waitUntil([&] { return d.calls == 1; }));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(d.calls, 1);
    EXPECT_FALSE(d.preview);
    EXPECT_TRUE(d.fit.isEmpty());
    // If the dropped result were cached, the next identical request would be answered from it.
    EXPECT_TRUE(processor->previewsCache().keys().isEmpty()); // nothing cached
}

TEST_F(QXRavxProcessorTest, InterruptionReachesTheEngine)
{
    // The flag given to the engine is the operation's own: raising it stops the render.
    Delivery d;
    auto operation = processor->operationForProcessImageWithParams(
        [] {
            QXIPProcessParams p;
            p.rect = QRectF(0, 0, 320, 200);
            p.fitSize = QSizeF(320, 200);
            return p;
        }(),
        d.completion());
    ASSERT_TRUE(operation);
    // Raised before the operation is queued, so the outcome does not depend on how fast the render
    // is. Unlike a request replaced while waiting, an interrupted operation still calls its
    // completion, without a preview.
    operation->interrupt();
    processor->imageProcessingQueue().addOperation(operation);
    ASSERT_TRUE(waitUntil([&] { return d.calls == 1; }));
    EXPECT_FALSE(d.preview);
}

// The rect operations are built, not queued, and carry their fields into the render: the short
// form crops, and the flags decide the thread of the delivery and whether the original comes too.
// Each case differs from the earlier ones in its cache key or asks for the original, so it renders.
TEST_F(QXRavxProcessorTest, RectOperationsCarryTheirFieldsIntoTheRender)
{
    QXTCropDescription crop;
    crop.setCropRect(QRectF(100, 60, 160, 100));
    processor->setCropDescription(crop);
    // With the crop applied, this region starts at the corner of the crop; without it, at the
    // corner of the canvas. That is why the first two pictures must differ.
    const QRectF rect(0, 0, 80, 50);
    const QSizeF fit(40, 25);
    struct Case {
        const char* name;
        // Takes the Delivery by reference so that each case reports into a fresh one.
        std::function<std::shared_ptr<QXIPProcessOperation>(Delivery&)> build;
        bool onMain, withOriginal;
    };
    const std::vector<Case> cases {
        { "short form",
            [&](Delivery& d) {
                return processor->operationForProcessImageRect(
                    rect, fit, QXImageColorSpaceSRGB, 8, d.completion());
            },
            true, false },
        { "without the crop",
            [&](Delivery& d) {
                return processor->operationForProcessImageRect(
                    rect, fit, QXImageColorSpaceSRGB, 8, false, d.completion());
            },
            true, false },
        { "with the original",
            [&](Delivery& d) {
                return processor->operationForProcessImageRect(
                    rect, fit, QXImageColorSpaceSRGB, 8, true, true, true, d.completion());
            },
            true, true },
        { "delivered in the background",
            [&](Delivery& d) {
                return processor->operationForProcessImageRect(rect, fit, QXImageColorSpaceSRGB, 8, true,
                    true, false, false, true, false, true, true, d.completion());
            },
            false, false },
    };
    std::vector<QImage> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Delivery d;
        const auto operation = c.build(d);
        ASSERT_TRUE(operation);
        // Gives an operation that wrongly queued itself time to run before the check that it has
        // not.
        settle();
        EXPECT_EQ(d.calls, 0); // nothing runs before it is queued
        processor->imageProcessingQueue().addOperation(operation);
        ASSERT_TRUE(waitUntil([&] { return d.calls == 1; }));
        ASSERT_TRUE(d.preview);
        EXPECT_EQ(d.preview->size(), fit);
        EXPECT_EQ(d.preview->depth(), 8u);
        EXPECT_EQ(d.onMain, c.onMain);
        EXPECT_EQ(bool(d.roi), c.withOriginal);
        pictures.push_back(d.preview->image());
    }
    // The corner of the crop is not the corner of the canvas.
    EXPECT_NE(pictures[0], pictures[1]);
    // Asking for the original as well must not change the preview.
    EXPECT_EQ(pictures[0], pictures[2]);
}

// A load the cancel stopped never delivers; reuse forgets its layer all the same.
TEST_F(QXRavxProcessorTest, ReuseForgetsTheLayerOfALoadTheCancelStopped)
{
    // Keeps the load from starting, so the cancel meets it while it is still waiting.
    holdQueue();
    bool delivered = false;
    processor->loadImageFromURLs(
        { QString::fromStdString(folder.file("fixture.jpg")) }, [&](auto...) { delivered = true; });
    // The layer is set as soon as the load is requested, before any of it runs.
    ASSERT_TRUE(processor->loadingLayer());
    processor->cancelProcessingQueue();
    release();
    settle();
    EXPECT_FALSE(delivered);
    // Cancelling leaves the layer in place, which is why preparing for reuse has to drop it.
    ASSERT_TRUE(processor->loadingLayer());
    processor->clearAndPrepareForReuse();
    EXPECT_EQ(processor->loadingLayer(), nullptr);
}

// The processor's start and end notifications, in order; the observers leave with the guard.
std::string processingNotifications(const NotificationRecorder& recorder, const void* processor)
{
    QStringList names;
    // Entries sent by other objects are skipped, so just this processor's notifications are
    // compared. Joining them into one string makes a failure print the whole sequence.
    for (const auto& entry : recorder.entries)
        if (entry.sender == processor)
            names << entry.name;
    return names.join(QStringLiteral(", ")).toStdString();
}

TEST_F(QXRavxProcessorTest, StartAndEndArePostedOnceForOverlappingRequests)
{
    const QString start = QXRavxProcessor::kQXImageProcessorDidStartProcessingNotification;
    const QString end = QXRavxProcessor::kQXImageProcessorDidEndProcessingNotification;
    NotificationRecorder recorder({ start, end });
    Delivery first;
    // Zero also means that the second completion has not run yet; the wait below relies on it.
    quint64 counterAtSecond = 0;
    holdQueue();
    processor->processLowResWithCompletionHandler(first.completion());
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 16, [&](auto...) {
        counterAtSecond = processor->processingCounter();
    });
    std::latch secondRan(1);
    // Queued behind both renders, so the latch opens once both have run, without turning this
    // thread's event loop.
    processor->performOnImageProcessingQueue([&] { secondRan.count_down(); }, false);
    release();
    // This thread's event loop stays still until both have run: the second's increment is queued
    // while the first's delivery, and so its decrement, still waits here. Their runs overlap.
    secondRan.wait();
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1 && counterAtSecond != 0 && processor->processingCounter() == 0; }));
    testsupport::spinEventLoop(20);
    // Reading 2 inside the second completion shows that the first request was still counted. The
    // counter did not return to zero in between, so a single start and a single end are posted.
    EXPECT_EQ(counterAtSecond, 2u);
    EXPECT_EQ(processingNotifications(recorder, processor.get()), QStringList({ start, end }).join(", ").toStdString());
    EXPECT_FALSE(processor->isProcessing());
}

TEST_F(QXRavxProcessorTest, RequestsRunOneAfterTheOtherEachPostStartAndEnd)
{
    const QString start = QXRavxProcessor::kQXImageProcessorDidStartProcessingNotification;
    const QString end = QXRavxProcessor::kQXImageProcessorDidEndProcessingNotification;
    NotificationRecorder recorder({ start, end });
    Delivery first, second;
    processor->processLowResWithCompletionHandler(first.completion());
    // Waiting for the counter to reach zero separates the two requests, so each brings its own
    // start and end, in contrast to the overlapping case above.
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1 && processor->processingCounter() == 0; }));
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 16, second.completion());
    ASSERT_TRUE(waitUntil([&] { return second.calls == 1 && processor->processingCounter() == 0; }));
    // One more turn of the event loop lets a surplus notification arrive and fail the comparison.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(processingNotifications(recorder, processor.get()), QStringList({ start, end, start, end }).join(", ").toStdString());
}

TEST_F(QXRavxProcessorTest, SynchronousRequestFromTheMainThreadDoesNotDeadlock)
{
    Delivery d;
    // The caller is the main thread, which is also where the result is due. If the call blocked
    // until a posted delivery ran, it would be waiting for itself.
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, QSizeF(kWidth, kHeight), 8, false, false,
                                                  false, false, /*async*/ false, d.completion());
    EXPECT_EQ(d.calls, 1); // delivered before the call returned
    EXPECT_TRUE(d.onMain);
    ASSERT_TRUE(d.preview);
    settle();
    EXPECT_EQ(processor->processingCounter(), 0u);
}

// Reads the crop on the queue and waits, so the result includes the crop writes queued before it.
ravx::CropDescription engineCrop(QXRavxProcessor& p)
{
    ravx::CropDescription crop;
    p.performOnImageProcessingQueue([&] { crop = p.cppProcessor()->getCropDescription(); }, true);
    return crop;
}

TEST_F(QXRavxProcessorTest, UncroppedFullSizeKeepsTheDocumentCropWhenCancelled)
{
    QXTCropDescription crop;
    crop.setCropRect(QRectF(10, 20, 100, 80));
    processor->setCropDescription(crop);
    const ravx::CropDescription before = engineCrop(*processor);
    // Makes sure that the crop has reached the engine; comparing two empty crops later would prove
    // nothing.
    ASSERT_NE(before, ravx::CropDescriptionNone);

    Delivery uncropped, newer;
    holdQueue();
    processor->processNotCroppedFullSizeImageWithColorspace(QXImageColorSpaceSRGB, QSizeF(kWidth, kHeight), 8, false,
                                                            false, false, false, true, uncropped.completion());
    // Replaces the uncropped request while it waits. That request must not have touched the
    // engine's crop, or this render would come out as the whole canvas and not as 100 by 80.
    processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 8, newer.completion());
    release();
    ASSERT_TRUE(waitUntil([&] { return newer.calls == 1; }));
    EXPECT_EQ(uncropped.calls, 0);
    EXPECT_EQ(engineCrop(*processor), before);
    ASSERT_TRUE(newer.preview);
    EXPECT_EQ(newer.preview->size(), QSizeF(100, 80));

    Delivery whole;
    processor->processNotCroppedFullSizeImageWithColorspace(QXImageColorSpaceSRGB, QSizeF(kWidth, kHeight), 8, false,
                                                            false, false, false, true, whole.completion());
    ASSERT_TRUE(waitUntil([&] { return whole.calls == 1; }));
    ASSERT_TRUE(whole.preview);
    EXPECT_EQ(whole.preview->size(), QSizeF(kWidth, kHeight));
    // This time the uncropped render really ran, and the document's crop is in place again
    // afterwards.
    EXPECT_EQ(engineCrop(*processor), before);
}

TEST_F(QXRavxProcessorTest, CropRectangleIsWrittenOnTheQueue)
{
    holdQueue();
    // The held queue keeps the write waiting, so the engine still reports no crop. After release,
    // a rectangle 40 high at the bottom of the 200-high canvas starts at row 200 − 0 − 40 = 160
    // from the top.
    processor->updateCropRect(QRectF(0, 0, 50, 40));
    // Nothing changed under a render that may be running.
    EXPECT_EQ(processor->cppProcessor()->getCropDescription(), ravx::CropDescriptionNone);
    release();
    // The model's origin is bottom left, the engine's top left.
    EXPECT_EQ(engineCrop(*processor).rect, (ravx::_Rect<int> { 0, kHeight - 40, 50, 40 }));
}

TEST_F(QXRavxProcessorTest, OrientationOutsideOneToEightChangesNothing)
{
    EXPECT_EQ(processor->orientation(), 1u);
    // 0 and 9 are the nearest values outside the valid range. Both are ignored, not clamped, and
    // the orientation stays 1.
    processor->setOrientation(0);
    processor->setOrientation(9);
    EXPECT_EQ(processor->orientation(), 1u);
    // Operation 1 takes orientation 1 to 6, as in the second row of the table tested below.
    processor->rotateFlip(1);
    EXPECT_EQ(processor->orientation(), 6u);
    int engineOrientation = 0;
    processor->performOnImageProcessingQueue([&] { engineOrientation = processor->cppProcessor()->orientation(); }, true);
    EXPECT_EQ(engineOrientation, 6);
}

TEST(QXRavxProcessorOrientation, RotateAndFlipTable)
{
    // Rows are the operations and columns the orientations 1 to 8, hence the index o − 1. For
    // example operation 0 takes 1 to 8, and operation 1 takes 8 back to 1.
    const quint64 table[4][8] = {
        { 8, 5, 6, 7, 4, 1, 2, 3 },
        { 6, 7, 8, 5, 2, 3, 4, 1 },
        { 2, 1, 4, 3, 6, 5, 8, 7 },
        { 4, 3, 2, 1, 8, 7, 6, 5 },
    };
    for (quint64 op = 0; op < 4; ++op)
        for (quint64 o = 1; o <= 8; ++o) {
            EXPECT_EQ(QXRavxProcessor::orientationAfterRotateFlip(op, o), table[op][o - 1]) << op << " " << o;
            // Each mirroring undoes itself; the two turns undo each other.
            const quint64 back = op == 0 ? 1 : op == 1 ? 0 : op;
            EXPECT_EQ(QXRavxProcessor::orientationAfterRotateFlip(back, QXRavxProcessor::orientationAfterRotateFlip(op, o)), o);
        }
}

TEST_F(QXRavxProcessorTest, ClearRavxCacheIsPostedOncePerCall)
{
    int posts = 0;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXRavxProcessor::kQXImageProcessorDidClearRavxCache, processor.get(), [&](const QXNotification&) { ++posts; });
    processor->clearRavxCache();
    // The notification arrives before clearRavxCache() returns, so no wait is needed.
    EXPECT_EQ(posts, 1);
    // The observer refers to a local of this test, so it has to leave before the test ends.
    QXNotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace

namespace {

// The order of creation is part of the test: each first use of a class may switch the shared
// reader, and the checks between the lines expect the state left by the latest switch. Moving a
// create call changes the expected values.
void expectOverridesOfEachVariant()
{
    // The reader switches stay as the last class used for the first time set them.
    const auto reader = QXImageReader::sharedReader();
    auto base = QXRavxProcessor::create();
    auto current = QXRavxProcessor::create<QXZivezor18Processor>();
    EXPECT_TRUE(reader->isUseNewOpenMethod());
    EXPECT_FALSE(reader->isApplyRawDevelop());
    auto zev17 = QXRavxProcessor::create<QXZev17Processor>();
    EXPECT_FALSE(reader->isUseNewOpenMethod());
    EXPECT_TRUE(reader->isApplyRawDevelop());
    auto zev18 = QXRavxProcessor::create<QXZev18Processor>(); // its base class was already used
    EXPECT_FALSE(reader->isUseNewOpenMethod());
    EXPECT_FALSE(base->useInitialLayerAsFirst());
    EXPECT_FALSE(zev17->useInitialLayerAsFirst());
    EXPECT_TRUE(current->useInitialLayerAsFirst());
    EXPECT_TRUE(zev18->useInitialLayerAsFirst());
    EXPECT_EQ(zev18->initialLayerDefaultName(), QString());
    EXPECT_FALSE(current->initialLayerDefaultName().isEmpty());
    // Without an image nothing renders, and the completion says so at once.
    int calls = 0;
    // With no image there is nothing to queue. The completion runs inside the call with a null
    // preview, so the count is checked without waiting.
    base->processLowResWithCompletionHandler([&](auto p, auto, auto, auto, QSizeF, QRectF) {
        EXPECT_FALSE(p);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
}

TEST(QXRavxProcessorVariants, OverridesOfEachVariant)
{
    // The reader switches are set when a class is first used in the process: check them in a
    // fresh process of this test alone, whatever ran before in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent sees only the exit status of the child, so failed expectations are turned into
    // exit code 1 there and make this check fail.
    EXPECT_EXIT(
        {
            expectOverridesOfEachVariant();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(QXRavxProcessorVariants, OriginalRegionOfTheCurrentEditorHasItsDevelopment)
{
    auto pixels = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 40, 30 }, ravx::PixelRGB<float> { 0.2f, 0.4f, 0.6f });
    auto engine = std::make_shared<ravx::ImageProcessor>();
    engine->addLayer(std::make_shared<ravx::ImageLayer>(pixels));
    auto processor = QXRavxProcessor::createWithRavxProcessor<QXZivezor18Processor>(engine);
    const auto roi = processor->obtainOriginalRoiFromLayer(engine->layerAtIndex(0), false, false);
    ASSERT_TRUE(roi);
    EXPECT_EQ(roi->size(), QSizeF(40, 30));
    // A null layer is answered with a null region.
    EXPECT_FALSE(processor->obtainOriginalRoiFromLayer(nullptr, false, true));
}

} // namespace

namespace {

TEST(QXRavxProcessorComputeUnit, CancelReportsOnceWithTheUnit)
{
    auto processor = QXRavxProcessor::create();
    std::atomic<int> reports { 0 };
    processor->cancelWithCompletionHandler([&](QXComputeUnitProtocol& unit) {
        // The unit arrives as a reference to its base class. Comparing base pointers is needed
        // because a base may sit at another address than the whole object.
        EXPECT_EQ(&unit, static_cast<QXComputeUnitProtocol*>(processor.get()));
        ++reports;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return reports == 1; }));
    // The processor is idle, yet the cancel reports. The extra turn of the event loop would reveal
    // a second report.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(reports, 1);
}

} // namespace

namespace {

TEST(QXRavxProcessorCopy, CopyHasItsOwnEngineState)
{
    auto pixels = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 40, 30 }, ravx::PixelRGB<float> { 0.2f, 0.4f, 0.6f });
    auto engine = std::make_shared<ravx::ImageProcessor>();
    engine->addLayer(std::make_shared<ravx::ImageLayer>(pixels));
    auto source = QXRavxProcessor::createWithRavxProcessor(engine);
    auto copy = QXRavxProcessor::createWithImageProcessor(*source);
    ASSERT_TRUE(copy->isLoaded());
    EXPECT_NE(copy->cppProcessor(), source->cppProcessor());
    // The layer is added on the copy's own queue, and the call waits, so the counts below are
    // final: 2 in the copy and still 1 in the source.
    copy->performOnImageProcessingQueue([&] { copy->cppProcessor()->addLayer(std::make_shared<ravx::AdjustmentLayer>(0)); },
                                        true);
    EXPECT_EQ(copy->cppProcessor()->getLayersCount(), 2u);
    EXPECT_EQ(source->cppProcessor()->getLayersCount(), 1u);
}

TEST(QXRavxProcessorCopy, CopySelectsTheLayerAtTheSourcesActivePosition)
{
    layertest::useSourceResources();
    auto pixels = std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 40, 30 }, ravx::PixelRGB<float> { 0.2f, 0.4f, 0.6f });
    auto engine = std::make_shared<ravx::ImageProcessor>();
    engine->addLayer(std::make_shared<ravx::ImageLayer>(pixels));
    auto source = QXRavxProcessor::createWithRavxProcessor(engine);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(source->createLayer());
    // Position 1 is the middle of three, so a copy that simply selected its first or last layer
    // would fail.
    source->setActiveLayer(source->layers().at(1));
    auto copy = QXRavxProcessor::createWithImageProcessor(*source);
    ASSERT_EQ(copy->layers().size(), 3);
    EXPECT_EQ(copy->indexOfLayer(copy->activeLayer().get()), 1);
    // The selection is carried over by position, since the copy holds layer objects of its own.
    EXPECT_NE(copy->layers().at(1), source->layers().at(1));
}

} // namespace

TEST(QXRavxProcessorVariants, TheCurrentEditorsInitialLayerGetsItsDevelopSublayer)
{
    layertest::useSourceResources();
    QXIPEffectsProvider::sharedEffectsProvider();
    for (const bool current : { false, true }) {
        SCOPED_TRACE(current ? "current editor" : "base processor");
        const auto processor
            = current ? QXRavxProcessor::create<QXZivezor18Processor>() : QXRavxProcessor::create();
        const auto layer = std::dynamic_pointer_cast<QXIPImageLayer>(QXIPLayerFactory::imageLayer());
        ASSERT_TRUE(layer);
        // The layer must start without sublayers, so that one found later was added by
        // setInitialLayer().
        ASSERT_TRUE(layer->layers().isEmpty());
        processor->setInitialLayer(layer);
        // The emptiness test comes first because first() needs a non-empty list. The base
        // processor must leave the list without a leading develop layer.
        EXPECT_EQ(!layer->layers().isEmpty() && layer->layers().first()->isDevelopLayer(), current);
    }
}

TEST_F(QXRavxProcessorTest, OriginalRegionIsNeverServedStaleAfterATransformOrModeChange)
{
    Delivery first, moved, quick;
    processor->processLowResWithCompletionHandler(first.completion());
    ASSERT_TRUE(waitUntil([&] { return first.calls == 1; }));
    settle();
    // Two null regions would compare equal and a null one would differ from any real one, so the
    // first must exist before the comparisons mean anything.
    ASSERT_TRUE(first.roi);
    processor->initialLayer()->setAffineTransform(QTransform::fromTranslate(3, 0));
    processor->processLowResWithCompletionHandler(moved.completion());
    ASSERT_TRUE(waitUntil([&] { return moved.calls == 1; }));
    settle();
    // The regions are compared by pointer. Each Delivery keeps its region alive, so a new one
    // cannot reuse the address of an old one.
    EXPECT_NE(moved.roi, first.roi) << "a transform of the initial layer keys a new original region";
    processor->setQuickPreviewMode(true);
    processor->processLowResWithCompletionHandler(quick.completion());
    ASSERT_TRUE(waitUntil([&] { return quick.calls == 1; }));
    EXPECT_NE(quick.roi, moved.roi);
}

TEST_F(QXRavxProcessorTest, CropsThatDifferOnlyFarBehindThePointGetTheirOwnPreview)
{
    std::shared_ptr<QXIPImage> previews[2];
    // The widths differ in the ninth significant digit. A cache key written with six digits would
    // read 150 for both and hand the first preview to the second crop.
    const double widths[2] = { 150.000001, 150.000002 };
    for (int i = 0; i < 2; ++i) {
        QXTCropDescription crop;
        crop.setCropRect(QRectF(10, 10, widths[i], 100));
        processor->setCropDescription(crop);
        Delivery d;
        processor->processLowResWithCompletionHandler(d.completion());
        ASSERT_TRUE(waitUntil([&] { return d.calls == 1; }));
        settle();
        // Holding both previews at once keeps the pointer comparison sound, since a freed image
        // could lend its address to the next.
        previews[i] = d.preview;
    }
    ASSERT_TRUE(previews[0] && previews[1]);
    EXPECT_NE(previews[0], previews[1]);
}

TEST_F(QXRavxProcessorTest, CancellingAnswersTheLuminosityRequestOnce)
{
    holdQueue();
    std::atomic<int> calls { 0 };
    // Starts true so that false at the end can come only from a completion that received no mask.
    bool gotMask = true;
    processor->obtainLuminosityMask([&](std::shared_ptr<QXIPMask> mask) {
        gotMask = mask != nullptr;
        ++calls;
    });
    // The request is still waiting behind the hold. Its completion is nevertheless called once
    // with null, whereas a load cancelled in the same way stays silent.
    processor->cancelProcessingQueue();
    EXPECT_FALSE(processor->obtainLuminosityMaskOperation());
    release();
    settle();
    testsupport::spinEventLoop(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotMask);
}

TEST_F(QXRavxProcessorTest, LowResolutionGeometryIsThreeTenthsRoundedDown)
{
    // 1001 × 0.3 = 300.3 and 667 × 0.3 = 200.1 give 300 by 200.
    processor->cppProcessor()->setCanvasSize({ 1001, 667 });
    processor->clearMemory();
    EXPECT_EQ(processor->lowResSize(), QSizeF(300, 200));
    EXPECT_EQ(processor->lowResRect(), QRectF());
    QXTCropDescription crop;
    // Position and size are rounded down separately: 11 gives 3.3 and so 3, 21 gives 6, 333 gives
    // 99.9 and so 99, and 101 gives 30. Rounding to the nearest would make the width 100.
    crop.setCropRect(QRectF(11, 21, 333, 101));
    processor->setCropDescription(crop);
    EXPECT_EQ(processor->lowResRect(), QRectF(3, 6, 99, 30));
}

TEST_F(QXRavxProcessorTest, CroppedOriginalPreviewIsKeptUntilTheCropChanges)
{
    QXTCropDescription crop;
    crop.setCropRect(QRectF(20, 20, 160, 100));
    processor->setCropDescription(crop);
    const auto cut = processor->originalCroppedLowResImage();
    ASSERT_TRUE(cut);
    EXPECT_EQ(processor->originalCroppedLowResImage(), cut);
    // Under a crop the tile request returns the kept cropped preview, although it asks for a 1 by
    // 1 region.
    EXPECT_EQ(processor->originalTileForRect(QRectF(0, 0, 1, 1), QSizeF(1, 1)), cut);
    crop.setCropRect(QRectF(20, 20, 80, 50));
    processor->setCropDescription(crop);
    const auto smaller = processor->originalCroppedLowResImage();
    ASSERT_TRUE(smaller);
    // The new crop is half as wide, so a preview kept from the old crop would fail here.
    EXPECT_LT(smaller->size().width(), cut->size().width());
}

TEST(QXRavxProcessorColour, EveryRoadGivesMidGreyBackAsAPlainDecodeShowsIt)
{
    fixtures::TempFolder folder;
    const std::string path = folder.file("grey.jpg");
    ASSERT_TRUE(fixtures::writeJpeg(path, 96, 64, fixtures::solid(0.5f, 0.5f, 0.5f)));
    // Qt's own decode of the same file is the reference, which takes the JPEG's rounding into
    // account and avoids a fixed expected number.
    const QImage plain(QString::fromStdString(path));
    ASSERT_FALSE(plain.isNull());
    const int expected = qGray(plain.pixel(48, 32));
    const auto image = ravx::ImageReader::instance()->readImage(path, ravx::SizeZero, ravx::ImageReader::ReadFlagsBase, {});
    ASSERT_TRUE(image);
    auto engine = std::make_shared<ravx::ImageProcessor>();
    engine->addLayer(std::make_shared<ravx::ImageLayer>(image));
    const auto processor = QXRavxProcessor::createWithRavxProcessor(engine);

    struct Road {
        const char* what;
        std::function<void(QXRavxProcessor::Completion)> request;
    };
    // The request covers the whole picture at its own size, so scaling plays no part in the
    // colour.
    const QRectF whole(0, 0, 96, 64);
    const std::vector<Road> roads = {
        { "rect, sRGB 16 bits", [&](auto c) { processor->processImageRect(whole, QSizeF(96, 64), std::move(c)); } },
        { "rect, sRGB 8 bits",
          [&](auto c) { processor->processImageRect(whole, QSizeF(96, 64), QXImageColorSpaceSRGB, 8, false, true, std::move(c)); } },
        { "low resolution", [&](auto c) { processor->processLowResWithCompletionHandler(std::move(c)); } },
        { "full size, sRGB 8 bits", [&](auto c) { processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 8, std::move(c)); } },
        { "full size, sRGB 16 bits", [&](auto c) { processor->processFullSizeImageWithColorspace(QXImageColorSpaceSRGB, 16, std::move(c)); } },
    };
    for (const Road& road : roads) {
        Delivery d;
        road.request(d.completion());
        ASSERT_TRUE(waitUntil([&] { return d.calls == 1; })) << road.what;
        ASSERT_TRUE(d.preview) << road.what;
        const QImage result = d.preview->image();
        ASSERT_FALSE(result.isNull()) << road.what;
        EXPECT_EQ(result.colorSpace(), QColorSpace(QColorSpace::SRgb)) << road.what;
        // The middle pixel is read with 16 bits per channel. Dividing by 257 maps 65535 to 255, so
        // 8-bit and 16-bit results are compared on one scale, within one 8-bit step.
        const QRgba64 pixel = result.pixelColor(result.width() / 2, result.height() / 2).rgba64();
        EXPECT_NEAR(pixel.green() / 257.0, expected, 1.0) << road.what;
    }
}
