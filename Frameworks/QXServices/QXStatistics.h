#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// Usage statistics. Nothing is sent anywhere in this build: events go to an
// installed sink (none by default), so callers report as the design says and
// a later service, or a test, can listen. No caller uses an answer.
class QXStatistics {
public:
    using Sink = std::function<void(const QString& event, const QVariant& value)>;

    static void start();
    // An event such as "openedAsPlugin" (with the host code), "imageDidLoad",
    // "presetApplied", "presetAmountChanged", "shareTo" (with the service code).
    static void record(const QString& event, const QVariant& value = {});
    static void setSink(Sink sink);
};
