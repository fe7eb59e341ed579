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

QPointF SunLightRaysOriginFromShifts(quint64 orientation, double horizontalShift, double verticalShift)
{
    const double x = horizontalShift / 100, y = 1 - verticalShift / 100;
    switch (orientation) {
    case 1:
        return { x, y };
    case 2:
        return { 1 - x, y };
    case 3:
        return { 1 - x, 1 - y };
    case 4:
        return { x, 1 - y };
    case 5:
        return { 1 - y, 1 - x };
    case 6:
        return { y, 1 - x };
    case 7:
        return { y, x };
    case 8:
        return { 1 - y, x };
    default:
        return {};
    }
}
