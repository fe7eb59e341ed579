#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Collects the change infos an owner queues for one notification name, merges equal ones
// and posts them on the main thread after a short quiet interval: each distinct info once,
// in the order of its last queuing. Make it with std::make_shared: the work it hands to the
// main thread holds it weakly and does nothing once it has gone.
//
// Queuing may come from any thread; the deferred infos are kept and posted on the main
// thread. forcePostNotificationWithInfo posts on the calling thread.
class QXNotificationQueue : public std::enable_shared_from_this<QXNotificationQueue> {
public:
    using Info = std::optional<QVariantMap>; // none: a notification without user info

    static constexpr double kDefaultDeferInterval = 0.03;

    // Sending starts switched off; the owner allows it. `sender` is the notification's
    // object (an identity, never dereferenced).
    QXNotificationQueue(const QString& notificationName, const void* sender);
    ~QXNotificationQueue();
    QXNotificationQueue(const QXNotificationQueue&) = delete;
    QXNotificationQueue& operator=(const QXNotificationQueue&) = delete;

    QString notificationName() const { return m_notificationName; }
    const void* sender() const { return m_sender; }

    // An equal plain info still waiting is removed first, so the info is posted once, at the
    // place of its last queuing. A non-replaceable info carries kQXNonReplaceableNotificationKey
    // and is posted however many equal infos follow. Ignored while sending is not allowed.
    void queueNotificationWithInfo(const Info& info, bool nonReplaceable = false);
    // At once, on the calling thread, whether sending is allowed or not.
    void forcePostNotificationWithInfo(const Info& info);
    // Everything deferred, now, on the calling thread; the timer stops.
    void forcePostDefferedNotifications();
    // Everything deferred (what the timer does); dropped while sending is not allowed.
    void postDefferedNotifications();

    double deferInterval() const;
    void setDeferInterval(double seconds);
    // While suspended no timer runs; infos still collect and go one interval after resuming.
    bool isSuspended() const;
    void setSuspended(bool suspended);
    bool allowsSendingNotifications() const { return m_allowsSendingNotifications; }
    void setAllowsSendingNotifications(bool allows) { m_allowsSendingNotifications = allows; }
    // An info holding any of these keys is posted at once instead of deferred.
    QStringList exceptionalInfoKeys() const;
    void setExceptionalInfoKeys(const QStringList& keys);

    // The deferred infos, oldest first.
    std::vector<Info> infoQueueArray() const;

    // Inline on the main thread; otherwise handed to it without waiting.
    static void runBlockInMainThread(std::function<void()> block);

private:
    void enqueueOnMain(Info info, bool nonReplaceable);
    void postInfo(const Info& info);
    void armTimerIfNeeded(); // under m_mutex
    void deferTimerFired(quint64 generation);

    const QString m_notificationName;
    const void* const m_sender;
    std::atomic<bool> m_allowsSendingNotifications { false };

    mutable std::mutex m_mutex;
    double m_deferInterval = kDefaultDeferInterval;
    bool m_suspended = false;
    QStringList m_exceptionalInfoKeys;
    std::vector<Info> m_infoQueue;
    // The armed timer's generation; 0 when none is armed. A timer whose generation is no
    // longer current (invalidated) does nothing when it fires.
    quint64 m_timerGeneration = 0;
    quint64 m_nextGeneration = 1;
};
