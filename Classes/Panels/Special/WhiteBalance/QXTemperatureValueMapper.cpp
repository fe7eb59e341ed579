/*
 * Converts between slider positions and Kelvin along one exponential curve and its inverse, and
 * works out gradient stops that keep a chosen colour at the default value. The stops are spread
 * evenly between fixed ends or sent through the caller's mapper, and a stop that is not finite
 * becomes 1.0. Everything is static and no state is kept.
 */
#include "Classes/Panels/Special/WhiteBalance/QXTemperatureValueMapper.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kBase = 4.111111111111111;
constexpr double kScale = 5946.428571428572;
constexpr double kLogBase = 1.413693335308005;

double mapped(double v, double oldMin, double oldMax, double newMin, double newMax)
{
    return (v - oldMin) * (newMax - newMin) / (oldMax - oldMin) + newMin;
}
} // namespace

double QXTemperatureValueMapper::mapValue(double value, bool reverse)
{
    // At 0 the power is 1 and the result 6500; 100 gives 3.1111 * 5946.43 + 6500 = 25000, and -100
    // gives 2000.
    if (!reverse)
        return (std::pow(kBase, value / 100) - 1) * kScale + 6500;
    // 83250000 / 14000 equals kScale and kLogBase is the natural logarithm of kBase, so this
    // undoes the branch above; the numbers must change together.
    return 100 * std::log((value - 6500) * 14000 / 83250000 + 1) / kLogBase;
}

QList<double> QXTemperatureValueMapper::colorLocationsForDefaultValue(double defaultValue, double minimumValue,
    double maximumValue, const QList<QColor>& colors, qint64 k, QList<QColor>* newColorsArray,
    const std::function<double(bool, double)>& mapper)
{
    const float d = float(defaultValue), m = float(minimumValue), M = float(maximumValue);
    const qint64 n = colors.size();
    QList<double> positions;
    if (newColorsArray)
        *newColorsArray = colors;
    if (n == 0)
        return positions;
    k = std::clamp<qint64>(k, 0, n - 1);
    const auto position = [&](double v) {
        return mapper ? mapped(mapper(true, v), -100, 100, 0, 1) : (M == m ? 1.0 : mapped(v, m, M, 0, 1));
    };
    double p = mapper ? mapped(mapper(true, d), -1, 1, 0, 1) : position(d);
    if (!std::isfinite(p))
        p = 1.0;
    // With k = 0 the loop does not run, so the division by k never meets a zero.
    for (qint64 i = 0; i < k; ++i) {
        const double t = double(i) / double(k);
        positions << (mapper ? position(m + t * (d - m)) : t * p);
    }
    for (qint64 j = k; j < n; ++j) {
        if (j == n - 1 && k == n - 1) {
            // The default colour is the last: nothing to spread after it.
            positions << 1.0;
            continue;
        }
        const double t = double(j - k) / double(n - 1 - k);
        positions << (mapper ? position(d + t * (M - d)) : p + t * (1 - p));
    }
    for (double& v : positions)
        if (!std::isfinite(v))
            v = 1.0;
    return positions;
}
