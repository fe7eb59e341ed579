/*
 * Runs queued operations one at a time on a worker thread that the first addOperation starts.
 * Adders, waiters and the worker meet in one Private block: adding puts the operation in a
 * priority map and signals workAvailable; the worker takes it, runs it with the mutex released,
 * then signals idle. The worker thread holds its own shared_ptr to that block, so it can finish
 * its loop even when an operation destroys the queue object. A thread-local pointer records whose
 * operation the thread is running, and the waiting methods use it to avoid blocking a queue on
 * itself.
 */
#include "Platform/QXOperationQueue.h"

#include "Platform/QXMainThreadWait.h"

#include <QThread>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {
// Set just around operation->start() in workerLoop, so it is null while the worker is between
// operations.
thread_local QXOperationQueue* t_currentQueue = nullptr;
}

// The members waiting, running, suspended and stopping are read and written with the mutex held;
// the helper methods below expect the caller to hold it.
struct QXOperationQueue::Private {
    QString name;
    QXOperationQueue* owner = nullptr;
    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable idle;
    // Highest priority first; FIFO inside one priority.
    std::map<int, std::deque<std::shared_ptr<QXOperation>>, std::greater<int>> waiting;
    std::shared_ptr<QXOperation> running;
    std::thread worker;
    bool suspended = false;
    bool stopping = false;

    // Drops operations that were cancelled (and so finished) while waiting.
    std::shared_ptr<QXOperation> takeNext()
    {
        // A bucket is erased once it is drained. With priority 5 holding a cancelled A and
        // priority 0 holding B, A is dropped, bucket 5 is erased and B is returned.
        for (auto it = waiting.begin(); it != waiting.end();) {
            auto& fifo = it->second;
            while (!fifo.empty()) {
                std::shared_ptr<QXOperation> operation = std::move(fifo.front());
                fifo.pop_front();
                if (!operation->isFinished())
                    return operation;
            }
            it = waiting.erase(it);
        }
        return nullptr;
    }

    quint64 waitingCount() const
    {
        // An operation cancelled on its own stays in its bucket until takeNext() reaches it, so
        // finished entries must be left out of the count.
        quint64 count = 0;
        for (const auto& [priority, fifo] : waiting)
            for (const auto& operation : fifo)
                count += operation->isFinished() ? 0 : 1;
        return count;
    }

    bool allDone() const { return !running && waitingCount() == 0; }
};

QXOperationQueue::QXOperationQueue(QString name)
    : d(std::make_shared<Private>())
{
    d->name = std::move(name);
    d->owner = this;
}

QXOperationQueue::~QXOperationQueue()
{
    // Comes before the wait below so that a running operation that polls isCancelled() can stop
    // early.
    cancelAllOperations();
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        d->owner = nullptr;
        d->workAvailable.notify_all();
    }
    // No thread exists when no operation was ever queued.
    if (!d->worker.joinable())
        return;
    if (d->worker.get_id() == std::this_thread::get_id()) {
        // Destroyed by its own operation: the thread ends once that returns.
        d->worker.detach();
        return;
    }
    // Served wait: a running operation may still need the main thread.
    {
        std::unique_lock lock(d->mutex);
        QXMainThreadWait::wait(lock, d->idle, [this] { return !d->running; });
    }
    d->worker.join();
}

QString QXOperationQueue::queueName(const QString& identifier)
{
    return QStringLiteral("ipq_%1").arg(identifier);
}

QString QXOperationQueue::name() const
{
    return d->name;
}

void QXOperationQueue::workerLoop(std::shared_ptr<Private> d)
{
    {
        // Linux limits a thread name to 15 bytes plus the terminating NUL and refuses a longer
        // one.
        const QByteArray threadName = d->name.left(15).toUtf8();
        pthread_setname_np(pthread_self(), threadName.constData());
    }
    std::unique_lock lock(d->mutex);
    for (;;) {
        // Stopping is tested first, so a suspended queue can still be shut down.
        d->workAvailable.wait(lock, [&] { return d->stopping || (!d->suspended && d->waitingCount() > 0); });
        if (d->stopping)
            break;
        std::shared_ptr<QXOperation> operation = d->takeNext();
        // cancel() does not take the queue's mutex, so the last waiting operation can finish
        // between the count above and takeNext().
        if (!operation)
            continue;
        // Set before the mutex is released, so waiters do not see a moment in which the operation
        // is neither waiting nor running.
        d->running = operation;
        t_currentQueue = d->owner;
        // The work may call back into this queue, for example to add operations, and those calls
        // lock the same mutex.
        lock.unlock();
        operation->start();
        operation.reset();
        lock.lock();
        t_currentQueue = nullptr;
        d->running.reset();
        d->idle.notify_all();
    }
    d->running.reset();
    d->idle.notify_all();
}

void QXOperationQueue::addOperation(const std::shared_ptr<QXOperation>& operation)
{
    if (!operation)
        return;
    // Set before the operation becomes visible to the worker; waitUntilFinished() compares it with
    // current() to decide whether to run the operation inline.
    operation->m_queue = this;
    std::lock_guard lock(d->mutex);
    // Cancelling marks the operation finished, which releases anyone waiting for it.
    if (d->stopping) {
        operation->cancel();
        return;
    }
    d->waiting[operation->queuePriority].push_back(operation);
    if (!d->worker.joinable())
        d->worker = std::thread(&QXOperationQueue::workerLoop, d);
    d->workAvailable.notify_one();
}

std::shared_ptr<QXOperation> QXOperationQueue::addOperation(
    std::function<void(QXOperation&)> work, int priority)
{
    auto operation = std::make_shared<QXOperation>(std::move(work), priority);
    addOperation(operation);
    return operation;
}

std::shared_ptr<QXOperation> QXOperationQueue::addOperation(std::function<void()> work, int priority)
{
    return addOperation(
        std::function<void(QXOperation&)>([work = std::move(work)](QXOperation&) { work(); }), priority);
}

void QXOperationQueue::addOperationAndWait(std::function<void()> work)
{
    // Inline work runs ahead of everything still waiting, whatever its priority.
    if (isCurrent()) {
        work();
        return;
    }
    // The returned shared_ptr keeps the operation alive until the wait ends. Cancelling before the
    // start ends the wait too, without the work having run.
    addOperation(std::move(work))->waitUntilFinished();
}

void QXOperationQueue::cancelAllOperations()
{
    // Collected under the lock but cancelled after it is released, as cancel() takes each
    // operation's own mutex and wakes its waiters. Started work merely gets its flag set.
    std::vector<std::shared_ptr<QXOperation>> all;
    {
        std::lock_guard lock(d->mutex);
        for (auto& [priority, fifo] : d->waiting)
            all.insert(all.end(), fifo.begin(), fifo.end());
        d->waiting.clear();
        if (d->running)
            all.push_back(d->running);
        d->idle.notify_all();
    }
    for (const auto& operation : all)
        operation->cancel();
}

// On a suspended queue with waiting operations this blocks until the queue is resumed or they are
// cancelled.
void QXOperationQueue::waitUntilAllOperationsAreFinished()
{
    // On its own thread the running operation is the caller: nothing to wait for
    // that could ever finish first.
    if (isCurrent())
        return;
    std::unique_lock lock(d->mutex);
    // Cancelling a single waiting operation does not signal the queue, so
    // the wait looks again now and then.
    while (!QXMainThreadWait::wait(
        lock, d->idle, [this] { return d->allDone(); }, 20)) { }
}

bool QXOperationQueue::isCurrent() const
{
    return t_currentQueue == this;
}

QXOperationQueue* QXOperationQueue::current()
{
    return t_currentQueue;
}

quint64 QXOperationQueue::operationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->waitingCount() + (d->running ? 1 : 0);
}

void QXOperationQueue::setSuspended(bool suspended)
{
    std::lock_guard lock(d->mutex);
    d->suspended = suspended;
    // Operations added during suspension woke the worker in vain, so resuming has to wake it
    // again.
    d->workAvailable.notify_all();
}

bool QXOperationQueue::isSuspended() const
{
    std::lock_guard lock(d->mutex);
    return d->suspended;
}
