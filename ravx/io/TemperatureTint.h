#pragma once

#include <optional>

namespace ravx {

// A white balance as a correlated colour temperature in kelvin and a tint: 3000 x
// the signed distance (Duv) of the light from the Planckian locus in CIE 1960 uv,
// positive when the light is greener than the locus (it asks for a magenta correction).
struct TemperatureTint {
    float temperature = 0;
    float tint = 0;
};

// The temperature and tint of a light whose colour in linear sRGB is `rgb`; none
// for black or for colours outside 1500..50000 K.
std::optional<TemperatureTint> temperatureTintOfLinearSRGB(const double rgb[3]);

// CIE 1960 uv of the Planckian radiator at `kelvin` (1000..50000 K).
void planckianUV(double kelvin, double& u, double& v);

} // namespace ravx
