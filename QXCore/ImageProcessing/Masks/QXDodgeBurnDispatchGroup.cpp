/*
 * Wraps a replaceable dispatch group, with the mutex guarding only the pointer to it.
 */
#include "QXCore/ImageProcessing/Masks/QXDodgeBurnDispatchGroup.h"

#include "Platform/QXOperationQueue.h"

QXDodgeBurnDispatchGroup& QXDodgeBurnDispatchGroup::shared()
{
    static QXDodgeBurnDispatchGroup instance; // thread-safe first use
    return instance;
}

QXDodgeBurnDispatchGroup::QXDodgeBurnDispatchGroup()
    : m_group(std::make_shared<QXDispatchGroup>())
{ }

void QXDodgeBurnDispatchGroup::enter()
{
    group()->enter();
}

void QXDodgeBurnDispatchGroup::leave()
{
    group()->leave();
}

void QXDodgeBurnDispatchGroup::notifyOnQueue(QXOperationQueue* queue, std::function<void()> block)
{
    if (!block)
        return;
    if (!queue) {
        group()->notify(std::move(block));
        return;
    }
    // The group's notification only hands the block over; it then runs as an operation of that
    // queue.
    group()->notify([queue, block = std::move(block)] { queue->addOperation(block); });
}

// Returns a copy taken under the lock, so group calls run outside it.
std::shared_ptr<QXDispatchGroup> QXDodgeBurnDispatchGroup::group() const
{
    std::lock_guard lock(m_mutex);
    return m_group;
}

void QXDodgeBurnDispatchGroup::setGroup(std::shared_ptr<QXDispatchGroup> group)
{
    // Null is refused, which keeps m_group non-null for enter and leave.
    if (!group)
        return;
    std::lock_guard lock(m_mutex);
    m_group = std::move(group);
}
