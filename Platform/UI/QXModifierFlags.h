#pragma once

#include <Qt>
#include <QtGlobal>

// Modifier masks as the rest of the application compares them. The desktop has
// no Option or Command key: Alt plays Option, Ctrl plays Command and Meta (the
// "super" key) plays Control, so shortcuts written for the original keyboard
// keep their meaning.
namespace qxmodifiers {

constexpr quint64 kQXShiftKeyMask = 0x20000;
constexpr quint64 kQXControlKeyMask = 0x40000;
constexpr quint64 kQXOptionKeyMask = 0x80000;
constexpr quint64 kQXCommandKeyMask = 0x100000;

inline quint64 flagsFromQt(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kQXShiftKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= kQXOptionKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= kQXCommandKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= kQXControlKeyMask;
    return flags;
}

inline Qt::KeyboardModifiers qtFromFlags(quint64 flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & kQXShiftKeyMask)
        modifiers |= Qt::ShiftModifier;
    if (flags & kQXOptionKeyMask)
        modifiers |= Qt::AltModifier;
    if (flags & kQXCommandKeyMask)
        modifiers |= Qt::ControlModifier;
    if (flags & kQXControlKeyMask)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// The Option key alone, as the option bars and brushes test it.
inline bool isOptionDown(Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::AltModifier;
}

} // namespace qxmodifiers
