#pragma once

#include "Frameworks/QXServices/UI/Keys/QXUnicodeValues.h"

#include <Qt>

class QKeyEvent;

// Reduces a key press to the values the command tables are written in. Letters
// come lower case whatever Shift says (Shift stays in the mask), symbols come as
// the keyboard produced them ("{" for Shift-[ on most layouts), Enter on the
// keypad is 3, Return 13, Escape 27, Tab 9, Backspace and Delete 127, the arrows
// 28 to 31 with the function-key flag. The keypad flag never reaches the mask.
// Other special keys get character codes from 0xF700 up, which no table binds.
class QXUnicodeService {
public:
    static constexpr quint64 kQXFunctionKeyMask = 0x800000;

    static QXUnicodeValues unicodeValuesForEvent(const QKeyEvent* event);
    static QXUnicodeValues unicodeValuesForKey(int qtKey, Qt::KeyboardModifiers modifiers);
};
