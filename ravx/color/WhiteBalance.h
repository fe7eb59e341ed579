#pragma once

#include "ravx/io/TemperatureTint.h"

#include <optional>

namespace ravx {

class ImageMetadata;

// The one white-balance colour science of the engine. The bitmap and RAW white-balance
// effects turn their parameters into channel gains here, and the temperature pickers
// invert the same gains, so a picked grey comes out neutral once the result is applied.
//
// Temperature runs on the white-balance controls' nonlinear scale: a position of
// -100..100 (0 at 6500 K, -100 at 2000 K, +100 at 25000 K); one hundred positions are
// one unit of warmth. Tint is measured in two units: the engine's (3000 x Duv, as
// TemperatureTint.h defines it) and the tint parameter's percent, related linearly.
namespace whitebalance {

inline constexpr float kMinimumTemperature = 2000;
inline constexpr float kDefaultTemperature = 6500;
inline constexpr float kMaximumTemperature = 25000;
inline constexpr float kTintPercentLimit = 100;
inline constexpr float kEngineTintPerPercent = 1.5f;

// Position on the temperature scale of `kelvin`, and the kelvin of a position.
double positionOfTemperature(double kelvin);
double temperatureOfPosition(double position);

// Engine tint to tint percent (forward) and back.
float tintPercentOfEngineTint(float engineTint);
float engineTintOfTintPercent(float percent);

struct Gains {
    float r = 1, g = 1, b = 1;
};

// Gains for a warmth (stops of red over blue, position / 100) and a tint (percent / 100,
// positive towards magenta), scaled so that a neutral grey keeps its luminance.
Gains gainsFor(float warmth, float tint);

// The warmth and tint whose gains make the linear working-space colour `rgb` neutral;
// none when a channel is not positive (black or out-of-gamut colours have no answer).
struct WarmthTint {
    float warmth = 0;
    float tint = 0;
};
std::optional<WarmthTint> neutralisingWarmthTint(const float rgb[3]);

// The white balance the pixels of an image already carry: the camera's as-shot balance
// for a RAW developed with it, else 6500 K and no tint.
TemperatureTint referenceBalance(const ImageMetadata& metadata);

// Gains of the RAW white balance: the light in kelvin and the tint in percent, measured
// against the balance the pixels carry, so the as-shot values leave the pixels alone.
Gains rawGainsFor(float kelvin, float tintPercent, const TemperatureTint& reference);

// The kelvin and engine tint that neutralise `rgb` when applied on pixels carrying
// `reference`; values are kept within the controls' ranges.
std::optional<TemperatureTint> neutralisingTemperatureTint(const float rgb[3], const TemperatureTint& reference);

} // namespace whitebalance

} // namespace ravx
