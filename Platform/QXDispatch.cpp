/*
 * Sends blocks to the main event loop or to Qt's global thread pool, and counts outstanding work
 * in groups. The free functions find the main thread through the application object; without one,
 * blocks meant for later are dropped, while syncMain runs its block in place. A group keeps its
 * count and its waiting notifications in one shared state under one mutex. The leave that brings
 * the count to zero wakes the waiters and queues the notifications on the main thread.
 */
#include "Platform/QXDispatch.h"

#include "Platform/QXMainThreadWait.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace qxdispatch {

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void asyncMain(std::function<void()> block)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("asyncMain: no application object; the block is dropped");
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void syncMain(std::function<void()> block)
{
    // Queueing from the main thread and then waiting for itself could never finish, so the block
    // runs in place.
    if (isMainThread() || !QCoreApplication::instance()) {
        block();
        return;
    }
    QXMainThreadWait::runOnMainAndWait(std::move(block));
}

void asyncGlobal(std::function<void()> block, QThread::Priority priority)
{
    // The pool orders waiting work by this number; higher first.
    QThreadPool::globalInstance()->start(std::move(block), int(priority));
}

void afterMs(int ms, std::function<void()> block)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("afterMs: no application object; the block is dropped");
        return;
    }
    // Timers belong to the thread that starts them: start it on the main thread.
    auto start = [ms, block = std::move(block)]() mutable {
        QTimer::singleShot(std::max(ms, 0), QCoreApplication::instance(), std::move(block));
    };
    if (isMainThread())
        start();
    else
        asyncMain(std::move(start));
}

} // namespace qxdispatch

struct QXDispatchGroup::State {
    std::mutex mutex;
    std::condition_variable condition;
    qint64 count = 0;
    std::vector<std::function<void()>> notifications;
};

QXDispatchGroup::QXDispatchGroup()
    : d(std::make_shared<State>())
{ }

QXDispatchGroup::~QXDispatchGroup() = default;

void QXDispatchGroup::enter()
{
    std::lock_guard lock(d->mutex);
    ++d->count;
}

void QXDispatchGroup::leave()
{
    leaveState(d);
}

void QXDispatchGroup::leaveState(const std::shared_ptr<State>& state)
{
    std::vector<std::function<void()>> fire;
    {
        std::lock_guard lock(state->mutex);
        if (state->count <= 0) {
            qWarning("QXDispatchGroup::leave without a matching enter");
            return;
        }
        // After two enters, the first leave goes from 2 to 1 and stops here; the second reaches 0
        // and goes on.
        if (--state->count > 0)
            return;
        // Taking the whole list leaves it empty for the next round, so a notification fires once
        // even if the group fills again.
        fire.swap(state->notifications);
        state->condition.notify_all();
    }
    for (auto& block : fire)
        qxdispatch::asyncMain(std::move(block));
}

void QXDispatchGroup::async(std::function<void()> block)
{
    // Entered before the work is queued, so a wait() straight after async() already counts it.
    enter();
    // The work keeps the state alive, and leaves through a copy of this
    // group's state even if the group object is gone by then.
    std::shared_ptr<State> state = d;
    qxdispatch::asyncGlobal([state, block = std::move(block)] {
        block();
        leaveState(state);
    });
}

bool QXDispatchGroup::wait(int timeoutMs)
{
    std::unique_lock lock(d->mutex);
    return QXMainThreadWait::wait(
        lock, d->condition, [this] { return d->count == 0; }, timeoutMs);
}

void QXDispatchGroup::notify(std::function<void()> onMain)
{
    {
        std::lock_guard lock(d->mutex);
        // Tested and stored under one lock; otherwise the last leave could slip in between and the
        // block would never fire.
        if (d->count > 0) {
            d->notifications.push_back(std::move(onMain));
            return;
        }
    }
    qxdispatch::asyncMain(std::move(onMain));
}
