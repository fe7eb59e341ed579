/*
 * Converts points and rectangles between widgets, and builds the transforms that take image pixels
 * to canvas pixels, uncropped canvas to cropped canvas, and image corners to placed corners. All
 * of it works with y up; only convertPoint passes through Qt's y-down widget coordinates.
 */
#include "Classes/Canvas/Tools/QXOverlayGeometry.h"

#include "Frameworks/QXClasses/QXTCropDescription.h"
#include "QXCore/Helpers/AffineTransformAddition.h"

#include <QWidget>

#include <cmath>

namespace qxoverlay {

namespace {
constexpr double kPi = 3.141592653589793;
}

QPointF convertPoint(const QPointF& point, const QWidget* from, const QWidget* to)
{
    if (!from || !to || from == to)
        return point;
    // Height minus y flips to y-down for Qt, and the return line flips back with the target's
    // height; each flip must use its own widget's height.
    const QPointF global = from->mapToGlobal(QPointF(point.x(), from->height() - point.y()));
    const QPointF local = to->mapFromGlobal(global);
    return { local.x(), to->height() - local.y() };
}

QRectF convertRect(const QRectF& rect, const QWidget* from, const QWidget* to)
{
    const QPointF a = convertPoint(rect.topLeft(), from, to);
    const QPointF b = convertPoint(rect.bottomRight(), from, to);
    return QRectF(a, b).normalized();
}

QPointF imagePointToCanvas(const QPointF& point, const QSizeF& imageSize, const QSizeF& canvasSize,
                           const std::optional<QTransform>& affine)
{
    // Tested before the affine is considered, so an empty size gives the zero point even where
    // imageToCanvasTransform would return the affine.
    if (imageSize.isEmpty() || canvasSize.isEmpty())
        return {};
    return imageToCanvasTransform(imageSize, canvasSize, affine).map(point);
}

QTransform imageToCanvasTransform(const QSizeF& imageSize, const QSizeF& canvasSize,
                                  const std::optional<QTransform>& affine)
{
    if (affine)
        return *affine;
    if (imageSize.isEmpty() || canvasSize.isEmpty())
        return {};
    return QTransform::fromScale(canvasSize.width() / imageSize.width(), canvasSize.height() / imageSize.height());
}

QTransform appropriateAffineTransform(const QXTCropDescription& crop)
{
    if (crop.isIdentity())
        return {};
    const QRectF r = crop.cropRect();
    // Counter-clockwise with y up is the render's turn (clockwise with y down).
    return QTransform::fromTranslate(-r.center().x(), -r.center().y()) * QTransform().rotateRadians(crop.rotation())
        * QTransform::fromTranslate(r.width() / 2, r.height() / 2);
}

std::optional<QTransform> transformForCorners(const QSizeF& imageSize, const QList<QPointF>& corners)
{
    if (corners.size() < 3 || imageSize.isEmpty())
        return std::nullopt;
    // The order must match that of `corners`: top-left, bottom-left, bottom-right.
    const QList<QPointF> source { { 0, imageSize.height() }, { 0, 0 }, { imageSize.width(), 0 } };
    return qxaffine::affineTransformForTransformPoints(source, corners);
}

QSizeF transformedSize(const QList<QPointF>& corners)
{
    if (corners.size() < 3)
        return {};
    auto distance = [](const QPointF& a, const QPointF& b) {
        const float dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
        return double(std::sqrt(dx * dx + dy * dy));
    };
    // Side lengths, not a bounding box, so a turn leaves them alone: corners (-18, 24), (0, 0),
    // (32, 24) give 40 by 30.
    return { distance(corners[1], corners[2]), distance(corners[1], corners[0]) };
}

double degreesFromRadians(double radians)
{
    return radians * 180 / kPi;
}

double radiansFromDegrees(double degrees)
{
    return degrees * kPi / 180;
}

} // namespace qxoverlay
