/*
 * Runs work on a queue and keeps the queue's thread blocked until the work reports its end or is
 * cancelled. One mutex guards the flags, the queued operation and the completion block; the
 * condition variable wakes both the blocked run and the callers of waitUntilFinished. main and the
 * completion block are called with the mutex released, so they can call back into the operation.
 */
#include "Frameworks/QXClasses/QXAsyncOperation.h"

#include <chrono>

void QXAsyncOperation::addToQueue(QXOperationQueue& queue, int priority)
{
    std::lock_guard lock(m_mutex);
    if (m_operation)
        return;
    // The queued block holds the operation weakly, so it does nothing once the last owner has let
    // go.
    std::weak_ptr<QXAsyncOperation> weak = weak_from_this();
    m_operation = queue.addOperation(
        [weak] {
            if (auto self = weak.lock())
                self->run();
        },
        priority);
}

void QXAsyncOperation::run()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled || m_finished) {
            m_finished = true;
            m_changed.notify_all();
            return;
        }
        m_executing = true;
    }
    main();
    std::unique_lock lock(m_mutex);
    // The predicate is tested before sleeping, so a complete that came while main was still
    // running is not missed.
    m_changed.wait(lock, [this] { return m_finished || m_cancelled; });
    m_executing = false;
}

void QXAsyncOperation::cancel()
{
    std::shared_ptr<QXOperation> operation;
    std::function<void()> block;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        operation = m_operation;
        if (!m_executing && !m_finished) {
            // Never started: it never will, and finishes now, completion included.
            m_finished = true;
            // m_finished is set under the same lock, so a later complete returns early and the
            // block cannot run twice.
            block = std::move(m_completionBlock);
        }
        m_changed.notify_all();
    }
    if (operation)
        operation->cancel();
    if (block)
        block();
}

bool QXAsyncOperation::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool QXAsyncOperation::isExecuting() const
{
    std::lock_guard lock(m_mutex);
    return m_executing && !m_finished;
}

bool QXAsyncOperation::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

void QXAsyncOperation::complete()
{
    std::function<void()> block;
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        block = std::move(m_completionBlock);
        m_changed.notify_all();
    }
    if (block)
        block();
}

void QXAsyncOperation::setCompletionBlock(std::function<void()> block)
{
    std::lock_guard lock(m_mutex);
    m_completionBlock = std::move(block);
}

bool QXAsyncOperation::waitUntilFinished(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    auto finished = [this] { return m_finished; };
    if (timeoutMs < 0) {
        m_changed.wait(lock, finished);
        return true;
    }
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished);
}
