/*
 * Passes events to one process-wide sink guarded by a mutex; without a sink they are dropped.
 */
#include "Frameworks/QXServices/QXAnalytics.h"

#include <mutex>

namespace {

struct Installed {
    std::mutex mutex;
    QXAnalytics::Sink sink;
};

Installed& installed()
{
    static Installed instance;
    return instance;
}

} // namespace

void QXAnalytics::loadConfiguration() { }

void QXAnalytics::send(const QString& name, const QVariantMap& fields)
{
    Sink sink;
    {
        std::lock_guard lock(installed().mutex);
        sink = installed().sink;
    }
    // Called on a copy after unlocking, so the sink may itself call send() or setSink().
    if (sink)
        sink(name, fields);
}

void QXAnalytics::setSink(Sink sink)
{
    std::lock_guard lock(installed().mutex);
    installed().sink = std::move(sink);
}
