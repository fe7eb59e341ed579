#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// Analytics events (display name, screen, category, action, label). As with
// the statistics, nothing leaves the process: events go to an installed sink.
class QXAnalytics {
public:
    using Sink = std::function<void(const QString& name, const QVariantMap& fields)>;

    static void loadConfiguration();
    static void send(const QString& name, const QVariantMap& fields = {});
    static void setSink(Sink sink);
};
