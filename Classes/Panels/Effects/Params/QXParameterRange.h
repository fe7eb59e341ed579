#pragma once

#include <memory>

class QXIPParameter;

// The slider's visible range of a parameter and the linear map between the parameter's
// own range and it: lower end visibleMin else minValue, upper end visibleMax else
// maxValue, in double precision and unclamped. A parameter whose minimum equals its
// maximum has no such map and uses the identity, so no position is ever NaN.
struct QXParameterRange {
    double lower = 0;
    double upper = 0;

    static QXParameterRange visibleRangeOf(const QXIPParameter& parameter);
    static double visibleParamValueFromValue(const QXIPParameter& parameter, double value);
    static double paramValueFromVisibleValue(const QXIPParameter& parameter, double visibleValue);
};
