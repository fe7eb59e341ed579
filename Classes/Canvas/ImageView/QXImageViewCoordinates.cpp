// Coordinate systems and hit areas of the image view: view points (y-up, the view layer),
// rotating-layer points, cropped-image pixels, uncropped-image pixels and fractions of the
// uncropped image.
#include "Classes/Canvas/ImageView/QXImageView.h"

#include <QPixmap>
#include <QSinglePointEvent>

#include <cmath>

// Widget points get their y flipped against the view layer's height, then pass through the cropped
// image layer into cropped-image pixels; a turn about the crop centre gives uncropped pixels or,
// divided by the image size, fractions. The reverse functions undo these steps in the opposite
// order. The crop is fetched again at each conversion that needs it, so results follow its current
// state. The hit areas start from the overlayer frame, widened by the brush radius in draw mode,
// while the preview region and the lens image come back empty for a point off the visible image.
QPointF QXImageView::viewPointFromWidget(const QPointF& widgetPoint) const
{
    return { widgetPoint.x(), m_viewLayer->bounds().height() - widgetPoint.y() };
}

QPointF QXImageView::widgetPointFromView(const QPointF& viewPoint) const
{
    return { viewPoint.x(), m_viewLayer->bounds().height() - viewPoint.y() };
}

QPointF QXImageView::transformPointToCroppedImageCoordinateSystem(const QPointF& p) const
{
    const QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    return cropped.convertPointToOriginal(cropped.convertPointFromLayer(p, m_viewLayer.get()));
}

QPointF QXImageView::transformPointFromCroppedImageCoordinateSystem(const QPointF& q) const
{
    const QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    return cropped.convertPointToLayer(cropped.convertPointFromOriginal(q), m_viewLayer.get());
}

QPointF QXImageView::transformPointToImageCoordinateSystem(const QPointF& p) const
{
    const QPointF q = transformPointToCroppedImageCoordinateSystem(p);
    const auto crop = cropDescription();
    if (!crop || crop->isIdentity())
        return q;
    const QRectF r = crop->cropRect();
    const double t = crop->rotation();
    // The offset from the crop centre is turned by the crop's rotation and added to that centre in
    // the uncropped image. With a crop rectangle of (100, 50, 200, 100) and a quarter turn, the
    // cropped point (200, 50) gives a = 100, b = 0 and lands at (200, 200).
    const double a = q.x() - r.width() / 2, b = q.y() - r.height() / 2;
    return { r.x() + r.width() / 2 + a * std::cos(t) - b * std::sin(t),
             r.y() + r.height() / 2 + a * std::sin(t) + b * std::cos(t) };
}

QPointF QXImageView::transformPointFromImageCoordinateSystem(const QPointF& point) const
{
    QPointF q = point;
    const auto crop = cropDescription();
    if (crop && !crop->isIdentity()) {
        const QRectF r = crop->cropRect();
        const double t = crop->rotation();
        const double hx = point.x() - r.x() - r.width() / 2, hy = point.y() - r.y() - r.height() / 2;
        // The same turn with the sine's sign reversed, so it must change together with
        // transformPointToImageCoordinateSystem. (200, 200) from the example there gives hx = 0,
        // hy = 100 and returns to (200, 50).
        q = QPointF(r.width() / 2 + hx * std::cos(t) + hy * std::sin(t),
                    r.height() / 2 - hx * std::sin(t) + hy * std::cos(t));
    }
    return transformPointFromCroppedImageCoordinateSystem(q);
}

QPointF QXImageView::relativePointForViewPoint(const QPointF& viewPoint) const
{
    const QXCroppedImageLayer& cropped = *m_croppedImageLayer;
    const auto crop = cropDescription();
    // Without a crop the cropped image is the whole image, upright.
    const QRectF r = crop && !crop->cropRect().isEmpty() ? crop->cropRect() : cropped.oBounds();
    const double t = crop ? crop->rotation() : 0;
    const QSizeF size = crop && !crop->imageSize().isEmpty() ? crop->imageSize() : cropped.oBounds().size();
    if (size.isEmpty())
        return {};
    // Adding the crop's corner places the cropped point as if the crop were upright; the rotation
    // about the crop centre follows below. Nothing is clamped, so points outside the image give
    // fractions below 0 or above 1.
    const QPointF v = cropped.convertPointToOriginal(cropped.convertPointFromLayer(viewPoint, m_viewLayer.get()))
        + r.topLeft();
    const QPointF c = r.center(), d = v - c;
    return { (c.x() + d.x() * std::cos(t) - d.y() * std::sin(t)) / size.width(),
             (c.y() + d.x() * std::sin(t) + d.y() * std::cos(t)) / size.height() };
}

// A null event gives (0, 0), the same value relativePointForViewPoint returns when the image size
// is empty.
QPointF QXImageView::relativePointForEvent(const QSinglePointEvent* event) const
{
    return event ? relativePointForViewPoint(viewPointFromWidget(event->position())) : QPointF();
}

// The delegate's choice of the plain image area comes before the mode, so it also overrides crop
// mode. Only draw mode reaches the brush arithmetic.
QRectF QXImageView::currentActionRect()
{
    const QRectF o = m_croppedImageLayer->overlayerFrame();
    if (m_delegate && m_delegate->isImageViewActionRectEqualToImage(*this))
        return o;
    if (m_mode == QXImageViewModeCrop)
        return m_rotatingLayer->bounds();
    if (m_mode != QXImageViewModeDraw)
        return o;
    const double r = m_delegate ? m_delegate->brushRadiusForDrawingInImageView(*this) : 0;
    const QRectF b = m_rotatingLayer->bounds();
    const QRectF f = m_croppedImageLayer->frame();
    // The left edge now sits at o.left() - r, and the width formulas below count from there. With
    // o from 10 to 90, r = 20 and b ending at 100, the width becomes 80 + 20 + 10 = 110 and the
    // right edge lands on 100.
    QRectF e = o.adjusted(-r, -r, r, r);
    // (The rule for a view turned by 270 degrees never applies: views are not turned here.)
    if (e.right() > b.right())
        e.setWidth(o.width() + r + b.right() - o.right());
    // When the image frame ends exactly one margin short of the bounds, the area reaches o's right
    // edge plus that margin, whatever the brush radius.
    if (b.right() - f.right() == QXCroppedImageLayer::kMargin)
        e.setWidth(o.width() + r + QXCroppedImageLayer::kMargin);
    if (e.bottom() > b.bottom())
        e.setHeight(o.height() + r + b.bottom() - o.bottom());
    if (b.bottom() - f.bottom() == QXCroppedImageLayer::kMargin)
        e.setHeight(o.height() + r + QXCroppedImageLayer::kMargin);
    // The top is cut last because setTop keeps the bottom edge in place, whereas the height
    // formulas above assume a top still at o.top() - r.
    if (b.top() > e.top())
        e.setTop(b.top());
    return e;
}

QRectF QXImageView::frameForImageVisiblePart() const
{
    return m_rotatingLayer->convertRectToLayer(m_croppedImageLayer->overlayerFrame(), m_viewLayer.get());
}

QRectF QXImageView::frameForOverlayerWithCursorSizeCorrection()
{
    if (m_mode == QXImageViewModeCrop)
        return m_viewLayer->bounds();
    QRectF frame = frameForImageVisiblePart();
    if (m_mode == QXImageViewModeDraw) {
        const double r = m_delegate ? m_delegate->brushRadiusForDrawingInImageView(*this) : 0;
        frame.adjust(-r, -r, r, r);
    }
    return frame;
}

QRectF QXImageView::roiForViewPoint(const QPointF& p, const QSize& size) const
{
    if (!frameForImageVisiblePart().contains(p))
        return {};
    // The region is centred on the pixel under the point: for c.x = 10.7 and a width of 5,
    // floor(10.7 - 2) = 8 covers pixels 8 to 12. It is not clipped, so near an edge it can reach
    // past the image.
    const QPointF c = transformPointToCroppedImageCoordinateSystem(p);
    return { std::floor(c.x() - (size.width() - 1) / 2.0), std::floor(c.y() - (size.height() - 1) / 2.0),
             double(size.width()), double(size.height()) };
}

QRectF QXImageView::getRoiForPreviewCenteredAtMouseLocation(const QPointF& screenPoint, const QSize& size) const
{
    const QPointF widget = viewport()->mapFromGlobal(screenPoint);
    return roiForViewPoint(viewPointFromWidget(widget), size);
}

QImage QXImageView::lensImageForPoint(const QPointF& p, const QSize& size)
{
    if (!frameForImageVisiblePart().contains(p) || size.isEmpty())
        return {};
    // The requested size is in device pixels while the grab works in logical ones: 100 pixels at a
    // ratio of 2 become 50.
    const double k = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const QSizeF t(size.width() / k, size.height() / k);
    const QRectF inView(p.x() - std::trunc(t.width() / 2), p.y() - std::trunc(t.height() / 2), t.width(), t.height());
    // In y-up coordinates the rectangle's bottom() is its largest y, which is the upper edge on
    // screen, so that corner becomes the widget's top left.
    const QPointF topLeft = widgetPointFromView(QPointF(inView.left(), inView.bottom()));
    const QRect inWidget = QRectF(topLeft, t).toAlignedRect();
    QImage grabbed = viewport()->grab(inWidget).toImage();
    // Rounding out to whole widget pixels can make the grab larger than asked, and callers get
    // exactly the requested size.
    if (grabbed.size() != size)
        grabbed = grabbed.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return grabbed;
}
