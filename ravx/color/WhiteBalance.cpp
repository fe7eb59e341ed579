/*
 * Converts temperature and tint into channel gains, and solves the same equations backwards for a
 * colour that should become grey. Temperatures first become positions on a logarithmic scale,
 * where differences from the reference balance can be added and subtracted as warmth. Both
 * directions share the scale and stop constants, so changing one moves the gains and the pickers
 * together.
 */
#include "ravx/color/WhiteBalance.h"

#include "ravx/core/ImageMetadata.h"
#include "ravx/render/KernelSupport.h"

#include <algorithm>
#include <cmath>

namespace ravx::whitebalance {

namespace {

// The scale's constants for 2000 K, 6500 K and 25000 K: base = (max - def) / (def - min),
// span = (max - def)(def - min) / (min + max - 2 def).
constexpr double kBase = (kMaximumTemperature - kDefaultTemperature) / (kDefaultTemperature - kMinimumTemperature);
// With base about 4.11 and span about 5946, 2000 K gives t = 1 - 4500 / 5946 = 0.243 = 1 / base,
// hence position -100, and 25000 K gives t = base, hence +100. The default must not be the
// midpoint of the limits, or the divisor is zero.
constexpr double kSpan = (kMaximumTemperature - kDefaultTemperature) * (kDefaultTemperature - kMinimumTemperature)
    / (kMinimumTemperature + kMaximumTemperature - 2 * kDefaultTemperature);

// Gains are exponents of two: warmth moves red and blue apart, tint moves green against both.
constexpr float kWarmthStops = 0.6f;
constexpr float kTintGreenStops = 0.3f;
constexpr float kTintRedBlueStops = 0.15f;

} // namespace

double positionOfTemperature(double kelvin)
{
    const double t = (kelvin - kDefaultTemperature) / kSpan + 1;
    // Below the scale's asymptote (about 554 K) there is no position; the coolest one stands in.
    return t > 1e-9 ? 100 * std::log(t) / std::log(kBase) : -100 * std::log(1e9) / std::log(kBase);
}

double temperatureOfPosition(double position)
{
    return (std::pow(kBase, position / 100) - 1) * kSpan + kDefaultTemperature;
}

float tintPercentOfEngineTint(float engineTint) { return engineTint / kEngineTintPerPercent; }
float engineTintOfTintPercent(float percent) { return percent * kEngineTintPerPercent; }

Gains gainsFor(float warmth, float tint)
{
    const float r = std::exp2(kWarmthStops * warmth + kTintRedBlueStops * tint);
    const float g = std::exp2(-kTintGreenStops * tint);
    const float b = std::exp2(-kWarmthStops * warmth + kTintRedBlueStops * tint);
    // Dividing by y scales all three gains alike, leaving their ratios unchanged, which is why
    // neutralisingWarmthTint can ignore it.
    const float y = kernels::kLumR * r + kernels::kLumG * g + kernels::kLumB * b;
    return { r / y, g / y, b / y };
}

std::optional<WarmthTint> neutralisingWarmthTint(const float rgb[3])
{
    // The negated test also rejects NaN, and the sum catches infinite channels.
    if (!(rgb[0] > 0 && rgb[1] > 0 && rgb[2] > 0) || !std::isfinite(rgb[0] + rgb[1] + rgb[2]))
        return std::nullopt;
    // log R + 0.6w + 0.15n = log G - 0.3n = log B - 0.6w + 0.15n
    const double lr = std::log2(double(rgb[0])), lg = std::log2(double(rgb[1])), lb = std::log2(double(rgb[2]));
    // Equating the red and blue terms cancels tint; comparing green with their mean cancels
    // warmth. For (0.5, 0.25, 0.25) the logs are -1, -2, -2, giving warmth -1 / 1.2 = -0.83 and
    // tint -0.5 / 0.45 = -1.11.
    const double warmth = (lb - lr) / (2 * kWarmthStops);
    const double tint = (lg - (lr + lb) / 2) / (kTintGreenStops + kTintRedBlueStops);
    return WarmthTint { float(warmth), float(tint) };
}

TemperatureTint referenceBalance(const ImageMetadata& metadata)
{
    const auto t = metadata.number(ImageMetadata::kAsShotTemperatureKey);
    const auto n = metadata.number(ImageMetadata::kAsShotTintKey);
    // Temperature and tint count only as a pair: if either is absent or not finite, both defaults
    // apply.
    if (t && n && std::isfinite(*t) && std::isfinite(*n) && *t > 0)
        return { float(*t), float(*n) };
    return { kDefaultTemperature, 0 };
}

Gains rawGainsFor(float kelvin, float tintPercent, const TemperatureTint& reference)
{
    const double warmth = (positionOfTemperature(kelvin) - positionOfTemperature(reference.temperature)) / 100;
    // The reference is in engine units and must become percent first: 50 percent against an engine
    // tint of 30 gives (50 - 20) / 100 = 0.3.
    const float tint = (tintPercent - tintPercentOfEngineTint(reference.tint)) / 100;
    return gainsFor(float(warmth), tint);
}

std::optional<TemperatureTint> neutralisingTemperatureTint(const float rgb[3], const TemperatureTint& reference)
{
    const auto needed = neutralisingWarmthTint(rgb);
    if (!needed)
        return std::nullopt;
    const double position = positionOfTemperature(reference.temperature) + 100.0 * needed->warmth;
    // Clamping can leave a strong cast only partly neutralised. Warmth -0.83 and tint -1.11
    // against 6500 K and no tint give about 2384 K, but -111 percent stops at -100, an engine tint
    // of -150.
    const double kelvin = std::clamp(temperatureOfPosition(position), double(kMinimumTemperature), double(kMaximumTemperature));
    const float percent = std::clamp(tintPercentOfEngineTint(reference.tint) + 100 * needed->tint, -kTintPercentLimit,
                                     kTintPercentLimit);
    return TemperatureTint { float(kelvin), engineTintOfTintPercent(percent) };
}

} // namespace ravx::whitebalance
