#include "QXCore/Helpers/QXWhileAlive.h"

#include "Platform/QXDispatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Stands for a window whose queue answers it.
struct Window : QObject {
    int answers = 0;
    QThread* answeredOn = nullptr;
    void answer(int value)
    {
        answers += value;
        answeredOn = QThread::currentThread();
    }
};

// Hands `hop` to the main loop from a worker thread, as a queue's answer does, and returns
// once it is queued.
void hopFromWorker(std::function<void()> hop)
{
    QThread* worker = QThread::create([hop = std::move(hop)] { qxdispatch::asyncMain(hop); });
    worker->start();
    worker->wait();
    delete worker;
}

// Waits until the main loop has run everything queued before now.
void drainMainLoop()
{
    bool drained = false;
    qxdispatch::asyncMain([&] { drained = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return drained; }));
}

} // namespace

TEST(QXWhileAlive, HopToALiveWindowRunsOnTheMainThreadAndOneToAClosedWindowDoesNothing)
{
    auto live = std::make_unique<Window>();
    hopFromWorker(whileAlive(live.get(), [](Window* self) { self->answer(1); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return live->answers == 1; }));
    EXPECT_EQ(live->answeredOn, QCoreApplication::instance()->thread());

    // The window closes while its answer waits in the loop: the answer must not touch it.
    bool ranAfterClose = false;
    auto closing = std::make_unique<Window>();
    hopFromWorker(whileAlive(closing.get(), [&](Window* self) {
        ranAfterClose = true;
        self->answer(1);
    }));
    closing.reset();
    drainMainLoop();
    EXPECT_FALSE(ranAfterClose);
}

TEST(QXWhileAlive, DelayedWorkIsDroppedWithItsWindowAndRunsForALiveOne)
{
    auto live = std::make_unique<Window>();
    auto closing = std::make_unique<Window>();
    bool closedRan = false;
    qxdispatch::afterMs(5, whileAlive(closing.get(), [&](Window*) { closedRan = true; }));
    qxdispatch::afterMs(10, whileAlive(live.get(), [](Window* self) { self->answer(1); }));
    closing.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return live->answers == 1; }));
    EXPECT_FALSE(closedRan);
}

TEST(QXWhileAlive, SharedObjectsAreHeldWeaklyAndTheAnswerIsPassedOn)
{
    auto model = std::make_shared<Window>();
    const std::weak_ptr<Window> watch = model;
    auto completion
        = whileAlive(model, [](const std::shared_ptr<Window>& self, int value) { self->answer(value); });
    EXPECT_EQ(watch.use_count(), 1) << "the wrapper must not keep its object alive";

    completion(3);
    EXPECT_EQ(model->answers, 3);

    model.reset();
    EXPECT_TRUE(watch.expired());
    completion(4); // must not run, nor crash
}
