/*
 * Gathers change infos for one notification name and delivers them in batches on the main thread.
 * A queued info hops to enqueueOnMain, which either posts it at once or stores it in m_infoQueue
 * and arms a timer; the timer, or a forced flush, swaps the list out and posts it in order. The
 * mutex guards the list, the settings and the timer generation, and is released before each post
 * because observers may call straight back in. A flush or a suspension disowns a pending timer by
 * changing the generation, since the timer itself is not cancelled.
 */
#include "QXCore/ImageProcessing/QXNotificationQueue.h"

#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"

#include <algorithm>
#include <cmath>

QXNotificationQueue::QXNotificationQueue(const QString& notificationName, const void* sender)
    : m_notificationName(notificationName)
    , m_sender(sender)
{
}

QXNotificationQueue::~QXNotificationQueue() = default;

void QXNotificationQueue::runBlockInMainThread(std::function<void()> block)
{
    // On the main thread the block runs before this returns, so a main-thread caller finds its
    // info already queued. From elsewhere it runs later.
    if (qxdispatch::isMainThread())
        block();
    else
        qxdispatch::asyncMain(std::move(block));
}

void QXNotificationQueue::queueNotificationWithInfo(const Info& info, bool nonReplaceable)
{
    // This check only spares the hop. Sending may be switched off while an info waits, so postInfo
    // asks again when the info goes out.
    if (!m_allowsSendingNotifications)
        return;
    const std::weak_ptr<QXNotificationQueue> weak = weak_from_this();
    runBlockInMainThread(whileAlive(
        weak, [info, nonReplaceable](const auto& self) { self->enqueueOnMain(info, nonReplaceable); }));
}

void QXNotificationQueue::enqueueOnMain(Info info, bool nonReplaceable)
{
    bool exceptional = false;
    {
        std::lock_guard lock(m_mutex);
        if (info)
            exceptional = std::any_of(m_exceptionalInfoKeys.cbegin(), m_exceptionalInfoKeys.cend(),
                                      [&](const QString& key) { return info->contains(key); });
        if (!exceptional) {
            armTimerIfNeeded();
            // The comparison comes before the marker key is inserted below. Waiting
            // non-replaceable entries already carry the key, so they differ from a plain info and
            // stay. Queuing A, B, A leaves B, A.
            std::erase(m_infoQueue, info);
            if (nonReplaceable) {
                if (!info)
                    info = QVariantMap();
                info->insert(kQXNonReplaceableNotificationKey, true);
            }
            m_infoQueue.push_back(std::move(info));
            return;
        }
    }
    // Reached only by exceptional infos, with the lock already released: an observer that queues
    // again from the post would otherwise lock m_mutex twice on one thread.
    postInfo(info);
}

void QXNotificationQueue::armTimerIfNeeded()
{
    // A running timer is not restarted, so the interval counts from the first waiting info: with
    // 30 ms, infos queued at 0, 10 and 25 ms all go out at about 30 ms.
    if (m_timerGeneration != 0 || m_suspended)
        return;
    const quint64 generation = m_nextGeneration++;
    m_timerGeneration = generation;
    // 0.03 s becomes 30 ms. A negative, zero, infinite or NaN interval becomes 0.
    const int ms = std::isfinite(m_deferInterval) && m_deferInterval > 0 ? int(std::lround(m_deferInterval * 1000.0)) : 0;
    const std::weak_ptr<QXNotificationQueue> weak = weak_from_this();
    // A main-thread timer: it also fires while a drag or a menu runs its own loop.
    qxdispatch::afterMs(
        ms, whileAlive(weak, [generation](const auto& self) { self->deferTimerFired(generation); }));
}

void QXNotificationQueue::deferTimerFired(quint64 generation)
{
    {
        std::lock_guard lock(m_mutex);
        // Generations start at 1, so a timer that was disowned by setting the field to 0, or
        // followed by a newer one, cannot match.
        if (generation != m_timerGeneration)
            return;
        // Cleared before posting, so that an info queued by an observer arms a timer of its own.
        m_timerGeneration = 0;
    }
    postDefferedNotifications();
}

void QXNotificationQueue::postDefferedNotifications()
{
    std::vector<Info> infos;
    {
        std::lock_guard lock(m_mutex);
        infos.swap(m_infoQueue);
    }
    // Posted without the lock: observers may queue again.
    for (const Info& info : infos)
        postInfo(info);
}

void QXNotificationQueue::forcePostDefferedNotifications()
{
    {
        // The timer goes first: an info an observer queues while these are posted arms a new one.
        std::lock_guard lock(m_mutex);
        m_timerGeneration = 0;
    }
    postDefferedNotifications();
}

void QXNotificationQueue::postInfo(const Info& info)
{
    if (m_allowsSendingNotifications)
        forcePostNotificationWithInfo(info);
}

void QXNotificationQueue::forcePostNotificationWithInfo(const Info& info)
{
    QXNotificationCenter::defaultCenter().post(m_notificationName, m_sender, info.value_or(QVariantMap()));
}

double QXNotificationQueue::deferInterval() const
{
    std::lock_guard lock(m_mutex);
    return m_deferInterval;
}

void QXNotificationQueue::setDeferInterval(double seconds)
{
    std::lock_guard lock(m_mutex);
    // A timer already armed keeps its old delay; the new value counts from the next arming.
    m_deferInterval = seconds;
}

bool QXNotificationQueue::isSuspended() const
{
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

void QXNotificationQueue::setSuspended(bool suspended)
{
    std::lock_guard lock(m_mutex);
    if (suspended == m_suspended)
        return;
    // Stored before arming, because armTimerIfNeeded refuses while m_suspended is set. Resuming
    // with an empty list arms nothing.
    m_suspended = suspended;
    if (suspended)
        m_timerGeneration = 0;
    else if (!m_infoQueue.empty())
        armTimerIfNeeded();
}

QStringList QXNotificationQueue::exceptionalInfoKeys() const
{
    std::lock_guard lock(m_mutex);
    return m_exceptionalInfoKeys;
}

void QXNotificationQueue::setExceptionalInfoKeys(const QStringList& keys)
{
    std::lock_guard lock(m_mutex);
    m_exceptionalInfoKeys = keys;
}

std::vector<QXNotificationQueue::Info> QXNotificationQueue::infoQueueArray() const
{
    std::lock_guard lock(m_mutex);
    return m_infoQueue;
}
