#pragma once

#include <QPointF>

// An on-canvas control's angle (radians) and point (relative to the shown image, 0…1, y-up).
struct QXGradientValues {
    double angle = 0;
    double x = 0;
    double y = 0;
};

// The values of a control over the shown image in the image's stored orientation (EXIF codes
// 1–8); any other orientation gives zeros.
QXGradientValues ConvertGradientValues(quint64 orientation, const QXGradientValues& values);

// The other way: a control's values for the image's stored values (angle, relative x and y in the
// stored orientation); zeros outside orientations 1–8.
QXGradientValues ConvertGradientValuesToControl(quint64 orientation, const QXGradientValues& values);

// A control's values over the shown image once the image turned from one orientation to another:
// the same image point and direction. With either orientation outside 1–8, the values unchanged.
QXGradientValues TurnGradientValues(quint64 from, quint64 to, const QXGradientValues& values);

// Whether an orientation shows the stored image on its side (5–8: width and height exchanged).
bool OrientationShowsSideways(quint64 orientation);

// The sun-rays control's relative origin for the settings' shifts (percent): the inverse of the
// position part of ConvertGradientValues; zero outside orientations 1–8.
QPointF SunLightRaysOriginFromShifts(quint64 orientation, double horizontalShift, double verticalShift);
