/*
 * Compares two doubles with a strict tolerance: a nonzero difference of exactly epsilon counts as
 * unequal.
 */
#include "Frameworks/QXServices/QXMathUtils.h"

#include <cmath>

bool QXMathUtils::isFloat(double value, double equal, double epsilon)
{
    if (value == equal)
        return true;
    return std::fabs(value - equal) < epsilon;
}
