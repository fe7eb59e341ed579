#pragma once

#include <QColor>
#include <QList>

#include <functional>

// Slider position (−100 … 100) ↔ Kelvin (2000 … 25000, 6500 at 0) on the catalogue's
// non-linear scale; not clamped.
class QXTemperatureValueMapper {
public:
    static double mapValue(double value, bool reverse);

    // Stop positions (0 … 1) of gradient colours with the default colour at the default
    // value: the colours before it spread up to the default, those after it from there to
    // the end (evenly, or evenly in the parameter's units through `mapper`). A default
    // index at the last colour (or min = max) puts that colour at 1.0.
    static QList<double> colorLocationsForDefaultValue(double defaultValue, double minimumValue, double maximumValue,
        const QList<QColor>& gradientColors, qint64 defaultColorIndex, QList<QColor>* newColorsArray,
        const std::function<double(bool, double)>& valueMapper);
};
