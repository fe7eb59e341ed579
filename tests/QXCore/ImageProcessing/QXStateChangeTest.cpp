/*
 * Follows a parameter change up through effect, layer and processor and checks its results: the
 * undo step, the value in the engine effect and the state notification. The fixture hangs one
 * effect directly under a processor and records the notifications it posts. Engine values arrive
 * through the processor's image queue, so tests wait for that queue before reading them, while
 * coalesced notifications need the main event loop to turn. Other tests cover grouped, suspended
 * and silenced changes, the caches, the state hash and the progress notice during an undo.
 */
#include "EffectTestSupport.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXRavxProcessorChangeGroup.h"

#include "Frameworks/QXClasses/QXDictionarySerialization.h"
#include "Platform/QXNotificationCenter.h"
#include "ravx/effects/Effect.h"

#include <QImage>
#include <QThread>

#include <atomic>

namespace {

using effecttest::kTestEffectID;

// Enough of a layer for the processor's reading of removal infos.
class FakeLayer : public QXLayerProtocol {
public:
    // The identifier is the one thing that varies; the cache test uses it to tell the develop
    // layer from another.
    explicit FakeLayer(QString identifier) : m_identifier(std::move(identifier)) { }
    QString identifier() const override { return m_identifier; }
    bool hidden() const override { return false; }
    QList<std::shared_ptr<QXLayerProtocol>> subLayers() const override { return {}; }
    std::shared_ptr<QXWorkspace> workspace() const override { return nullptr; }
    void setWorkspace(std::shared_ptr<QXWorkspace>) override { }

private:
    QString m_identifier;
};

// The whole climb: parameter → effect → processor (in place of a layer, which passes the info on).
class StateChangeTest : public effecttest::HistoryFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the history used below comes from it.
        HistoryFixture::SetUp();
        processor = QXRavxProcessor::create();
        processor->setHistoryManager(history);
        // The processor made itself the delegate; the stand-in keeps the states here.
        historyProcessor->setHistoryManager(*history);
        effect = QXIPEffect::effectWithIdentifier(kTestEffectID);
        ASSERT_TRUE(effect);
        effect->setName(QStringLiteral("Develop"));
        effect->setParent(processor);
        // Naming the processor as sender keeps notifications of other objects out of the counts.
        token = QXNotificationCenter::defaultCenter().addObserver(
            QXRavxProcessor::kQXImageProcessorStateDidChange, processor.get(), [this](const QXNotification& n) {
                // Runs on whichever thread posts, and no lock guards the lists, so a test that
                // posts from a worker must join it before reading them. Tests clear posted but not
                // threads, so the indexes of the two match just until the first clear.
                posted.append(n.userInfo);
                threads.append(QThread::currentThread());
            });
    }
    void TearDown() override
    {
        // The observer goes first, since its handler writes into this fixture; then the effect,
        // then the processor that is its parent.
        QXNotificationCenter::defaultCenter().removeObserver(token);
        effect.reset();
        processor.reset();
        HistoryFixture::TearDown();
    }
    std::shared_ptr<QXIPParameter> param(int i) const { return effect->parameters().at(i); }
    QStringList postedParameterIDs() const
    {
        // An info without a parameter ID adds an empty string, so the list keeps one entry per
        // notification.
        QStringList ids;
        for (const QVariantMap& info : posted)
            ids.append(info.value(kQXParameterIDKey).toString());
        return ids;
    }
    // Turns the main loop long enough for a coalesced notification to arrive. Tests that expect
    // silence drain too, so that a late one would be caught.
    void drain() { testsupport::spinEventLoop(80); }

    std::shared_ptr<QXRavxProcessor> processor;
    std::shared_ptr<QXIPEffect> effect;
    QXObserverToken token = 0;
    QList<QVariantMap> posted;
    QList<QThread*> threads;
};

TEST_F(StateChangeTest, AParameterChangeTakesTheWholeRoad)
{
    param(0)->setValue(12);
    // The undo step is there as soon as setValue returns; the engine value below needs the wait
    // for the image queue.
    EXPECT_EQ(steps(), (QList<QPair<QString, QString>> { { "Develop: Amount", "+12" } }));
    processor->imageProcessingQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(effect->cppEffect()->getCurrentParameters()[0].value(), 12.0f);
    EXPECT_TRUE(posted.isEmpty()); // coalesced: not yet
    drain();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value(kQXChangeTypeStateInfoKey).toString(), kQXParameterStateInfoType);
    EXPECT_EQ(posted[0].value(kQXEffectIDUserInfoKey).toString(), kTestEffectID);
    EXPECT_EQ(posted[0].value(kQXParameterIDKey).toString(), "Amount");
    EXPECT_EQ(threads[0], QCoreApplication::instance()->thread());
}

TEST_F(StateChangeTest, CoalescingOfStateNotifications)
{
    // Equal infos within one interval: once.
    for (double v : { 1.0, 2.0, 3.0, 4.0, 5.0 })
        param(0)->setValue(v);
    drain();
    // The five values differ but their infos are equal, so one notification stands for them all.
    EXPECT_EQ(postedParameterIDs(), QStringList { "Amount" });

    // Distinct infos: each once, in the order of their last queuing.
    posted.clear();
    param(0)->setValue(6);
    param(6)->setValue(0.1);
    param(0)->setValue(7);
    drain();
    // Amount was queued first, but queuing it again after Strength moved it to the end.
    EXPECT_EQ(postedParameterIDs(), (QStringList { "Strength", "Amount" }));
}

TEST_F(StateChangeTest, ADragPostsAtOnceOnTheChangingThread)
{
    param(0)->setInContinuousChange(true);
    param(0)->setValue(20);
    ASSERT_EQ(posted.size(), 1); // before setValue returned
    EXPECT_TRUE(posted[0].value(kQXProcessingSyncNotifyKey).toBool());
    param(0)->setValue(21);
    EXPECT_EQ(posted.size(), 2); // never merged
    drain();
    // Draining adds nothing, so the immediate posts leave no coalesced copy behind.
    EXPECT_EQ(posted.size(), 2);

    // A change made by work on another thread posts there; its undo step is registered on
    // the main thread (the worker waits for that, so the main loop keeps turning here).
    const auto p = param(0);
    std::atomic<bool> done { false };
    // The parameter is captured by value, so the worker holds its own share of it.
    QThread* worker = QThread::create([p, &done] {
        p->setValue(22);
        done = true;
    });
    worker->start();
    // Calling wait() here at once would deadlock: the worker needs the main thread, which would be
    // blocked. The flag is set shortly before the thread ends, so wait() is still needed before
    // the delete.
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    worker->wait();
    delete worker;
    ASSERT_EQ(posted.size(), 3);
    EXPECT_NE(threads[2], QCoreApplication::instance()->thread());
}

TEST_F(StateChangeTest, ChangesMadeAsOneArePostedOnce)
{
    // Two parameters of one effect in one drag step: one notification, at once, with the
    // last change's info.
    performAsOneStateChange(*processor, [&] {
        for (int i : { 0, 6 }) {
            param(i)->setInContinuousChange(true);
            param(i)->setValue(i == 0 ? 30 : 0.3);
            // The drag flag is already off again when the group ends, yet the notification must go
            // out at once: a drag seen at any point within the group counts.
            param(i)->setInContinuousChange(false);
        }
    });
    EXPECT_EQ(postedParameterIDs(), QStringList { "Strength" });
    // An empty queue shows that nothing is left to be posted a second time later.
    EXPECT_EQ(processor->notificationQueue().infoQueueArray().size(), 0u);
    processor->imageProcessingQueue().waitUntilAllOperationsAreFinished();
    // Merging concerns the notification alone; both values must still reach the engine.
    const auto engine = effect->cppEffect()->getCurrentParameters();
    EXPECT_EQ(engine[0].value(), 30.0f);
    EXPECT_FLOAT_EQ(engine[6].value(), 0.3f);

    // Without a drag: one, coalesced as usual.
    posted.clear();
    performAsOneStateChange(*processor, [&] {
        param(0)->setValue(31);
        param(6)->setValue(0.4);
    });
    EXPECT_TRUE(posted.isEmpty());
    drain();
    EXPECT_EQ(postedParameterIDs(), QStringList { "Strength" });

    // Changes of different kinds keep their own infos.
    posted.clear();
    performAsOneStateChange(*processor, [&] {
        param(0)->setValue(32);
        processor->childDidChangeState(nullptr, { { kQXChangeTypeStateInfoKey, kQXImageLayerAmountDidChange } });
    });
    drain();
    // One info has the parameter type and the other the layer amount type, so neither replaces the
    // other.
    EXPECT_EQ(posted.size(), 2);
}

TEST_F(StateChangeTest, NothingIsPostedWithNotifyOff)
{
    processor->setNotify(false);
    // Both roads are tried while notify is off: 3 would be coalesced, and 4, inside a drag, would
    // be posted at once.
    param(0)->setValue(3);
    param(0)->setInContinuousChange(true);
    param(0)->setValue(4);
    drain();
    EXPECT_TRUE(posted.isEmpty());
    processor->setNotify(true);
    param(0)->setInContinuousChange(false);
    param(0)->setValue(5);
    drain();
    // Just the change to 5 arrives, so the earlier ones were dropped and not held back for later.
    EXPECT_EQ(posted.size(), 1);
}

TEST_F(StateChangeTest, SuspendedNotificationsWaitAndForcedOnesGoNow)
{
    processor->setPostStateNotificationsSuspended(true);
    param(0)->setValue(8);
    drain();
    EXPECT_TRUE(posted.isEmpty());
    processor->forcePostStateNotifications();
    // The held info is delivered inside the call, with no turn of the event loop and while the
    // suspension still stands.
    EXPECT_EQ(posted.size(), 1);
    processor->setPostStateNotificationsSuspended(false);
}

TEST_F(StateChangeTest, CacheDecisionsOfTheClimb)
{
    // The image serves as a marker; the checks below compare pointers, not pixels.
    const auto image = QXIPImage::imageWithImage(QImage(2, 2, QImage::Format_RGBX8888));
    const auto fill = [&] {
        processor->previewsCache().cacheObject(image, "p");
        processor->thumbnailsCache().cacheObject(image, "t");
    };
    // The processor takes the sender as an untyped pointer, so the fixture's own address will do.
    const void* child = this;

    fill();
    processor->childDidChangeState(child, { { kQXChangeTypeStateInfoKey, kQXParameterStateInfoType },
                                            { kQXLayerMaskSettingsDidChange, false } });
    // A parameter change drops the previews but leaves the thumbnails.
    EXPECT_EQ(processor->previewsCache().cachedObjectForKey("p"), nullptr);
    EXPECT_EQ(processor->thumbnailsCache().cachedObjectForKey("t"), image);

    // Removing the RAW develop layer empties every cache; removing another does not.
    const auto removal = [&](const QString& identifier) {
        return QVariantMap { { kQXChangeTypeStateInfoKey, kQXLayerDidChangeSublayersNotification },
                             { kQXRemoveLayerKey, true },
                             { kQXModifyedLayer, QVariant::fromValue(std::shared_ptr<QXLayerProtocol>(
                                                     std::make_shared<FakeLayer>(identifier))) } };
    };
    // The previews were emptied above, so both caches are filled again before the removals.
    fill();
    processor->childDidChangeState(child, removal("SomeFilter"));
    EXPECT_EQ(processor->thumbnailsCache().cachedObjectForKey("t"), image);
    processor->childDidChangeState(child, removal(QXRavxProcessor::kDevelopAdjustmentLayerIdentifier));
    EXPECT_EQ(processor->thumbnailsCache().cachedObjectForKey("t"), nullptr);

    EXPECT_FALSE(processor->isInvalid());
    processor->childInvalidated(child);
    EXPECT_TRUE(processor->isInvalid());
}

TEST(StateHash, TextForm)
{
    // Parts, number and crop digest are joined with colons. An absent field takes its colon with
    // it, while a number of 0 is kept, as in "a:b:0:" below.
    EXPECT_EQ(QXRavxProcessor::stateHashFromParts({ "a", "b" }, 1, std::nullopt), "a:b:1");
    EXPECT_EQ(QXRavxProcessor::stateHashFromParts({ "a", "b", "i" }, 1, std::nullopt), "a:b:i:1");
    EXPECT_EQ(QXRavxProcessor::stateHashFromParts({ "a" }, std::nullopt, std::nullopt), "a");
    EXPECT_EQ(QXRavxProcessor::stateHashFromParts({}, std::nullopt, std::nullopt), "");
    const QVariantMap crop { { "rect", "{{1, 2}, {3, 4}}" }, { "rotation", 0.5 } };
    const QString digest = md5(plistSerialization(crop));
    EXPECT_EQ(digest.size(), 32);
    EXPECT_EQ(QXRavxProcessor::stateHashFromParts({ "a", "b" }, 0, crop), "a:b:0:" + digest);

    // An empty processor: no layers, overlays off.
    const auto processor = QXRavxProcessor::create();
    // A crop is asked for but none is set, so no digest is added.
    EXPECT_EQ(processor->stateHashWithCropInfo(true), "");
    // The ID is the hash followed by two overlay fields; with an empty hash it starts with the
    // colon. Showing cold pixels turns the second field to 1.
    EXPECT_EQ(processor->stateIDWithCropInfo(false), ":0:0");
    processor->setShowColdPixels(true);
    EXPECT_EQ(processor->stateIDWithCropInfo(false), ":0:1");
}

TEST_F(StateChangeTest, TheStateHashFollowsChangesAndTheCrop)
{
    auto engineLayer = std::make_shared<ravx::ImageLayer>(
        ravx::Image::create(std::make_shared<ravx::RGBImageData>(ravx::_Size<int> { 4, 4 }, ravx::PixelRGB<float> {})));
    processor->setInitialLayer(std::make_shared<QXIPImageLayer>(engineLayer));
    const auto layer = processor->createLayer();
    const auto layerEffect = QXIPEffect::effectWithIdentifier(kTestEffectID);
    layer->addEffect(layerEffect);
    const QString before = processor->stateHashWithCropInfo(false);
    EXPECT_FALSE(before.isEmpty());
    // Asking twice guards against anything in the hash that changes from call to call.
    EXPECT_EQ(before, processor->stateHashWithCropInfo(false)); // stable while nothing changes
    layerEffect->parameters().first()->setValue(1);
    EXPECT_NE(processor->stateHashWithCropInfo(false), before);

    QXTCropDescription crop;
    crop.setCropRect(QRectF(0, 0, 2, 2));
    crop.setRotation(0.25);
    processor->setCropDescription(crop);
    const QString cropped = processor->stateHashWithCropInfo(true);
    EXPECT_TRUE(cropped.endsWith(":" + md5(plistSerialization(crop.cropDescriptionDictionary()))));
    // The crop digest belongs to the hash, so in the ID it stands before the two overlay fields.
    EXPECT_EQ(processor->stateIDWithCropInfo(true), cropped + ":0:0");
    // Queued work is finished before TearDown releases the processor.
    processor->imageProcessingQueue().waitUntilAllOperationsAreFinished();
}

} // namespace

namespace {

// A lengthy change announced while the history restores a level starts the progress once.
TEST_F(StateChangeTest, ALengthyChangeDuringARestoreStartsTheProgressOnce)
{
    int started = 0;
    const auto observer = QXNotificationCenter::defaultCenter().addObserver(
        QXRavxProcessor::kQXImageProcessorHardStateStartChangeNotification, processor.get(),
        [&](const QXNotification&) { ++started; });
    // The info needs both the kind of change and the progress flag to count as lengthy.
    const QVariantMap lengthy { { kQXChangeTypeStateInfoKey, kQXLayerDidChangeStateNotification },
                                { kQXLayerDidChangeStateNeedProgress, true } };
    processor->childWillChangeState(this, lengthy); // not restoring: nothing
    EXPECT_EQ(started, 0);
    // Called while the history restores, which is the state the processor looks for. The change is
    // announced twice to show that the second does not start the progress again.
    historyProcessor->onRestore = [&] {
        processor->childWillChangeState(this, lengthy);
        processor->childWillChangeState(this, lengthy);
    };
    // The undo below needs a registered step to go back to.
    history->registerHistoryWithActionName("Edit");
    nextPass();
    history->undo();
    nextPass();
    // The handler holds a reference to a local counter, so it must be removed before the test
    // returns.
    QXNotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(started, 1);
    // Nothing here reports the change as finished, so the flag is still set after the undo.
    EXPECT_TRUE(processor->needProgressForChangingState());
}

} // namespace

#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "ravx/processor/AdjustmentLayer.h"

namespace {

// Through a real layer: parameter → effect → layer → processor, and into the layer's engine effect.
TEST_F(StateChangeTest, TheChangeClimbsThroughALayer)
{
    const auto layer = std::make_shared<QXIPLayer>();
    layer->setParent(processor);
    const auto layerEffect = QXIPEffect::effectWithIdentifier(kTestEffectID);
    ASSERT_TRUE(layerEffect);
    layer->addEffect(layerEffect);
    // Adding the effect may itself queue work and notifications. They are let through and cleared,
    // so that the count below covers the change to 64 alone.
    processor->imageProcessingQueue().waitUntilAllOperationsAreFinished();
    drain();
    nextPass();
    posted.clear();

    layerEffect->parameters()[0]->setValue(64);
    processor->imageProcessingQueue().waitUntilAllOperationsAreFinished();
    const auto engineLayer = std::dynamic_pointer_cast<ravx::AdjustmentLayer>(layer->cppLayer());
    ASSERT_TRUE(engineLayer);
    bool found = false;
    // Engine effects are read on the same queue that changes them. The result goes into a local
    // captured by reference and is checked right after, so the block must have run before the call
    // returns.
    processor->performOnImageProcessingQueue(
        [&] {
            // Compared by pointer: the layer must hold the very engine effect that the wrapper
            // changes, not a copy with equal values.
            for (const auto& e : engineLayer->effects())
                if (e == layerEffect->cppEffect())
                    found = e->getCurrentParameters()[0].value() == 64.0f;
        },
        true);
    EXPECT_TRUE(found);
    drain();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value(kQXEffectIDUserInfoKey).toString(), kTestEffectID);
    EXPECT_EQ(posted[0].value(kQXParameterIDKey).toString(), "Amount");
    ASSERT_FALSE(steps().isEmpty());
    // Earlier steps were not cleared, so just the last one is examined, and of its title just the
    // parameter part.
    EXPECT_TRUE(steps().last().first.endsWith(": Amount"));
    EXPECT_EQ(steps().last().second, "+64");
}

} // namespace
