#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>

class QWidget;
class QXTCropDescription;

// Geometry of the tool overlays laid over the canvas. Overlay and image-view points are y-up
// with the origin at the widget's bottom left, as every canvas layer; widgets are flipped here.
namespace qxoverlay {

// A point of one widget's y-up space in another's; unchanged when either is missing.
QPointF convertPoint(const QPointF& point, const QWidget* from, const QWidget* to);
QRectF convertRect(const QRectF& rect, const QWidget* from, const QWidget* to);

// A transformed layer's image point (pixels, y-up) in canvas pixels: through the layer's affine
// transform, or without one a stretch of the image onto the canvas. The zero point when either
// size is zero.
QPointF imagePointToCanvas(const QPointF& point, const QSizeF& imageSize, const QSizeF& canvasSize,
                           const std::optional<QTransform>& affine);
// The same as a transform (identity when either size is zero and there is no affine transform).
QTransform imageToCanvasTransform(const QSizeF& imageSize, const QSizeF& canvasSize,
                                  const std::optional<QTransform>& affine);
// Uncropped-canvas pixels to cropped-canvas pixels (both y-up): the crop rectangle's centre to
// the cropped canvas's, turned by the crop's rotation as the render turns it.
QTransform appropriateAffineTransform(const QXTCropDescription& crop);
// The transform that maps the image corners (0, H), (0, 0), (W, 0) onto `corners` (top-left,
// bottom-left, bottom-right); nothing for a degenerate image or fewer than three corners.
std::optional<QTransform> transformForCorners(const QSizeF& imageSize, const QList<QPointF>& corners);
// Width bottom-left → bottom-right, height bottom-left → top-left, in single precision.
QSizeF transformedSize(const QList<QPointF>& corners);
double degreesFromRadians(double radians);
double radiansFromDegrees(double degrees);

} // namespace qxoverlay
