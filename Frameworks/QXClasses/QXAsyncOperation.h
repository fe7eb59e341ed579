#pragma once

#include "Platform/QXOperationQueue.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Work whose end comes later than its start: `main` starts it (for example a
// render whose answer comes on the main thread), and the operation counts as
// finished only when `complete` is called. It holds its queue's turn until
// then, so what was queued after it on the same serial queue waits for that
// call. `complete` must therefore come from another thread than the queue's.
// Cancelling ends the wait, so a cancelled operation never holds the queue;
// one cancelled before it started finishes at once (its completion block
// runs), one cancelled while running finishes when `complete` comes.
// Shared through std::shared_ptr.
class QXAsyncOperation : public std::enable_shared_from_this<QXAsyncOperation> {
public:
    QXAsyncOperation() = default;
    virtual ~QXAsyncOperation() = default;
    QXAsyncOperation(const QXAsyncOperation&) = delete;
    QXAsyncOperation& operator=(const QXAsyncOperation&) = delete;

    // Queues the operation; one operation is queued once.
    void addToQueue(QXOperationQueue& queue, int priority = 0);

    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;

    // Ends the operation: runs the completion block once (on the calling
    // thread) and frees the queue. Later calls do nothing.
    void complete();
    void setCompletionBlock(std::function<void()> block);
    // True when finished; false on timeout. -1 waits for ever.
    bool waitUntilFinished(int timeoutMs = -1) const;

protected:
    // Starts the work on the queue's thread; not called when cancelled before it started.
    virtual void main() = 0;

private:
    void run();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::shared_ptr<QXOperation> m_operation;
    std::function<void()> m_completionBlock;
    bool m_cancelled = false;
    bool m_executing = false;
    bool m_finished = false;
};
