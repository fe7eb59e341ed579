#pragma once

#include <QString>

#include <functional>

// The canvas's named delayed performs. Each goes through scheduleOperation (same owner and
// name: the waiting one is cancelled and the delay restarts); tests install a clock of their
// own to step time by hand.
class QXPreviewClock {
public:
    virtual ~QXPreviewClock() = default;
    virtual void perform(const void* owner, const QString& name, std::function<void()> work, double delaySeconds);
    virtual void cancel(const void* owner, const QString& name);
    virtual void cancelAll(const void* owner);
    virtual bool isPending(const void* owner, const QString& name) const;

    static QXPreviewClock& shared();
    // Null puts the real clock back.
    static void setShared(QXPreviewClock* clock);
};
