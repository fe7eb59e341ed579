#include "Frameworks/QXServices/UI/Keys/QXUnicodeService.h"

#include "Platform/UI/QXModifierFlags.h"

#include <QChar>
#include <QKeyEvent>

namespace {

// The platform's codes for keys that produce no character.
// A private-use code that no table binds.
constexpr quint16 kUnboundKey = 0xF8FF;
constexpr quint16 kF1FunctionKey = 0xF704;
constexpr quint16 kHomeFunctionKey = 0xF729;
constexpr quint16 kEndFunctionKey = 0xF72B;
constexpr quint16 kPageUpFunctionKey = 0xF72C;
constexpr quint16 kPageDownFunctionKey = 0xF72D;

struct Reduced {
    quint16 character;
    bool functionKey;
};

Reduced reduce(int key)
{
    switch (key) {
    case Qt::Key_Enter: return { 3, false };
    case Qt::Key_Return: return { 13, false };
    case Qt::Key_Escape: return { 27, false };
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return { 9, false };
    // The key labelled Delete on the original keyboard is Backspace here; the
    // forward Delete key of a desktop keyboard means the same to a photographer.
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return { 127, false };
    case Qt::Key_Left: return { 28, true };
    case Qt::Key_Right: return { 29, true };
    case Qt::Key_Up: return { 30, true };
    case Qt::Key_Down: return { 31, true };
    case Qt::Key_Home: return { kHomeFunctionKey, true };
    case Qt::Key_End: return { kEndFunctionKey, true };
    case Qt::Key_PageUp: return { kPageUpFunctionKey, true };
    case Qt::Key_PageDown: return { kPageDownFunctionKey, true };
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return { quint16(kF1FunctionKey + (key - Qt::Key_F1)), true };
    if (key > 0 && key <= 0xFFFF && key < Qt::Key_Escape) {
        // Qt names printable keys by their upper-case character.
        const QChar character { char16_t(key) };
        return { character.isLetter() ? character.toLower().unicode() : character.unicode(), false };
    }
    // Modifier keys alone and anything else: a code no table binds.
    return { kUnboundKey, true };
}

} // namespace

QXUnicodeValues QXUnicodeService::unicodeValuesForKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const Reduced reduced = reduce(qtKey);
    quint64 flags = qxmodifiers::flagsFromQt(modifiers & ~Qt::KeypadModifier);
    if (reduced.functionKey)
        flags |= kQXFunctionKeyMask;
    return QXMakeUnicodeValues(reduced.character, flags);
}

QXUnicodeValues QXUnicodeService::unicodeValuesForEvent(const QKeyEvent* event)
{
    if (!event)
        return {};
    return unicodeValuesForKey(event->key(), event->modifiers());
}
