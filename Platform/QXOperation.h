#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QXOperationQueue;

// One piece of work on a QXOperationQueue, shared as std::shared_ptr.
// Cancelling before it starts means it never runs; once started, the work
// may poll isCancelled() and stop early.
class QXOperation {
public:
    explicit QXOperation(std::function<void(QXOperation&)> work, int priority = 0);
    QXOperation(const QXOperation&) = delete;
    QXOperation& operator=(const QXOperation&) = delete;

    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    // Blocks until the operation finished or was dropped after cancellation.
    // Never call it from the operation's own queue on an operation that has
    // not started: that would wait for itself.
    void waitUntilFinished();

    // Higher runs first among waiting operations; equal priorities keep FIFO.
    // Read when the operation is added to its queue.
    int queuePriority = 0;

private:
    friend class QXOperationQueue;
    enum State { Pending, Executing, Finished };
    // Runs the work unless it was cancelled or already ran; false when skipped.
    bool start();
    void finish();

    std::function<void(QXOperation&)> m_work;
    std::atomic<bool> m_cancelled { false };
    std::atomic<int> m_state { Pending };
    // The queue that holds it, compared with QXOperationQueue::current() only.
    std::atomic<const QXOperationQueue*> m_queue { nullptr };
    mutable std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
};
