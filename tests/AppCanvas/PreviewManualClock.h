#pragma once

#include "Classes/Canvas/Preview/QXPreviewClock.h"

#include <map>
#include <utility>

namespace previewtest {

// Time stepped by hand for the canvas's named delays: work runs only when a test advances
// past its due time, in due order; the same owner and name replace what waits.
class ManualClock : public QXPreviewClock {
public:
    void perform(const void* owner, const QString& name, std::function<void()> work, double delaySeconds) override;
    void cancel(const void* owner, const QString& name) override;
    void cancelAll(const void* owner) override;
    bool isPending(const void* owner, const QString& name) const override;
    // Runs everything due within `seconds`, turning the event loop after each.
    void advance(double seconds);
    // Runs one waiting operation at once; false when it does not wait.
    bool runNow(const void* owner, const QString& name);
    double now() const { return m_now; }
    // Seconds until `name` of `owner` is due, or a negative number when it does not wait.
    double dueIn(const void* owner, const QString& name) const;

private:
    struct Entry {
        double due;
        quint64 order;
        std::function<void()> work;
    };
    std::map<std::pair<const void*, QString>, Entry> m_waiting;
    double m_now = 0;
    quint64 m_order = 0;
};

} // namespace previewtest
