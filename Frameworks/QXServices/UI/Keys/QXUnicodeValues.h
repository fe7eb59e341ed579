#pragma once

#include <QMetaType>
#include <QtGlobal>

// A key press as the commands look it up: one 16-bit character and the
// device-independent modifier mask (Shift 0x20000, Control 0x40000,
// Option 0x80000, Command 0x100000, the function-key flag 0x800000).
struct QXUnicodeValues {
    quint16 character = 0;
    quint64 modifierFlags = 0;

    friend bool operator==(const QXUnicodeValues&, const QXUnicodeValues&) = default;
};

inline QXUnicodeValues QXMakeUnicodeValues(quint16 character, quint64 modifierFlags)
{
    return QXUnicodeValues { character, modifierFlags };
}

Q_DECLARE_METATYPE(QXUnicodeValues)
