/*
 * Checks the tone curve's lookup table: how the power bends it, how knots are clamped and merged,
 * and how it behaves at the ends. A curve is built from points and a power, then sampled into a
 * table, which is missing when fewer than two distinct knots remain. The last test covers
 * equality, hashing and the encoded form.
 */
#include "Classes/Panels/Special/Curves/QXToneCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The number of intervals, not of entries: a table has 797 values, and entry i stands for x = i /
// 796.
constexpr qint64 kN = 796;
const QList<QPointF> kIdentity { { 0, 0 }, { 1, 1 } };
} // namespace

TEST(ToneCurveTest, PowerFunctionIsTwoSided)
{
    EXPECT_DOUBLE_EQ(QXToneCurvePowerFunction(0), 3.5);
    EXPECT_DOUBLE_EQ(QXToneCurvePowerFunction(0.5), 1);
    EXPECT_DOUBLE_EQ(QXToneCurvePowerFunction(1), 0.25);
}

TEST(ToneCurveTest, TwoKnotTablesFollowThePower)
{
    struct Case {
        double power;
        double exponent; // table i ≈ (i/N)^exponent
        double tolerance;
    };
    // The exponent is the reciprocal of the power function's value: 1 / 3.5 for power 0, 1 for
    // 0.5, and 1 / 0.25 = 4 for power 1. At power 1 the middle of the table is therefore near
    // 0.5^4 = 0.0625. Power 0.5 is a straight line, hence its much tighter tolerance.
    for (const Case c : { Case { 0.5, 1, 1e-9 }, Case { 0, 1 / 3.5, 0.01 }, Case { 1, 4, 0.01 } }) {
        const auto table = QXToneCurve::curveWithPoints(kIdentity, c.power).tableWithNumberOfElements(kN);
        ASSERT_TRUE(table) << c.power;
        ASSERT_EQ(table->elements().size(), size_t(kN + 1));
        for (qint64 i = 0; i <= kN; i += 7)
            EXPECT_NEAR((*table)[i], std::pow(double(i) / kN, c.exponent), c.tolerance) << c.power << " at " << i;
    }
}

TEST(ToneCurveTest, EndsAreFlatAndPointsAreClampedIntoTheSquare)
{
    // Inside knots: flat left of the first and right of the last, also when the last
    // knot's x × N truncates to N − 1.
    const double lastX = (kN - 0.5) / double(kN);
    const auto curve = QXToneCurve::curveWithPoints({ { 0.2, 0.3 }, { 0.5, 0.6 }, { lastX, 0.9 } }, 0.5);
    const auto table = curve.tableWithNumberOfElements(kN);
    ASSERT_TRUE(table);
    // 0.2 × 796 is 159.2, so entries 0 to 158 lie left of the first knot.
    for (qint64 i = 0; i < qint64(0.2 * kN); ++i)
        EXPECT_DOUBLE_EQ((*table)[i], 0.3);
    // The last knot falls at 795.5, which truncates to 795, so this entry and the one after it
    // must both hold its value.
    EXPECT_DOUBLE_EQ((*table)[kN - 1], 0.9);
    EXPECT_DOUBLE_EQ((*table)[kN], 0.9);

    // Clamping moves the points to (0, 0) and (1, 1), so the table spans the full range.
    const auto outside = QXToneCurve::curveWithPoints({ { -0.5, -1 }, { 2, 3 } }, 0.5).tableWithNumberOfElements(kN);
    ASSERT_TRUE(outside);
    EXPECT_DOUBLE_EQ((*outside)[0], 0);
    EXPECT_DOUBLE_EQ((*outside)[kN], 1);
    for (double v : outside->elements())
        EXPECT_TRUE(v >= 0 && v <= 1);
}

TEST(ToneCurveTest, KnotsThatMeetAfterClampingStillGiveAFiniteMonotoneTable)
{
    // Two knots at x = 1 once clamped (and a NaN x that becomes 0): merged before fitting.
    const auto table = QXToneCurve::curveWithPoints({ { std::nan(""), 0 }, { 1, 0.8 }, { 1.5, 1 } }, 0.5)
                           .tableWithNumberOfElements(kN);
    ASSERT_TRUE(table);
    // Starts below the valid range, so the first entry passes the comparison.
    double previous = -1;
    for (double v : table->elements()) {
        ASSERT_TRUE(std::isfinite(v));
        EXPECT_GE(v, previous);
        previous = v;
    }
    EXPECT_FALSE(QXToneCurve::curveWithPoints({ { 0.5, 0.5 } }, 0.5).tableWithNumberOfElements(kN));
    EXPECT_FALSE(QXToneCurve::curveWithPoints({ { 1, 0 }, { 3, 1 } }, 0.5).tableWithNumberOfElements(kN))
        << "both at x = 1: fewer than two distinct knots";
}

TEST(ToneCurveTest, IdentityEqualityHashAndKeyedForm)
{
    auto curve = QXToneCurve::curveWithPoints(kIdentity, 0.9);
    EXPECT_TRUE(curve.isIdentical()) << "the power is not consulted";
    curve.setEdited(true);
    EXPECT_FALSE(curve.isIdentical());

    const auto a = QXToneCurve::curveWithPoints({ { 0, 0 }, { 0.4, 0.6 }, { 1, 1 } }, 0.3);
    const auto b = QXToneCurve::curveWithPoints({ { 0, 0 }, { 0.4, 0.6 }, { 1, 1 } }, 0.3);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    // The points are the same and only the power differs, so equality has to include the power.
    EXPECT_FALSE(a == QXToneCurve::curveWithPoints(a.controlPoints(), 0.31));
    EXPECT_EQ(QXToneCurve::curveWithPoints({ { -1, std::nan("") } }, -3).hash(), 0u) << "no undefined conversion";

    // The curve carries a power of 0.9 and the edited flag, so the round trip must keep more than
    // its points.
    const auto decoded = QXToneCurve::decode(curve.encode());
    EXPECT_TRUE(decoded == curve);
    EXPECT_TRUE(decoded.isEdited());
    EXPECT_TRUE(curve.encode().contains(QStringLiteral("controlPoints")));
}
