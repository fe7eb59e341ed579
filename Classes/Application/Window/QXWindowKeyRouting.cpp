/*
 * Holds three replaceable callbacks in function-local statics, returned by reference so that an
 * assignment reaches every later caller, and turns a Qt key event into the character and flags
 * they take.
 */
#include "Classes/Application/Window/QXWindowKeyRouting.h"

#include "Platform/UI/QXModifierFlags.h"

#include <QKeyEvent>

QXWindowKeyRouting::Execute& QXWindowKeyRouting::executeWithMainModel()
{
    static Execute execute = [](QXMainModelProtocol&, quint16, quint64) { return false; };
    return execute;
}

QXWindowKeyRouting::Allowed& QXWindowKeyRouting::imageFullScreenAllowedUnicodeValues()
{
    static Allowed allowed = [](quint16, quint64) { return true; };
    return allowed;
}

QXWindowKeyRouting::Mark& QXWindowKeyRouting::markForUnicodeValues()
{
    static Mark mark = [](quint16, quint64) { return kNoMark; };
    return mark;
}

quint16 QXWindowKeyRouting::unicodeOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab, so both give 9 and the flags tell them apart.
    case Qt::Key_Backtab:
        return kTabCharacter;
    case Qt::Key_Escape:
        return kEscapeCharacter;
    case Qt::Key_Backslash:
        return kBackslashCharacter;
    default:
        break;
    }
    const QString text = event.text();
    // Keys without text, such as a lone Shift, give 0.
    return text.isEmpty() ? quint16(0) : quint16(text.at(0).unicode());
}

quint64 QXWindowKeyRouting::flagsOf(const QKeyEvent& event)
{
    return qxmodifiers::flagsFromQt(event.modifiers());
}
