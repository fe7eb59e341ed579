#pragma once

#include <QThread>

#include <functional>
#include <memory>

// Main-thread and worker-pool dispatch. "Main thread" is the thread of the
// QCoreApplication instance, which runs the event loop.
namespace qxdispatch {

bool isMainThread();
// Queued to the main event loop, even when called on the main thread.
void asyncMain(std::function<void()> block);
// Runs inline on the main thread; elsewhere blocks until the main thread ran it.
void syncMain(std::function<void()> block);
// On the shared worker pool (QThreadPool::globalInstance()).
void asyncGlobal(std::function<void()> block, QThread::Priority priority = QThread::NormalPriority);
// After `ms` milliseconds, on the main thread.
void afterMs(int ms, std::function<void()> block);

} // namespace qxdispatch

// Tracks a set of pieces of work: wait for all of them or be told on the main
// thread when the last one left.
class QXDispatchGroup {
public:
    QXDispatchGroup();
    ~QXDispatchGroup();
    QXDispatchGroup(const QXDispatchGroup&) = delete;
    QXDispatchGroup& operator=(const QXDispatchGroup&) = delete;

    void enter();
    void leave();
    // enter(), run on the shared pool, leave().
    void async(std::function<void()> block);
    // True when the group emptied; false on timeout. -1 waits for ever.
    bool wait(int timeoutMs = -1);
    // Runs once on the main thread when the group is (or becomes) empty.
    void notify(std::function<void()> onMain);

private:
    struct State;
    static void leaveState(const std::shared_ptr<State>& state);
    std::shared_ptr<State> d;
};
