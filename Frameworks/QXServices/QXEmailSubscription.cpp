/*
 * Forwards subscription requests to a replaceable set of callbacks. Each call works on a copy
 * taken under the mutex, so callbacks run unlocked and a service replaced meanwhile still finishes
 * the calls it began.
 */
#include "Frameworks/QXServices/QXEmailSubscription.h"

#include <QRegularExpression>

#include <mutex>

namespace {

std::mutex& serviceMutex()
{
    static std::mutex mutex;
    return mutex;
}

QXEmailSubscription::Service& installed()
{
    static QXEmailSubscription::Service service;
    return service;
}

QXEmailSubscription::Service current()
{
    std::lock_guard lock(serviceMutex());
    return installed();
}

} // namespace

void QXEmailSubscription::setService(Service service)
{
    std::lock_guard lock(serviceMutex());
    installed() = std::move(service);
}

bool QXEmailSubscription::validateEmail(const QString& email)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return pattern.match(email).hasMatch();
}

void QXEmailSubscription::subscribeUserWithName(const QString& name, const QString& email, const QString& pack,
    Completion completion)
{
    const Service service = current();
    // Without a service the completion runs at once, on the caller's thread, before this returns.
    if (!service.subscribe) {
        if (completion)
            completion(false, 0);
        return;
    }
    service.subscribe(name, email, pack, std::move(completion));
}

bool QXEmailSubscription::syncCanShowEmailCollector()
{
    const Service service = current();
    // Calling an empty std::function throws, so it is tested first and a missing callback means
    // false.
    return service.canShowEmailCollector && service.canShowEmailCollector();
}
