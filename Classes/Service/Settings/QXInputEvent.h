#pragma once

#include <Qt>

// What the tools need of a modifier or tablet-proximity event, free of widgets.
struct QXInputEvent {
    enum class Kind { FlagsChanged, Proximity };
    enum PointerType { PointerUnknown = 0, PointerPen = 1, PointerCursor = 2, PointerEraser = 3 };

    Kind kind = Kind::FlagsChanged;
    Qt::KeyboardModifiers modifiers;
    int pointerType = PointerUnknown;
    bool enteringProximity = false;

    // Option on the original platform is Alt here.
    bool optionDown() const { return modifiers.testFlag(Qt::AltModifier); }
};
