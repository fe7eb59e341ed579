/*
 * Finds the point of the Planckian locus nearest to a light's colour, and gives its place as a
 * temperature and the light's distance from it as a tint. The colour goes from linear sRGB through
 * XYZ to uv, then a golden-section search compares it with planckianUV at trial temperatures.
 */
#include "ravx/io/TemperatureTint.h"

#include <cmath>

namespace ravx {

void planckianUV(double t, double& u, double& v)
{
    // Krystek's rational approximation of the locus.
    u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
}

std::optional<TemperatureTint> temperatureTintOfLinearSRGB(const double rgb[3])
{
    const double X = 0.4123908 * rgb[0] + 0.3575843 * rgb[1] + 0.1804808 * rgb[2];
    const double Y = 0.2126390 * rgb[0] + 0.7151687 * rgb[1] + 0.0721923 * rgb[2];
    const double Z = 0.0193308 * rgb[0] + 0.1191948 * rgb[1] + 0.9505322 * rgb[2];
    const double d = X + 15 * Y + 3 * Z;
    if (!(d > 1e-12) || !(Y > 0))
        return std::nullopt;
    // An rgb of 1, 1, 1 has X 0.9505, Y 1 and Z 1.0891, so d is 19.218 and u, v are 0.1978,
    // 0.3122.
    const double u = 4 * X / d, v = 6 * Y / d;
    // The nearest point of the locus, searched in mired where it is close to uniform.
    auto distance = [&](double mired) {
        double lu, lv;
        planckianUV(1e6 / mired, lu, lv);
        return std::hypot(u - lu, v - lv);
    };
    double lo = 1e6 / 50000.0, hi = 1e6 / 1500.0;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    for (int i = 0; i < 100 && hi - lo > 1e-6; ++i) {
        if (distance(a) < distance(b))
            hi = b;
        else
            lo = a;
        a = hi - g * (hi - lo);
        b = lo + g * (hi - lo);
    }
    const double mired = (lo + hi) / 2;
    const double kelvin = 1e6 / mired;
    double lu, lv;
    planckianUV(kelvin, lu, lv);
    // Above the locus (larger v) is greener.
    double duv = std::hypot(u - lu, v - lv);
    if (v < lv)
        duv = -duv;
    // A minimum at either end of the range means the nearest point may lie beyond it, so no answer
    // is given.
    if (kelvin <= 1500.5 || kelvin >= 49999.5)
        return std::nullopt;
    return TemperatureTint { float(kelvin), float(duv * 3000.0) };
}

} // namespace ravx
