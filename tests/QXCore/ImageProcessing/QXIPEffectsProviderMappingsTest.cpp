/*
 * Pins down the two curves that carry a slider position between -100 and 100 to a value and back,
 * with the default sitting at position 0. The two helpers fix the ranges to 2000..25000 and
 * -100..100 and ask for the value-to-position direction; calls with false as the last argument go
 * the other way. The tests compare the curves with their written-out formulas, then feed them
 * degenerate input, then check the case where the nonlinear curve becomes a straight line.
 */
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double temperaturePosition(double value, double asShot)
{
    // The final true asks for the way from value to position.
    return QXIPEffectsProvider::nonlinearNormalizeValue(value, 2000, 25000, asShot, true);
}

double tintPosition(double value, double asShot)
{
    return QXIPEffectsProvider::linearNormalizeValue(value, -100, 100, asShot, true);
}

} // namespace

TEST(SliderMappings, InsideTheirRangesTheCurvesAreTheFormulas)
{
    // m 2000, M 25000, d 6500: f = 14000, g = 18500 * 4500, k = 18500 / 4500.
    const double f = 14000, g = 18500.0 * 4500.0, k = 18500.0 / 4500.0;
    // With these numbers the argument of the logarithm is 14000 * 2500 / 83250000 + 1, about 1.42,
    // and k is about 4.11, so 9000 lands near position 25.
    EXPECT_NEAR(temperaturePosition(9000, 6500), 100 * std::log(f * 2500 / g + 1) / std::log(k), 1e-9);
    EXPECT_NEAR(QXIPEffectsProvider::nonlinearNormalizeValue(40, 2000, 25000, 6500, false),
        g / f * (std::pow(k, 0.4) - 1) + 6500, 1e-6);
    // Below the default the lower part of the range, 110 wide here, is stretched over -100..0,
    // which puts -40 near -45.5. Above it 90 units cover 0..100, so 55 is exactly 50.
    EXPECT_NEAR(tintPosition(-40, 10), 100 * (-40 + 100) / 110.0 - 100, 1e-9);
    EXPECT_NEAR(tintPosition(55, 10), 100 * 45 / 90.0, 1e-9);
    // Both ends and the default map onto the slider's ends and its middle.
    EXPECT_NEAR(temperaturePosition(2000, 6500), -100, 1e-9);
    EXPECT_NEAR(temperaturePosition(25000, 6500), 100, 1e-9);
    EXPECT_NEAR(temperaturePosition(6500, 6500), 0, 1e-12);
    for (const double position : { -100.0, -37.5, 0.0, 12.0, 100.0 }) {
        SCOPED_TRACE(position);
        const double value = QXIPEffectsProvider::nonlinearNormalizeValue(position, 2000, 25000, 6500, false);
        // Going to a value and back must return the position, or a slider would drift each time it
        // is refreshed from its value.
        EXPECT_NEAR(temperaturePosition(value, 6500), position, 1e-9);
        const double tint = QXIPEffectsProvider::linearNormalizeValue(position, -100, 100, 10, false);
        EXPECT_NEAR(tintPosition(tint, 10), position, 1e-9);
    }
}

TEST(SliderMappings, EdgeValuesGiveFiniteNumbers)
{
    struct Case {
        double value;
        double asShot;
    };
    // The midpoint (a flat curve), both ends, outside them, and numbers that are none.
    const Case temperatures[] { { 4500, 13500 }, { 13500, 13500 }, { 4500, 2000 }, { 4500, 25000 },
        { 4500, 1000 }, { 4500, 1e9 }, { 0, 6500 }, { -5, 6500 }, { 1e12, 6500 }, { kNaN, 6500 },
        { 4500, kNaN }, { kInf, 6500 }, { 4500, -kInf } };
    // Put into the bare formula, 0 against 6500 gives a logarithm of about -0.09, and a default of
    // 2000 divides by zero in k.
    for (const Case& c : temperatures) {
        SCOPED_TRACE(testing::Message() << c.value << " against " << c.asShot);
        const double position = temperaturePosition(c.value, c.asShot);
        EXPECT_TRUE(std::isfinite(position));
        // Positions must also stay on the slider, with slack for rounding. The opposite direction
        // is only required to be finite.
        EXPECT_LE(std::abs(position), 100.0 + 1e-9);
        EXPECT_TRUE(std::isfinite(
            QXIPEffectsProvider::nonlinearNormalizeValue(c.value, 2000, 25000, c.asShot, false)));
    }
    // With 100 against 100 the upper part has no width, so the plain formula would be 0 / 0.
    const Case tints[] { { 50, 100 }, { 50, -100 }, { -100, -100 }, { 100, 100 }, { 0, 500 }, { kNaN, 0 },
        { 10, kNaN }, { 1e9, 0 } };
    for (const Case& c : tints) {
        SCOPED_TRACE(testing::Message() << c.value << " against " << c.asShot);
        const double position = tintPosition(c.value, c.asShot);
        EXPECT_TRUE(std::isfinite(position));
        EXPECT_LE(std::abs(position), 100.0 + 1e-9);
        EXPECT_TRUE(
            std::isfinite(QXIPEffectsProvider::linearNormalizeValue(c.value, -100, 100, c.asShot, false)));
    }
    // A range that is none.
    EXPECT_TRUE(std::isfinite(QXIPEffectsProvider::nonlinearNormalizeValue(10, 5, 5, 5, true)));
    EXPECT_TRUE(std::isfinite(QXIPEffectsProvider::linearNormalizeValue(10, 5, 1, 3, false)));
}

TEST(SliderMappings, AFlatCurveIsTheStraightLineItTendsTo)
{
    // Either side of the midpoint the curve approaches the line through the ends.
    for (const double value : { 2000.0, 7000.0, 13500.0, 20000.0, 25000.0 }) {
        SCOPED_TRACE(value);
        const double flat = temperaturePosition(value, 13500);
        // At 13500 both halves are 11500 wide, k is 1 and its logarithm 0, so the formula itself
        // cannot be used. The line puts 7000 at about -56.5.
        EXPECT_NEAR(flat, 100 * (value - 13500) / 11500, 1e-9);
        // Moving the default by 0.5 shifts a position by up to about 100 * 0.5 / 11500 = 0.0043,
        // hence the tolerance of 0.01. A jump between the two ways of computing would exceed it.
        EXPECT_NEAR(temperaturePosition(value, 13500.5), flat, 1e-2);
        EXPECT_NEAR(temperaturePosition(value, 13499.5), flat, 1e-2);
    }
}
