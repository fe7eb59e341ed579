#pragma once

#include "Platform/QXDispatch.h"

#include <functional>
#include <memory>
#include <mutex>

class QXOperationQueue;

// One process-wide count of pending asynchronous mask work (clearing and applying masks),
// so that a caller can run a closure once all of it has finished. Every enter is matched
// by exactly one leave. Safe from any thread.
class QXDodgeBurnDispatchGroup {
public:
    // Made on first request, once per process.
    static QXDodgeBurnDispatchGroup& shared();

    QXDodgeBurnDispatchGroup();
    QXDodgeBurnDispatchGroup(const QXDodgeBurnDispatchGroup&) = delete;
    QXDodgeBurnDispatchGroup& operator=(const QXDodgeBurnDispatchGroup&) = delete;

    void enter();
    void leave();
    // Runs `block` on `queue` (the main thread when null) once no work is pending; later,
    // never inline, also when nothing is pending now. The queue must outlive the wait.
    void notifyOnQueue(QXOperationQueue* queue, std::function<void()> block);

    // The group itself. Work that may outlive a setGroup holds the group it entered and
    // leaves that one (the masks do).
    std::shared_ptr<QXDispatchGroup> group() const;
    void setGroup(std::shared_ptr<QXDispatchGroup> group);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<QXDispatchGroup> m_group;
};
