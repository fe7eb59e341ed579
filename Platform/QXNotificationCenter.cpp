/*
 * Keeps a table of observers and calls those that match a posted name and sender. A post copies
 * the matching entries under the mutex, releases it and then calls them one by one on the current
 * thread. Removal takes the entry out of the table and also marks it, which is how a post already
 * holding a copy learns of it.
 */
#include "Platform/QXNotificationCenter.h"

#include "Platform/QXDispatch.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Observer {
    QString name;
    const void* sender = nullptr;
    std::function<void(const QXNotification&)> block;
    // Atomic because one thread may remove the observer while another is delivering to it.
    std::atomic<bool> removed { false };
};

} // namespace

struct QXNotificationCenter::Private {
    std::mutex mutex;
    // Starts at 1, leaving 0 to mean that nothing was registered.
    QXObserverToken nextToken = 1;
    // Ordered by token, so observers are called in the order they registered.
    std::map<QXObserverToken, std::shared_ptr<Observer>> observers;
};

QXNotificationCenter::QXNotificationCenter()
    : d(std::make_unique<Private>())
{ }

QXNotificationCenter::~QXNotificationCenter() = default;

QXNotificationCenter& QXNotificationCenter::defaultCenter()
{
    static QXNotificationCenter center;
    return center;
}

QXObserverToken QXNotificationCenter::addObserver(
    const QString& name, const void* sender, std::function<void(const QXNotification&)> block)
{
    if (!block)
        return 0;
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->sender = sender;
    observer->block = std::move(block);
    std::lock_guard lock(d->mutex);
    const QXObserverToken token = d->nextToken++;
    d->observers.emplace(token, std::move(observer));
    return token;
}

void QXNotificationCenter::removeObserver(QXObserverToken token)
{
    std::shared_ptr<Observer> observer;
    {
        std::lock_guard lock(d->mutex);
        auto it = d->observers.find(token);
        if (it == d->observers.end())
            return;
        // Moved out so that the block, with whatever it captured, is not destroyed under the lock;
        // a captured object's destructor may call this center again.
        observer = std::move(it->second);
        d->observers.erase(it);
    }
    // A delivery already under way on this thread skips it from now on.
    observer->removed = true;
}

void QXNotificationCenter::post(const QString& name, const void* sender, const QVariantMap& userInfo)
{
    // Shared ownership keeps a block alive while it runs, even if it removes its own observer.
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& [token, observer] : d->observers)
            if ((observer->name.isEmpty() || observer->name == name)
                && (!observer->sender || observer->sender == sender))
                matching.push_back(observer);
    }
    if (matching.empty())
        return;
    const QXNotification notification { name, sender, userInfo };
    // Called without the lock, so observers may post, add and remove freely.
    for (const auto& observer : matching)
        if (!observer->removed)
            observer->block(notification);
}

void QXNotificationCenter::postOnMainThread(
    const QString& name, const void* sender, const QVariantMap& userInfo)
{
    if (qxdispatch::isMainThread()) {
        post(name, sender, userInfo);
        return;
    }
    // Name and values are copied, but the center is held by pointer and must still exist when the
    // event runs.
    qxdispatch::asyncMain([this, name, sender, userInfo] { post(name, sender, userInfo); });
}
