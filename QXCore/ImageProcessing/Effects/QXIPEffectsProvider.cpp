#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"

#include <cmath>

double QXIPEffectsProvider::nonlinearNormalizeValue(double x, double lo, double hi, double d, bool reverse)
{
    const double f = lo + hi - 2.0 * d;
    const double g = (hi - d) * (d - lo);
    const double k = (hi - d) / (d - lo);
    if (!reverse)
        return g / f * (std::pow(k, x / 100.0) - 1.0) + d;
    return 100.0 * std::log(f * (x - d) / g + 1.0) / std::log(k);
}

double QXIPEffectsProvider::linearNormalizeValue(double x, double lo, double hi, double d, bool reverse)
{
    if (reverse)
        return x < d ? lo + (0.0 - lo) * (x - lo) / (d - lo) : hi * (x - d) / (hi - d);
    return x < 0.0 ? lo + (d - lo) * (x - lo) / (0.0 - lo) : d + (hi - d) * x / hi;
}
