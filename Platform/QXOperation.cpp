#include "Platform/QXOperation.h"

#include "Platform/QXMainThreadWait.h"
#include "Platform/QXOperationQueue.h"

QXOperation::QXOperation(std::function<void(QXOperation&)> work, int priority)
    : queuePriority(priority)
    , m_work(std::move(work))
{ }

void QXOperation::cancel()
{
    m_cancelled = true;
    int expected = Pending;
    // Not started yet: it never will, and waiters are released now.
    if (m_state.compare_exchange_strong(expected, Finished))
        finish();
}

bool QXOperation::isCancelled() const
{
    return m_cancelled;
}

bool QXOperation::isExecuting() const
{
    return m_state == Executing;
}

bool QXOperation::isFinished() const
{
    return m_state == Finished;
}

bool QXOperation::start()
{
    int expected = Pending;
    if (!m_state.compare_exchange_strong(expected, Executing))
        return false;
    if (!m_cancelled && m_work)
        m_work(*this);
    // The work's captures are released here, on the queue, not wherever the
    // last reference to the operation happens to be dropped.
    m_work = nullptr;
    m_state = Finished;
    finish();
    return true;
}

void QXOperation::finish()
{
    std::lock_guard lock(m_mutex);
    m_finishedCondition.notify_all();
}

void QXOperation::waitUntilFinished()
{
    // Waiting on the queue's own thread for an operation that has not
    // started would wait for ever; it runs here instead, which keeps the
    // queue serial because this thread is that queue.
    const QXOperationQueue* queue = m_queue;
    if (queue && QXOperationQueue::current() == queue && m_state == Pending)
        start();
    std::unique_lock lock(m_mutex);
    QXMainThreadWait::wait(lock, m_finishedCondition, [this] { return m_state == Finished; });
}
