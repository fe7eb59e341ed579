#pragma once

#include <QVariant>

// A flag as a button state (1 or 0) and back: only the state 1 reads as true.
struct QXBoolToButtonStateTransformer {
    static int transformedValue(const QVariant& value) { return value.toBool() ? 1 : 0; }
    static bool reverseTransformedValue(const QVariant& value) { return value.toLongLong() == 1; }
};
