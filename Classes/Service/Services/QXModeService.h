#pragma once

#include <QList>

#include <initializer_list>
#include <mutex>

// The document's mode history, newest first. Read from any thread.
class QXModeService {
public:
    // "No such mode": the largest signed 64-bit value, as the platform's not-found constant.
    static constexpr quint64 NotFound = 0x7fffffffffffffffull;

    // Records the mode a transit ended in, then collapses the history to two
    // entries whenever it comes back to hand or brush.
    void addMode(quint64 mode);

    QList<quint64> modes() const;
    quint64 previousMode() const;
    // The editing mode to return to from a filter sub-mode.
    quint64 navigationMode() const;
    // The mode that Done and Cancel of an option bar go back to.
    quint64 revertMode() const;
    // The newest entry equal to any of `pattern`.
    quint64 modeForPattern(std::initializer_list<quint64> pattern) const;
    quint64 modeForPattern(const QList<quint64>& pattern) const;

private:
    quint64 previousModeLocked() const;

    mutable std::recursive_mutex m_lock;
    QList<quint64> m_modes;
};
