#pragma once

#include <QString>

#include <functional>

// Delayed work on the main thread, named per owner. Scheduling again under the
// same owner and name replaces the operation still waiting and restarts the
// delay, so a burst of calls (a slider nudged step by step) runs once, after
// the burst. An unnamed operation never replaces anything. The owner is an identity
// only; an owner that goes away cancels its operations first, or its
// operations must hold it weakly.
void scheduleOperation(
    const void* owner, const QString& name, std::function<void()> operation, double afterDelaySeconds);
void cancelScheduledOperation(const void* owner, const QString& name);
void cancelScheduledOperations(const void* owner);
// Whether a named operation of the owner is still waiting.
bool hasScheduledOperation(const void* owner, const QString& name);
