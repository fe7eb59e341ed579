/*
 * Checks three helpers around QTransform. One solves for the affine transform that carries three
 * points onto three others, and one pair stores a transform in a dictionary with single precision
 * and reads it back. The last splits a transform into scale and angle, and refuses when shear
 * makes that impossible.
 */
#include <gtest/gtest.h>

#include "QXCore/Helpers/AffineTransformAddition.h"

#include <cmath>
#include <numbers>

using namespace qxaffine;

namespace {
constexpr double pi = std::numbers::pi;
}

TEST(AffineTransformAddition, ThreePointSolveMapsEachSourceOntoItsTarget)
{
    // The row-vector convention: (1, 0) → (m11 + tX, m12 + tY).
    const QTransform expected(2, 0.5, -0.25, 3, 7, -4);
    const QList<QPointF> from { { 0, 0 }, { 10, 0 }, { 0, 10 }, { 99, 99 } };
    QList<QPointF> to;
    // Targets come from the known transform: (0, 0) goes to (7, -4), (10, 0) to (2*10 + 7, 0.5*10
    // - 4) = (27, 1), and (0, 10) to (-2.5 + 7, 30 - 4) = (4.5, 26). Solving has to recover the
    // six coefficients.
    for (const QPointF& p : from)
        to << expected.map(p);
    to[3] = QPointF(-1e6, 1e6); // only the first three pairs count

    const auto solved = affineTransformForTransformPoints(from, to);
    // The result is optional, so it has to be checked before it is dereferenced below.
    ASSERT_TRUE(solved.has_value());
    EXPECT_NEAR(solved->m11(), 2, 1e-12);
    EXPECT_NEAR(solved->m12(), 0.5, 1e-12);
    EXPECT_NEAR(solved->m21(), -0.25, 1e-12);
    EXPECT_NEAR(solved->m22(), 3, 1e-12);
    EXPECT_NEAR(solved->dx(), 7, 1e-12);
    EXPECT_NEAR(solved->dy(), -4, 1e-12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(solved->map(from[i]).x(), to[i].x(), 1e-9);
        EXPECT_NEAR(solved->map(from[i]).y(), to[i].y(), 1e-9);
    }

    // Collinear sources or too few points: no transform, rather than infinities.
    EXPECT_FALSE(affineTransformForTransformPoints({ { 0, 0 }, { 1, 1 }, { 2, 2 } }, from));
    EXPECT_FALSE(affineTransformForTransformPoints({ { 0, 0 }, { 1, 1 } }, { { 0, 0 }, { 1, 1 } }));
}

TEST(AffineTransformAddition, DictionaryRoundTripIsSinglePrecision)
{
    const QTransform t(0.1, 1.0 / 3.0, -2.7, 1e-8, 1234.56789, -0.3);
    const QVariantMap dict = dictionary(t);
    ASSERT_EQ(dict.size(), 6);
    for (const char* key : { "m11", "m12", "m21", "m22", "tX", "tY" }) {
        ASSERT_TRUE(dict.contains(key)) << key;
        const double value = dict.value(key).toDouble();
        // A value that survives the trip through float unchanged was already rounded to single
        // precision.
        EXPECT_EQ(value, double(float(value))) << key;
    }
    EXPECT_EQ(dict.value("m12").toDouble(), double(float(1.0 / 3.0)));
    EXPECT_EQ(dict.value("tX").toDouble(), double(float(1234.56789)));

    const QTransform back = affineTransformFromDictionary(dict);
    EXPECT_EQ(back.m11(), double(float(0.1)));
    EXPECT_EQ(back.m21(), double(float(-2.7)));
    EXPECT_EQ(back.dy(), double(float(-0.3)));
    // Precision is lost only once: every float converts to double exactly, so a second trip
    // changes nothing.
    EXPECT_EQ(dictionary(back), dict);

    QVariantMap missing = dict;
    missing.remove("tY");
    EXPECT_EQ(affineTransformFromDictionary(missing).dy(), 0);
    // Missing keys read as 0, the diagonal included, so an empty dictionary gives the all-zero
    // transform and not the identity.
    EXPECT_EQ(affineTransformFromDictionary({}), QTransform(0, 0, 0, 0, 0, 0));
}

TEST(AffineTransformAddition, ObtainScaleSplitsScaleAndRotationOnly)
{
    struct Case {
        const char* name;
        QTransform transform;
        bool ok;
        QSizeF scale;
        double angle;
    };
    const double c = std::cos(pi / 6), s = std::sin(pi / 6);
    // In the first case the row (2c, 2s) has length 2 and angle pi/6, and the second row is
    // perpendicular to it with the same length. A mirror shows as a negative width with angle 0.
    // In the shear case the rows (1, 0) and (0.5, 1) have the dot product 0.5, so they are not
    // perpendicular and no split exists.
    const Case cases[] = {
        { "scale 2, pi/6", QTransform(2 * c, 2 * s, -2 * s, 2 * c, 5, 5), true, QSizeF(2, 2), pi / 6 },
        // Exact half turn: the two axis angles come out as pi and -pi.
        { "half turn", QTransform(-1, 0, 0, -1, 0, 0), true, QSizeF(1, 1), pi },
        { "half turn from Qt", QTransform().rotateRadians(pi), true, QSizeF(1, 1), pi },
        { "mirror", QTransform(-1, 0, 0, 1, 0, 0), true, QSizeF(-1, 1), 0 },
        { "shear", QTransform(1, 0, 0.5, 1, 0, 0), false, QSizeF(), 0 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // No case expects -77, so finding it again after a refusal proves the outputs were left
        // alone.
        QSizeF scale(-77, -77);
        double angle = -77;
        EXPECT_EQ(obtainScale(k.transform, &scale, &angle), k.ok);
        if (k.ok) {
            EXPECT_NEAR(scale.width(), k.scale.width(), 1e-12);
            EXPECT_NEAR(scale.height(), k.scale.height(), 1e-12);
            EXPECT_NEAR(angle, k.angle, 1e-12);
        } else {
            EXPECT_EQ(scale, QSizeF(-77, -77)); // nothing written
            EXPECT_EQ(angle, -77);
        }
        // Both outputs may be null, for callers that only want to know whether the split exists.
        EXPECT_EQ(obtainScale(k.transform, nullptr, nullptr), k.ok);
    }
}
