#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QtGlobal>

// Where a pointer lies against the crop frame, as a set of bits the crop overlay and the
// cursors share. Coordinates are y-up: "top" is the frame's max-y edge.
namespace QXCropSide {

constexpr quint64 kResize = 0; // in the band along the frame, with the edge bits that say where
constexpr quint64 kRotation = 2; // more than 20 points outside
constexpr quint64 kTop = 4;
constexpr quint64 kRight = 8;
constexpr quint64 kBottom = 16;
constexpr quint64 kLeft = 32;
constexpr quint64 kMove = 64; // more than 20 points inside
constexpr quint64 kEdges = kTop | kRight | kBottom | kLeft;

constexpr double kBand = 20;
constexpr double kEdgeReach = 150;

// A frame under 40 points a side has no inside; edge bits only within 150 points of it.
quint64 sideForPoint(const QPointF& point, const QRectF& rect);
// The side as the screen shows it for an image at EXIF orientation `orientation` (1–8); the
// rotation and inside bits stay.
quint64 sideForOrientation(quint64 side, quint64 orientation);
// Clears each listed bit present in `side` and sets the replacement of the same index.
quint64 sideByReplacingBits(const QList<quint64>& bits, const QList<quint64>& withBits, quint64 side);

} // namespace QXCropSide

// `relative` (fractions) scaled into `bounds`; widths and heights taken as absolute values.
QRectF MultiplyRect(const QRectF& bounds, const QRectF& relative);
