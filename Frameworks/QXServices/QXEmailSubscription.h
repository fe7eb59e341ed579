#pragma once

#include <QString>

#include <functional>

// The mailing-list service the e-mail collector talks to. Nothing is configured
// by default, so a subscription fails with code 0 ("Internet connection is
// required") and the collector is never allowed; a build that has the service
// installs it with setService.
class QXEmailSubscription {
public:
    // ok, else the service's error code.
    using Completion = std::function<void(bool ok, int errorCode)>;
    struct Service {
        // Runs off the main thread; must call the completion once.
        std::function<void(const QString& name, const QString& email, const QString& pack, Completion)> subscribe;
        std::function<bool()> canShowEmailCollector;
    };

    static void setService(Service service);
    // A plausible address: one "@", a non-empty local part, a dotted domain, no spaces.
    static bool validateEmail(const QString& email);
    static void subscribeUserWithName(const QString& name, const QString& email, const QString& pack,
        Completion completion);
    static bool syncCanShowEmailCollector();
};
