#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVariantMap>

#include <optional>

// What the editor adds to affine transforms: the transform through three
// point pairs, the six-number dictionary form kept in layer states, and the
// split into scale and rotation.
//
// QTransform multiplies row vectors, so its coefficients are exactly the
// dictionary's: x' = m11·x + m21·y + tX, y' = m12·x + m22·y + tY, with
// m11() … m22() as named and dx(), dy() as tX, tY.
namespace qxaffine {

inline const QString kQXAffineM11Key = QStringLiteral("m11");
inline const QString kQXAffineM12Key = QStringLiteral("m12");
inline const QString kQXAffineM21Key = QStringLiteral("m21");
inline const QString kQXAffineM22Key = QStringLiteral("m22");
inline const QString kQXAffineTXKey = QStringLiteral("tX");
inline const QString kQXAffineTYKey = QStringLiteral("tY");

// The transform that maps points[i] onto toPoints[i] for the first three
// pairs. Nothing when either list has fewer than three points or the three
// source points are collinear (no transform exists).
std::optional<QTransform> affineTransformForTransformPoints(const QList<QPointF>& points,
                                                            const QList<QPointF>& toPoints);

// Reads the six coefficients as single-precision numbers; a missing or
// non-numeric key reads as 0.
QTransform affineTransformFromDictionary(const QVariantMap& dictionary);

// The six coefficients, each narrowed to single precision (stored as a
// double holding that float, so the property list keeps it exactly).
QVariantMap dictionary(const QTransform& transform);

// True when the transform is a (possibly mirroring) scale plus a rotation;
// then writes the per-axis scale and the angle where asked. On false
// nothing is written.
bool obtainScale(const QTransform& transform, QSizeF* scale, double* rotation);

} // namespace qxaffine
