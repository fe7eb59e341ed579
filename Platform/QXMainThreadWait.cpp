/*
 * Carries blocks from other threads to the main thread, and lets a waiting main thread run them
 * itself. The caller puts a request in one shared queue, posts an event to the application and
 * sleeps until the request is marked done. Either that event or a wait() on the main thread
 * empties the queue; whichever comes later finds nothing left.
 */
#include "Platform/QXMainThreadWait.h"

#include "Platform/QXDispatch.h"

#include <QCoreApplication>

#include <deque>
#include <memory>

namespace {

struct Request {
    std::function<void()> block;
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
};

std::mutex g_mutex;
std::deque<std::shared_ptr<Request>> g_pending;

} // namespace

void QXMainThreadWait::runPending()
{
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard lock(g_mutex);
            if (g_pending.empty())
                return;
            request = std::move(g_pending.front());
            g_pending.pop_front();
        }
        // Run with the queue unlocked, so other threads can add requests meanwhile.
        request->block();
        // Set under the request's mutex, so the wake-up cannot fall between the caller's test and
        // its sleep.
        std::lock_guard lock(request->mutex);
        request->done = true;
        request->condition.notify_all();
    }
}

void QXMainThreadWait::runOnMainAndWait(std::function<void()> block)
{
    auto request = std::make_shared<Request>();
    request->block = std::move(block);
    {
        std::lock_guard lock(g_mutex);
        g_pending.push_back(request);
    }
    // The normal road: the event loop picks it up. A main thread blocked in
    // wait() picks it up from there instead.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { runPending(); }, Qt::QueuedConnection);
    std::unique_lock lock(request->mutex);
    request->condition.wait(lock, [&] { return request->done; });
}

bool QXMainThreadWait::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
    const std::function<bool()>& done, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so time spent running blocks counts towards the timeout.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    if (!qxdispatch::isMainThread()) {
        if (timeoutMs < 0) {
            condition.wait(lock, done);
            return true;
        }
        return condition.wait_until(lock, deadline, done);
    }
    while (!done()) {
        // A pending block, or the work behind it, may need this same mutex to make `done` true.
        lock.unlock();
        runPending();
        lock.lock();
        if (done())
            return true;
        // A new request does not signal `condition`, so the main thread looks at the queue again
        // after at most 2 ms of sleep.
        auto until = Clock::now() + std::chrono::milliseconds(2);
        if (timeoutMs >= 0) {
            if (Clock::now() >= deadline)
                return done();
            until = std::min(until, deadline);
        }
        condition.wait_until(lock, until, done);
    }
    return true;
}
