/*
 * Maps an angle and a relative point between the shown image and its stored orientation with one
 * table for each direction. A turn from one orientation to another goes through the stored values
 * as the common middle step. Angles are not brought back into one range, so results may be
 * negative or exceed a full turn.
 */
#include "Classes/Canvas/Tools/QXGradientValues.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
} // namespace

QXGradientValues ConvertGradientValues(quint64 orientation, const QXGradientValues& v)
{
    const double a = v.angle, x = v.x, y = v.y;
    switch (orientation) {
    case 1:
        return { a, x, y };
    case 2:
        return { -a, 1 - x, y };
    case 3:
        return { a + kPi, 1 - x, 1 - y };
    case 4:
        return { kPi - a, x, 1 - y };
    case 5:
        return { kThreeHalfPi - a, 1 - y, 1 - x };
    case 6:
        return { a + kThreeHalfPi, 1 - y, x };
    case 7:
        return { kHalfPi - a, y, x };
    case 8:
        return { a + kHalfPi, y, 1 - x };
    default:
        return {};
    }
}

QXGradientValues ConvertGradientValuesToControl(quint64 orientation, const QXGradientValues& v)
{
    // Each case undoes the same case of ConvertGradientValues, so the two tables must change
    // together. For 6, (x, y) is stored as (1 - y, x), and (u, 1 - h) gives x and y back.
    const double t = v.angle, h = v.x, u = v.y;
    switch (orientation) {
    case 1:
        return { t, h, u };
    case 2:
        return { -t, 1 - h, u };
    case 3:
        return { t - kPi, 1 - h, 1 - u };
    case 4:
        return { kPi - t, h, 1 - u };
    case 5:
        return { kThreeHalfPi - t, 1 - u, 1 - h };
    case 6:
        return { t - kThreeHalfPi, u, 1 - h };
    case 7:
        return { kHalfPi - t, u, h };
    case 8:
        return { t - kHalfPi, 1 - u, h };
    default:
        return {};
    }
}

bool OrientationShowsSideways(quint64 orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QXGradientValues TurnGradientValues(quint64 from, quint64 to, const QXGradientValues& values)
{
    const auto known = [](quint64 o) { return o >= 1 && o <= 8; };
    // Without this check an unknown code would reach a default branch and reset the control to
    // zeros.
    if (!known(from) || !known(to))
        return values;
    return ConvertGradientValuesToControl(to, ConvertGradientValues(from, values));
}

QPointF SunLightRaysOriginFromShifts(quint64 orientation, double horizontalShift, double verticalShift)
{
    // Only the position is used, so the angle is a plain 0. Shifts of 25 and 40 give the stored
    // point (0.25, 0.6), which orientation 6 shows at (0.6, 0.75).
    const QXGradientValues control
        = ConvertGradientValuesToControl(orientation, { 0, horizontalShift / 100, 1 - verticalShift / 100 });
    return { control.x, control.y };
}
