/*
 * Checks how a queue orders, cancels and waits for its operations, which it runs one at a time on
 * a single worker thread. Semaphores hold an operation at a known point, so that "running" and
 * "still waiting" are certain and not a matter of timing. Several tests make a thread wait for
 * work that only that same thread could do, which the queue has to solve by running the work in
 * place or by returning. Operations are shared pointers and can be asked about their state after
 * their queue is gone.
 */
#include "Platform/QXDispatch.h"
#include "Platform/QXOperationQueue.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <set>
#include <thread>
#include <vector>

namespace {

// Holds a queue's worker inside an operation until released.
struct Gate {
    // Signalled by the worker once it is inside the operation; the other semaphore is signalled by
    // the test to let it go on.
    std::binary_semaphore entered { 0 };
    std::binary_semaphore release { 0 };
    // Returns only when the worker is held, so whatever is added next is sure to be waiting. The
    // operation uses this gate, which must therefore outlive it, and the test must signal release
    // or the queue never gets past it.
    std::shared_ptr<QXOperation> block(QXOperationQueue& queue)
    {
        auto operation = queue.addOperation([this] {
            entered.release();
            release.acquire();
        });
        entered.acquire();
        return operation;
    }
};

} // namespace

TEST(QXOperationQueue, CancelledBeforeStartNeverRunsButAStartedOneFinishes)
{
    QXOperationQueue queue(QXOperationQueue::queueName(QStringLiteral("cancel")));
    // queueName puts "ipq_" in front of the given name.
    EXPECT_EQ(queue.name(), QStringLiteral("ipq_cancel"));
    std::atomic<bool> sawCancel { false };
    std::atomic<bool> startedRan { false };
    std::atomic<bool> cancelledRan { false };
    std::binary_semaphore running { 0 };
    std::binary_semaphore cancelNow { 0 };

    auto started = queue.addOperation([&](QXOperation& self) {
        running.release();
        cancelNow.acquire();
        // Cancelling a started operation only sets a flag, which the operation can read through
        // the reference it is given.
        sawCancel = self.isCancelled();
        startedRan = true;
    });
    // Without this the first operation might still be waiting when it is cancelled, and then it
    // would never run.
    running.acquire();
    auto waiting = queue.addOperation([&] { cancelledRan = true; });

    waiting->cancel();
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_TRUE(waiting->isFinished()); // waiters are not kept waiting for its turn
    started->cancel();
    EXPECT_TRUE(started->isExecuting());
    EXPECT_FALSE(started->isFinished());
    cancelNow.release();

    queue.waitUntilAllOperationsAreFinished();
    // Returns at once, since a waiting operation counts as finished as soon as it is cancelled.
    waiting->waitUntilFinished();
    EXPECT_TRUE(startedRan);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(started->isFinished());
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(QXOperationQueue, CancelAllDropsWaitingWorkAndKeepsRunningOne)
{
    QXOperationQueue queue(QStringLiteral("cancelAll"));
    Gate gate;
    auto first = gate.block(queue);
    std::atomic<int> ran { 0 };
    for (int i = 0; i < 5; ++i)
        queue.addOperation([&] { ++ran; });
    // One held by the gate and five waiting. Cancelling drops the five at once, and the running
    // one still counts.
    EXPECT_EQ(queue.operationCount(), 6u);
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u);
    gate.release.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(first->isFinished());
    // The queue still works afterwards.
    queue.addOperationAndWait([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

TEST(QXOperationQueue, RunsOneAtATimeInPriorityThenArrivalOrder)
{
    QXOperationQueue queue(QStringLiteral("order"));
    // All seven must be queued before the first is picked; otherwise the worker could start number
    // 1 before number 3 with its higher priority is added.
    queue.setSuspended(true);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> concurrent { 0 };
    std::atomic<int> maxConcurrent { 0 };
    std::set<QThread*> threads;
    // Pairs of id and priority. The highest priority goes first and equals keep their order of
    // arrival: 3 and 5 at priority 5, then 1, 2, 4 and 7 at 0, and last 6 at -1.
    const std::vector<std::pair<int, int>> work
        = { { 1, 0 }, { 2, 0 }, { 3, 5 }, { 4, 0 }, { 5, 5 }, { 6, -1 }, { 7, 0 } };
    // The id is copied into each operation, because the loop variable is gone by the time it runs.
    for (auto [id, priority] : work)
        queue.addOperation(
            [&, id = id] {
                const int now = ++concurrent;
                maxConcurrent = std::max(maxConcurrent.load(), now);
                // Stretches each operation, so that two running at once would overlap and show in
                // the maximum.
                QThread::usleep(500);
                {
                    // Keeps the vector and the set intact even if the queue did run two operations
                    // at once.
                    std::lock_guard lock(mutex);
                    order.push_back(id);
                    threads.insert(QThread::currentThread());
                }
                --concurrent;
            },
            priority);
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(order.empty()) << "a suspended queue starts nothing";
    EXPECT_EQ(queue.operationCount(), work.size());
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int> { 3, 5, 1, 2, 4, 7, 6 }));
    EXPECT_EQ(maxConcurrent, 1);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(threads.count(QThread::currentThread()));
}

TEST(QXOperationQueue, KnowsWhenItIsCurrent)
{
    QXOperationQueue queue(QStringLiteral("current"));
    QXOperationQueue other(QStringLiteral("other"));
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(QXOperationQueue::current(), nullptr);
    // These start as the opposite of what is expected, so an operation that never ran would fail
    // the checks. Plain variables are enough because the call returns only after the operation is
    // done.
    bool inside = false;
    QXOperationQueue* seen = nullptr;
    bool otherCurrent = true;
    queue.addOperationAndWait([&] {
        inside = queue.isCurrent();
        seen = QXOperationQueue::current();
        otherCurrent = other.isCurrent();
    });
    EXPECT_TRUE(inside);
    EXPECT_EQ(seen, &queue);
    EXPECT_FALSE(otherCurrent);
}

TEST(QXOperationQueue, SyncHopFromTheQueueToItselfRunsInline)
{
    QXOperationQueue queue(QStringLiteral("inline"));
    QStringList steps;
    auto done = queue.addOperation([&] {
        // Added first but runs last: it has to wait until the current operation ends, while the
        // nested one below is run on the spot.
        queue.addOperation([&] { steps << QStringLiteral("later"); });
        queue.addOperationAndWait([&] { steps << QStringLiteral("nested"); });
        steps << QStringLiteral("after nested");
        // Waiting on its own queue would wait for ever: it returns instead.
        queue.waitUntilAllOperationsAreFinished();
        steps << QStringLiteral("after wait");
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(done->isFinished());
    EXPECT_EQ(steps,
        (QStringList { QStringLiteral("nested"), QStringLiteral("after nested"), QStringLiteral("after wait"),
            QStringLiteral("later") }));
}

TEST(QXOperationQueue, WaitingOnAnOperationOfItsOwnQueueRunsItThere)
{
    QXOperationQueue queue(QStringLiteral("selfWait"));
    std::vector<int> steps;
    queue.addOperationAndWait([&] {
        auto pending = queue.addOperation([&] { steps.push_back(1); });
        // The only worker is busy with this very operation, so the wait has to run the pending one
        // itself, which puts 1 before 2.
        pending->waitUntilFinished();
        steps.push_back(2);
    });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(steps, (std::vector<int> { 1, 2 })); // ran once, in place
}

TEST(QXOperationQueue, MainThreadWaitingOnWorkThatNeedsTheMainThreadDoesNotDeadlock)
{
    QXOperationQueue queue(QStringLiteral("mainHop"));
    QThread* ranOn = nullptr;
    // The main thread is blocked here while the worker needs it for the hop, so the wait must
    // serve such hops. The second half checks the same for waiting on a single operation.
    queue.addOperationAndWait([&] { qxdispatch::syncMain([&] { ranOn = QThread::currentThread(); }); });
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());

    auto operation = queue.addOperation([&] { qxdispatch::syncMain([] {}); });
    operation->waitUntilFinished();
    EXPECT_TRUE(operation->isFinished());
}

TEST(QXOperationQueue, DestructionCancelsWaitingWorkAndWaitsForTheRunningOne)
{
    std::atomic<bool> runningFinished { false };
    std::atomic<bool> waitingRan { false };
    // Declared outside the block, so it can be checked after the queue is destroyed; the running
    // operation reads it too.
    std::shared_ptr<QXOperation> waiting;
    {
        QXOperationQueue queue(QStringLiteral("teardown"));
        std::binary_semaphore started { 0 }, queued { 0 };
        queue.addOperation([&] {
            started.release();
            queued.acquire();
            // Runs on until the destruction has begun (it cancels the waiting work first).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!waiting->isCancelled() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            runningFinished = true;
        });
        started.acquire();
        waiting = queue.addOperation([&] { waitingRan = true; });
        // Sent only after the second operation is stored, because the first one reads that pointer
        // as soon as it goes on.
        queued.release();
    }
    // Already true here, because the queue's destructor does not return while an operation is
    // running.
    EXPECT_TRUE(runningFinished);
    EXPECT_FALSE(waitingRan);
    EXPECT_TRUE(waiting->isFinished());
    EXPECT_TRUE(waiting->isCancelled());
}

// The destructor runs on the queue's own worker, inside the operation it would normally wait for,
// so it must not wait for that one.
TEST(QXOperationQueue, AnOperationMayDestroyItsOwnQueue)
{
    auto* queue = new QXOperationQueue(QStringLiteral("selfDelete"));
    std::atomic<bool> after { false };
    auto operation = queue->addOperation([&] {
        delete queue;
        after = true;
    });
    // The shared pointer keeps the operation alive after its queue is deleted, so it can still be
    // waited on. The operation writes to locals of this test, which must not return before it is
    // done.
    operation->waitUntilFinished();
    EXPECT_TRUE(after);
}
