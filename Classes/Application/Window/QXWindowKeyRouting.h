#pragma once

#include <QtGlobal>

#include <functional>

class QKeyEvent;
class QXMainModelProtocol;

// How the document window hands keys to the command layer: the key service
// runs a key as a command, knows the keys allowed while the image is full
// screen, and turns a key into a UI mark. The application installs the
// command layer's answers at start; until then nothing answers (no key is
// handled, every key is allowed, no key has a mark).
class QXWindowKeyRouting {
public:
    using Execute = std::function<bool(QXMainModelProtocol& mainModel, quint16 unicode, quint64 flags)>;
    using Allowed = std::function<bool(quint16 unicode, quint64 flags)>;
    using Mark = std::function<qint64(quint16 unicode, quint64 flags)>;

    static inline constexpr qint64 kNoMark = -1;
    static inline constexpr quint16 kTabCharacter = 9;
    static inline constexpr quint16 kEscapeCharacter = 27;
    static inline constexpr quint16 kBackslashCharacter = 92;
    static inline constexpr qint64 kQXUIIdQuickCompareKeyUp = 131;

    static Execute& executeWithMainModel();
    static Allowed& imageFullScreenAllowedUnicodeValues();
    static Mark& markForUnicodeValues();

    // The key's character as the command layer compares it (Tab 9, Esc 27, else the text's first unit).
    static quint16 unicodeOf(const QKeyEvent& event);
    static quint64 flagsOf(const QKeyEvent& event);
};
