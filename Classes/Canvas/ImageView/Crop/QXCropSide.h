#pragma once

#include <QPointF>
#include <QRectF>
#include <QtGlobal>

// Where a pointer lies against the crop frame, as a set of bits the crop overlay and the
// cursors share. Coordinates are y-up: "top" is the frame's max-y edge.
namespace QXCropSide {

constexpr quint64 kResize = 0; // in the 40-point band along the frame
constexpr quint64 kRotation = 2; // more than 20 points outside
constexpr quint64 kTop = 4;
constexpr quint64 kRight = 8;
constexpr quint64 kBottom = 16;
constexpr quint64 kLeft = 32;
constexpr quint64 kMove = 64; // more than 20 points inside
constexpr quint64 kEdges = kTop | kRight | kBottom | kLeft;

constexpr double kBand = 20;
constexpr double kEdgeReach = 150;

quint64 sideForPoint(const QPointF& point, const QRectF& rect);
// The side as the screen shows it for an image at EXIF orientation `orientation` (1–8).
quint64 sideForOrientation(quint64 side, quint64 orientation);

} // namespace QXCropSide
