/*
 * Checks an operation whose main() returns before its work is over. Such an operation stays
 * executing, and holds back work queued after it, until complete() is called, here from another
 * thread. Cancelling before the start finishes it at once, while cancelling during execution only
 * marks it.
 */
#include "Frameworks/QXClasses/QXAsyncOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Starts its work and leaves the end to someone else, like a render whose
// answer arrives on another thread.
struct Deferred : QXAsyncOperation {
    std::atomic<bool> started { false };
    void main() override { started = true; }
};

} // namespace

TEST(QXAsyncOperation, LaterWorkWaitsForComplete)
{
    QXOperationQueue queue("async test");
    auto deferred = std::make_shared<Deferred>();
    std::atomic<int> completions { 0 };
    deferred->setCompletionBlock([&] { ++completions; });
    deferred->addToQueue(queue);
    std::atomic<bool> laterRan { false };
    queue.addOperation([&] { laterRan = true; });

    while (!deferred->started)
        std::this_thread::yield();
    EXPECT_TRUE(deferred->isExecuting());
    // The wait times out and returns false: main() has returned by now, but that alone does not
    // finish the operation.
    EXPECT_FALSE(deferred->waitUntilFinished(30));
    EXPECT_FALSE(laterRan);

    std::thread other([&] { deferred->complete(); });
    other.join();
    // A repeated complete() must do nothing, so the completion block still counts 1 below.
    deferred->complete();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(laterRan);
    EXPECT_TRUE(deferred->isFinished());
    EXPECT_EQ(completions, 1);
}

TEST(QXAsyncOperation, CancelFreesTheQueue)
{
    QXOperationQueue queue("async cancel");
    queue.setSuspended(true);
    auto never = std::make_shared<Deferred>();
    int neverCompletions = 0;
    never->setCompletionBlock([&] { ++neverCompletions; });
    never->addToQueue(queue);
    // The queue is suspended, so main() has not run; cancel() itself has to finish the operation
    // and call its completion block.
    never->cancel();
    EXPECT_TRUE(never->isFinished());
    EXPECT_EQ(neverCompletions, 1);

    auto running = std::make_shared<Deferred>();
    running->addToQueue(queue);
    queue.setSuspended(false);
    while (!running->started)
        std::this_thread::yield();
    running->cancel();
    // The wait returns although the cancelled operation still reports unfinished; its own
    // complete() has to end it.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(never->started);
    EXPECT_TRUE(running->isCancelled());
    EXPECT_FALSE(running->isFinished());
    running->complete();
    EXPECT_TRUE(running->isFinished());
}
