/*
 * Converts values between a parameter's own range and the range shown to the user. Both directions
 * share one test for whether a map exists, so they agree on when a value passes unchanged.
 */
#include "Classes/Panels/Effects/Params/QXParameterRange.h"

#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

namespace {
bool hasMap(const QXIPParameter& parameter)
{
    // With neither visible bound set the two ranges coincide, and an empty own range would mean
    // dividing by zero.
    return (parameter.visibleMin() || parameter.visibleMax()) && parameter.maxValue() != parameter.minValue();
}
} // namespace

QXParameterRange QXParameterRange::visibleRangeOf(const QXIPParameter& parameter)
{
    return { parameter.visibleMin().value_or(parameter.minValue()),
        parameter.visibleMax().value_or(parameter.maxValue()) };
}

double QXParameterRange::visibleParamValueFromValue(const QXIPParameter& parameter, double value)
{
    if (!hasMap(parameter))
        return value;
    const QXParameterRange range = visibleRangeOf(parameter);
    // With 0..1 shown as -100..100, 0.75 becomes 50.
    return KRCommon::mappedValue(value, parameter.minValue(), parameter.maxValue(), range.lower, range.upper);
}

double QXParameterRange::paramValueFromVisibleValue(const QXIPParameter& parameter, double visibleValue)
{
    if (!hasMap(parameter))
        return visibleValue;
    const QXParameterRange range = visibleRangeOf(parameter);
    // A visible range of zero width can't be inverted, so every position gives the minimum.
    if (range.lower == range.upper)
        return parameter.minValue();
    return KRCommon::mappedValue(
        visibleValue, range.lower, range.upper, parameter.minValue(), parameter.maxValue());
}
