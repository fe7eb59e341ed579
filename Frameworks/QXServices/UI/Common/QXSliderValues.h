#pragma once

#include <QtGlobal>

// The range of a slider: minimum, maximum and default, passed by value.
struct QXSliderValues {
    qint64 min = 0;
    qint64 max = 100;
    qint64 def = 0;
    bool operator==(const QXSliderValues&) const = default;
};
