/*
 * Keeps a newest-first list of modes under one lock and answers which recent mode to go back to.
 */
#include "QXModeService.h"

namespace {
constexpr quint64 kBrushMode = 1;
constexpr quint64 kHandMode = 2;
} // namespace

void QXModeService::addMode(quint64 mode)
{
    std::lock_guard lock(m_lock);
    m_modes.prepend(mode);
    if (mode == kBrushMode || mode == kHandMode) {
        // The new mode is already in front, so this is the entry that was newest before: adding 2
        // to [5, 3] gives [2, 5, 3], then [2, 5].
        const quint64 previous = previousModeLocked();
        m_modes = { mode };
        if (previous != NotFound)
            m_modes.append(previous);
    }
}

QList<quint64> QXModeService::modes() const
{
    std::lock_guard lock(m_lock);
    return m_modes;
}

// The caller must hold m_lock.
quint64 QXModeService::previousModeLocked() const
{
    return m_modes.size() >= 2 ? m_modes.at(1) : NotFound;
}

quint64 QXModeService::previousMode() const
{
    std::lock_guard lock(m_lock);
    return previousModeLocked();
}

quint64 QXModeService::navigationMode() const
{
    return modeForPattern({ 2, 1, 9, 10, 4, 3, 5, 6, 7 });
}

quint64 QXModeService::revertMode() const
{
    return modeForPattern({ 2, 1 });
}

quint64 QXModeService::modeForPattern(std::initializer_list<quint64> pattern) const
{
    return modeForPattern(QList<quint64>(pattern));
}

quint64 QXModeService::modeForPattern(const QList<quint64>& pattern) const
{
    std::lock_guard lock(m_lock);
    // History order decides, not pattern order: with [5, 1], navigationMode gives 5, while
    // revertMode skips 5 and gives 1.
    for (quint64 mode : m_modes) {
        if (pattern.contains(mode))
            return mode;
    }
    return NotFound;
}
