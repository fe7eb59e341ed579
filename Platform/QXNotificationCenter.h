#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// One notification: a name, the object that posted it (compared by address
// only, never dereferenced) and a dictionary of extra values.
struct QXNotification {
    QString name;
    const void* sender = nullptr;
    QVariantMap userInfo;
};

using QXObserverToken = quint64;

// Notifications by string name. Observers register for a name (empty = any)
// and a sender (nullptr = any) and get a token to stop with. Delivery is
// synchronous on the posting thread; observers added or removed while a post
// is being delivered take effect for the next post, except that a removed
// observer is never called after removeObserver() returns on that thread.
class QXNotificationCenter {
public:
    QXNotificationCenter();
    ~QXNotificationCenter();
    QXNotificationCenter(const QXNotificationCenter&) = delete;
    QXNotificationCenter& operator=(const QXNotificationCenter&) = delete;

    static QXNotificationCenter& defaultCenter();

    QXObserverToken addObserver(
        const QString& name, const void* sender, std::function<void(const QXNotification&)> block);
    void removeObserver(QXObserverToken token);

    // Delivers synchronously on the posting thread.
    void post(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});
    // Queued to the main thread; delivered inline when already on it.
    void postOnMainThread(
        const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};
