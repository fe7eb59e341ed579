/*
 * Checks which thread dispatched work runs on, for hops to the main thread, global work and
 * groups. The tests themselves run on the main thread, so work queued for it gets its turn only
 * while they turn the event loop or sit in a wait that serves such hops. Results come back through
 * variables captured by reference, so a test has to see the work done before it returns.
 */
#include "Platform/QXDispatch.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <semaphore>

namespace {
QThread* mainThread()
{
    // The application object lives on the main thread, so its thread is the one to compare with.
    return QCoreApplication::instance()->thread();
}
} // namespace

TEST(QXDispatch, MainThreadHopsRunOnTheMainThread)
{
    EXPECT_TRUE(qxdispatch::isMainThread());
    // syncMain on the main thread runs inline.
    bool inlineRan = false;
    qxdispatch::syncMain([&] { inlineRan = true; });
    EXPECT_TRUE(inlineRan);

    // asyncMain never runs inline, even from the main thread.
    bool later = false;
    qxdispatch::asyncMain([&] { later = true; });
    EXPECT_FALSE(later);
    EXPECT_TRUE(testsupport::waitUntil([&] { return later; }));

    std::atomic<QThread*> syncOn { nullptr };
    std::atomic<QThread*> asyncOn { nullptr };
    std::atomic<QThread*> timerOn { nullptr };
    // Starts as the wrong answer, so a worker that never ran fails the check.
    std::atomic<bool> workerSawMain { true };
    QThread* worker = QThread::create([&] {
        workerSawMain = qxdispatch::isMainThread();
        qxdispatch::syncMain([&] { syncOn = QThread::currentThread(); });
        qxdispatch::asyncMain([&] { asyncOn = QThread::currentThread(); });
        qxdispatch::afterMs(5, [&] { timerOn = QThread::currentThread(); });
    });
    worker->start();
    // The worker's syncMain needs this loop to turn.
    EXPECT_TRUE(testsupport::waitUntil([&] { return worker->isFinished(); }));
    EXPECT_FALSE(workerSawMain);
    EXPECT_EQ(syncOn.load(), mainThread());
    // The worker ends without waiting for these two, so they may still be queued after it has
    // finished. They write to locals here and must run before the test returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return asyncOn && timerOn; }));
    EXPECT_EQ(asyncOn.load(), mainThread());
    EXPECT_EQ(timerOn.load(), mainThread());
    delete worker;
}

TEST(QXDispatch, GlobalWorkRunsOffTheMainThread)
{
    std::atomic<QThread*> ranOn { nullptr };
    std::binary_semaphore done { 0 };
    qxdispatch::asyncGlobal(
        [&] {
            ranOn = QThread::currentThread();
            done.release();
        },
        QThread::HighPriority);
    // Blocks without turning the event loop, which works because this job needs nothing from the
    // main thread. The thread is stored before the release, so it can be read afterwards.
    done.acquire();
    EXPECT_NE(ranOn.load(), mainThread());
}

TEST(QXDispatchGroup, WaitsForAllWorkAndNotifiesOnTheMainThreadOnce)
{
    QXDispatchGroup group;
    std::atomic<int> done { 0 };
    for (int i = 0; i < 16; ++i)
        group.async([&] {
            // The short sleep makes it likely that jobs are still running when notify is
            // registered.
            QThread::usleep(200);
            ++done;
        });
    int notified = 0;
    QThread* notifiedOn = nullptr;
    group.notify([&] {
        ++notified;
        notifiedOn = QThread::currentThread();
        EXPECT_EQ(done.load(), 16);
    });
    EXPECT_TRUE(group.wait());
    EXPECT_EQ(done.load(), 16);
    // The wait covers the jobs, not the notification, which may need another turn of the loop.
    EXPECT_TRUE(testsupport::waitUntil([&] { return notified == 1; }));
    EXPECT_EQ(notifiedOn, mainThread());
    // Gives a second, unwanted notification the chance to show up.
    testsupport::spinEventLoop(10);
    EXPECT_EQ(notified, 1);

    // Notifying an empty group calls back on the next turn of the loop.
    group.notify([&] { ++notified; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return notified == 2; }));
}

TEST(QXDispatchGroup, WaitTimesOutWhileEnteredAndServesMainThreadHops)
{
    QXDispatchGroup group;
    // An enter without a job keeps the group busy until the matching leave, so the wait of 10 runs
    // out and returns false.
    group.enter();
    EXPECT_FALSE(group.wait(10));
    group.leave();
    EXPECT_TRUE(group.wait(0));

    // The main thread waits on work that itself waits for the main thread.
    std::atomic<bool> hopped { false };
    group.async([&] { qxdispatch::syncMain([&] { hopped = true; }); });
    // Succeeds only if the wait runs the hop itself; otherwise both sides would block until the
    // time is up.
    EXPECT_TRUE(group.wait(5000));
    EXPECT_TRUE(hopped);
}
