/*
 * Passes named delayed calls on to the scheduler, keyed by owner and name, through a shared clock
 * that can be replaced.
 */
#include "Classes/Canvas/Preview/QXPreviewClock.h"

#include "Frameworks/QXClasses/QXScheduledOperation.h"

namespace {
// Not owned: whoever installs a clock must keep it alive until it is replaced or set back to null.
QXPreviewClock* installed = nullptr;
}

void QXPreviewClock::perform(const void* owner, const QString& name, std::function<void()> work, double delaySeconds)
{
    scheduleOperation(owner, name, std::move(work), delaySeconds);
}

void QXPreviewClock::cancel(const void* owner, const QString& name)
{
    cancelScheduledOperation(owner, name);
}

void QXPreviewClock::cancelAll(const void* owner)
{
    // Drops the owner's waiting calls under whatever name.
    cancelScheduledOperations(owner);
}

bool QXPreviewClock::isPending(const void* owner, const QString& name) const
{
    return hasScheduledOperation(owner, name);
}

QXPreviewClock& QXPreviewClock::shared()
{
    static QXPreviewClock real;
    return installed ? *installed : real;
}

void QXPreviewClock::setShared(QXPreviewClock* clock)
{
    installed = clock;
}
