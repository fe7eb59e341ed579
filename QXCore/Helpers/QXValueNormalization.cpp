#include "QXCore/Helpers/QXValueNormalization.h"

#include <algorithm>
#include <cmath>

namespace {

// How far inside its range a default is kept: at either end a curve divides by zero or
// takes the logarithm of zero.
constexpr double kDefaultMargin = 1e-3;
// Below this |m + M - 2d| relative to the range, the curve is a straight line.
constexpr double kFlatCurve = 1e-6;

bool isUsableRange(double lo, double hi, double d)
{
    return std::isfinite(lo) && std::isfinite(hi) && std::isfinite(d) && lo < hi;
}

double defaultInside(double d, double lo, double hi)
{
    const double margin = (hi - lo) * kDefaultMargin;
    return std::clamp(d, lo + margin, hi - margin);
}

} // namespace

namespace qxvalues {

double nonlinearNormalizeValue(double x, double lo, double hi, double d, bool reverse)
{
    // Every answer is a finite number: values and positions are clamped to their ranges.
    if (!isUsableRange(lo, hi, d))
        return reverse ? 0.0 : (std::isfinite(d) ? d : 0.0);
    d = defaultInside(d, lo, hi);
    const double above = hi - d;
    const double below = d - lo;
    const double f = lo + hi - 2.0 * d;
    if (!reverse) {
        x = std::isfinite(x) ? std::clamp(x, -100.0, 100.0) : 0.0;
        if (std::abs(f) < kFlatCurve * (hi - lo))
            return d + (x < 0 ? below : above) * x / 100.0;
        const double g = above * below;
        const double k = above / below;
        return g / f * (std::pow(k, x / 100.0) - 1.0) + d;
    }
    x = std::isfinite(x) ? std::clamp(x, lo, hi) : d;
    if (std::abs(f) < kFlatCurve * (hi - lo))
        return 100.0 * (x - d) / (x < d ? below : above);
    const double g = above * below;
    const double k = above / below;
    return 100.0 * std::log(f * (x - d) / g + 1.0) / std::log(k);
}

double linearNormalizeValue(double x, double lo, double hi, double d, bool reverse)
{
    if (!isUsableRange(lo, hi, d))
        return reverse ? 0.0 : (std::isfinite(d) ? d : 0.0);
    // A straight line needs no margin: a default at either end is exact. Each division below
    // is reached only when its divisor is not zero.
    d = std::clamp(d, lo, hi);
    if (reverse) {
        x = std::isfinite(x) ? std::clamp(x, lo, hi) : d;
        if (x < d)
            return lo + (0.0 - lo) * (x - lo) / (d - lo);
        return hi == d ? 0.0 : hi * (x - d) / (hi - d);
    }
    // Positions run over the same range as values, 0 standing for the default.
    x = std::isfinite(x) ? std::clamp(x, lo, hi) : 0.0;
    if (x < 0.0)
        return lo + (d - lo) * (x - lo) / (0.0 - lo);
    return hi == 0.0 ? d : d + (hi - d) * x / hi;
}

} // namespace qxvalues
