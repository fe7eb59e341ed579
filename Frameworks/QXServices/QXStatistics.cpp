/*
 * Forwards each event, on the recording thread, to the one installed sink, or drops it when there
 * is none.
 */
#include "Frameworks/QXServices/QXStatistics.h"

#include <mutex>

namespace {

struct Installed {
    std::mutex mutex;
    QXStatistics::Sink sink;
};

Installed& installed()
{
    static Installed instance;
    return instance;
}

} // namespace

void QXStatistics::start() { }

void QXStatistics::record(const QString& event, const QVariant& value)
{
    Sink sink;
    {
        std::lock_guard lock(installed().mutex);
        // Calling a copy after the lock is released lets a sink call record or setSink itself
        // without deadlocking.
        sink = installed().sink;
    }
    if (sink)
        sink(event, value);
}

void QXStatistics::setSink(Sink sink)
{
    std::lock_guard lock(installed().mutex);
    installed().sink = std::move(sink);
}
