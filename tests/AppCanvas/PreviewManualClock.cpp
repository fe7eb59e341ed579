/*
 * Keeps delayed work in a map keyed by owner and name, and lets time move only through advance.
 * Entries carry a due time and a running order number, which together decide what runs first;
 * runNow ignores both and leaves the time as it is.
 */
#include "tests/AppCanvas/PreviewManualClock.h"

#include <QCoreApplication>

#include <algorithm>

namespace previewtest {

void ManualClock::perform(const void* owner, const QString& name, std::function<void()> work, double delaySeconds)
{
    // A negative delay counts as zero. Asking again under the same key takes a new order number,
    // so the work goes behind others due at the same moment.
    m_waiting[{ owner, name }] = Entry { m_now + std::max(0.0, delaySeconds), m_order++, std::move(work) };
}

void ManualClock::cancel(const void* owner, const QString& name)
{
    m_waiting.erase({ owner, name });
}

void ManualClock::cancelAll(const void* owner)
{
    std::erase_if(m_waiting, [owner](const auto& entry) { return entry.first.first == owner; });
}

bool ManualClock::isPending(const void* owner, const QString& name) const
{
    return m_waiting.count({ owner, name }) != 0;
}

double ManualClock::dueIn(const void* owner, const QString& name) const
{
    const auto found = m_waiting.find({ owner, name });
    return found == m_waiting.end() ? -1 : found->second.due - m_now;
}

void ManualClock::advance(double seconds)
{
    // The 1e-9 margin keeps rounding errors from leaving work behind that is due exactly at the
    // end.
    const double end = m_now + seconds + 1e-9;
    for (;;) {
        auto next = m_waiting.end();
        // The search starts afresh after each run, because work may add, replace or cancel
        // entries; what it adds within the end still runs in this call.
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
            if (it->second.due <= end
                && (next == m_waiting.end() || it->second.due < next->second.due
                    || (it->second.due == next->second.due && it->second.order < next->second.order)))
                next = it;
        if (next == m_waiting.end())
            break;
        m_now = std::max(m_now, next->second.due);
        auto work = std::move(next->second.work);
        // Erased before the call, so that work can schedule its own name again without losing the
        // new entry.
        m_waiting.erase(next);
        work();
        QCoreApplication::processEvents();
    }
    m_now = std::max(m_now, end);
}

bool ManualClock::runNow(const void* owner, const QString& name)
{
    const auto found = m_waiting.find({ owner, name });
    if (found == m_waiting.end())
        return false;
    auto work = std::move(found->second.work);
    m_waiting.erase(found);
    work();
    return true;
}

} // namespace previewtest
