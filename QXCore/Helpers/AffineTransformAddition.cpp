/*
 * Builds a transform from three point pairs, converts transforms to and from a dictionary of six
 * numbers, and splits one into scale and rotation. The functions share no state beyond the
 * dictionary's key names. Coefficients are narrowed to single precision both when written and when
 * read, so a second round trip loses nothing more.
 */
#include "QXCore/Helpers/AffineTransformAddition.h"

#include <cmath>
#include <numbers>

namespace qxaffine {

std::optional<QTransform> affineTransformForTransformPoints(const QList<QPointF>& points,
                                                            const QList<QPointF>& toPoints)
{
    if (points.size() < 3 || toPoints.size() < 3)
        return std::nullopt;
    const QPointF p0 = points[0], p1 = points[1], p2 = points[2];
    const QPointF q0 = toPoints[0], q1 = toPoints[1], q2 = toPoints[2];

    const double d = (p0.x() - p1.x()) * (p0.y() - p2.y()) - (p0.y() - p1.y()) * (p0.x() - p2.x());
    if (d == 0 || !std::isfinite(d))
        return std::nullopt;

    // Subtracting points cancels the translation and leaves two linear equations per output axis,
    // solved by Cramer's rule. With (0,0), (1,0), (0,1) going to (5,5), (7,5), (5,8), d is 1, m11
    // is 2, m22 is 3 and the translation is (5,5).
    const double m11 = ((p0.y() - p2.y()) * (q0.x() - q1.x()) - (p0.y() - p1.y()) * (q0.x() - q2.x())) / d;
    const double m12 = ((p0.y() - p2.y()) * (q0.y() - q1.y()) - (p0.y() - p1.y()) * (q0.y() - q2.y())) / d;
    const double m21 = ((p0.x() - p1.x()) * (q0.x() - q2.x()) - (p0.x() - p2.x()) * (q0.x() - q1.x())) / d;
    const double m22 = ((p0.x() - p1.x()) * (q0.y() - q2.y()) - (p0.x() - p2.x()) * (q0.y() - q1.y())) / d;
    const double tX = q0.x() - p0.x() * m11 - p0.y() * m21;
    const double tY = q0.y() - p0.x() * m12 - p0.y() * m22;
    return QTransform(m11, m12, m21, m22, tX, tY);
}

QTransform affineTransformFromDictionary(const QVariantMap& dictionary)
{
    const auto read = [&](const QString& key) -> double {
        return double(dictionary.value(key).toFloat());
    };
    return QTransform(read(kQXAffineM11Key), read(kQXAffineM12Key), read(kQXAffineM21Key),
                      read(kQXAffineM22Key), read(kQXAffineTXKey), read(kQXAffineTYKey));
}

QVariantMap dictionary(const QTransform& transform)
{
    const auto single = [](double value) { return QVariant(double(float(value))); };
    return {
        { kQXAffineM11Key, single(transform.m11()) }, { kQXAffineM12Key, single(transform.m12()) },
        { kQXAffineM21Key, single(transform.m21()) }, { kQXAffineM22Key, single(transform.m22()) },
        { kQXAffineTXKey, single(transform.dx()) },   { kQXAffineTYKey, single(transform.dy()) },
    };
}

bool obtainScale(const QTransform& transform, QSizeF* scale, double* rotation)
{
    const double m11 = transform.m11(), m12 = transform.m12();
    const double m21 = transform.m21(), m22 = transform.m22();
    double sx = std::sqrt(m11 * m11 + m12 * m12);
    const double sy = std::sqrt(m21 * m21 + m22 * m22);
    // A mirror is put on x, since sy is a root and cannot be negative: scales 2 and -3 come back
    // as -2 and 3 with a half turn.
    if (m11 * m22 < 0 || m12 * m21 > 0)
        sx = -sx;
    const double theta1 = std::atan2(m12 / sx, m11 / sx);
    const double theta2 = std::atan2(-m21 / sy, m22 / sy);

    // Angles of 3.1415 and -3.1415 are nearly the same direction but average to 0, so such a pair
    // is answered with pi. An axis of length zero gives NaN, which fails both comparisons and ends
    // in false.
    double angle = 0;
    if (std::abs(theta1 - theta2) < 0.001)
        angle = (theta1 + theta2) / 2;
    else if (std::abs(std::abs(theta1 - theta2) - 2 * std::numbers::pi) < 0.001)
        angle = std::numbers::pi;
    else
        return false; // a shear (or a degenerate axis): not a scale plus a rotation
    if (scale)
        *scale = QSizeF(sx, sy);
    if (rotation)
        *rotation = angle;
    return true;
}

} // namespace qxaffine
