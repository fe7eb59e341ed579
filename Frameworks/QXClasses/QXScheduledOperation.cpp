/*
 * Keeps one process-wide table from owner and name to the generation number of the latest
 * scheduling, and starts a timer for each accepted operation. No timer is stopped: when one fires,
 * it runs its operation only if the table still holds its own generation, so replacing overwrites
 * the entry and cancelling erases it. One mutex guards the table and the counter.
 */
#include "Frameworks/QXClasses/QXScheduledOperation.h"

#include "Platform/QXDispatch.h"

#include <QtGlobal>

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace {

using Key = std::pair<const void*, QString>;

struct Schedule {
    std::mutex mutex;
    std::map<Key, quint64> waiting; // the generation that may still run
    quint64 nextGeneration = 1;
};

Schedule& schedule()
{
    static Schedule instance;
    return instance;
}

// NaN, infinite, zero and negative delays become 0, and a day is the ceiling, which keeps the
// result within int: 0.25 gives 250, 100000 gives 86400000.
int delayInMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return seconds >= 86400.0 ? 86400 * 1000 : int(std::lround(seconds * 1000.0));
}

} // namespace

void scheduleOperation(
    const void* owner, const QString& name, std::function<void()> operation, double afterDelaySeconds)
{
    if (!operation)
        return;
    const int ms = delayInMs(afterDelaySeconds);
    Key key(owner, name);
    quint64 generation = 0;
    {
        Schedule& s = schedule();
        std::lock_guard lock(s.mutex);
        generation = s.nextGeneration++;
        // An unnamed operation gets a key of its own (no caller can spell it),
        // so it replaces nothing but is still cancelled with its owner.
        if (name.isEmpty())
            key.second = QStringLiteral("\x01%1").arg(generation);
        s.waiting[key] = generation;
    }
    qxdispatch::afterMs(ms, [key = std::move(key), generation, operation = std::move(operation)] {
        {
            Schedule& s = schedule();
            std::lock_guard lock(s.mutex);
            auto found = s.waiting.find(key);
            if (found == s.waiting.end() || found->second != generation)
                return; // replaced or cancelled
            // The entry goes before the operation runs, and the lock is released too, so the
            // operation may schedule its own name again or cancel others without deadlocking.
            s.waiting.erase(found);
        }
        operation();
    });
}

void cancelScheduledOperation(const void* owner, const QString& name)
{
    Schedule& s = schedule();
    std::lock_guard lock(s.mutex);
    s.waiting.erase(Key(owner, name));
}

void cancelScheduledOperations(const void* owner)
{
    Schedule& s = schedule();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.waiting, [owner](const auto& entry) { return entry.first.first == owner; });
}

bool hasScheduledOperation(const void* owner, const QString& name)
{
    Schedule& s = schedule();
    std::lock_guard lock(s.mutex);
    return s.waiting.count(Key(owner, name)) != 0;
}
