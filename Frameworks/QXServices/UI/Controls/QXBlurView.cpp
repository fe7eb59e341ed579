/*
 * Paints a rounded panel in up to three layers: backdrop, colour, then border. Each setter that
 * affects the look returns early when nothing changed, which avoids needless repaints. roundedPath
 * turns the corner bits into an outline, and paintEvent calls it with its own fixed radii for the
 * fills and the border.
 */
#include "Frameworks/QXServices/UI/Controls/QXBlurView.h"

#include "Platform/UI/QXWorkspace.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Walks the outline clockwise from the top left. A corner whose bit is clear gets radius 0, which
// collapses its curve to a point and leaves it square. With corners 3 and radius 10 on a 100x100
// rectangle, the top edge runs from 10 to 90 and both bottom corners stay sharp.
QPainterPath roundedPath(const QRectF& r, double radius, quint32 corners)
{
    QPainterPath path;
    auto rad = [&](quint32 bit) { return (corners & bit) ? radius : 0.0; };
    const double tl = rad(QXBlurView::TopLeft), tr = rad(QXBlurView::TopRight);
    const double bl = rad(QXBlurView::BottomLeft), br = rad(QXBlurView::BottomRight);
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // The control point is the corner itself, so the curve meets both edges without a kink.
    path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    path.lineTo(r.left(), r.top() + tl);
    path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
    path.closeSubpath();
    return path;
}
} // namespace

QXBlurView::QXBlurView(QWidget* parent)
    : QWidget(parent)
{
    // The area outside the rounded corners is left unpainted, so what lies behind shows there.
    setAttribute(Qt::WA_NoSystemBackground);
}

void QXBlurView::setBlurEnabled(bool on)
{
    if (on == m_blur)
        return;
    m_blur = on;
    update();
}

void QXBlurView::setBackgroundColor(const QColor& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void QXBlurView::setBorderColor(const QColor& color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    update();
}

void QXBlurView::setBorderWidth(double width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    update();
}

void QXBlurView::setRoundedCorners(quint32 corners)
{
    if (corners == m_corners)
        return;
    m_corners = corners;
    update();
}

bool QXBlurView::drawsTranslucentFill() const
{
    return m_blur && QXWorkspace::reduceTransparency();
}

void QXBlurView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_blur) {
        // The stand-in for the blurred backdrop: the translucent fill (grey 0.3 at 0.95), opaque when asked.
        QColor backdrop = QColor::fromRgbF(0.3f, 0.3f, 0.3f, drawsTranslucentFill() ? 0.95f : 1.0f);
        painter.fillPath(roundedPath(bounds, 10, m_corners), backdrop);
    }
    // Drawn over the backdrop, so a translucent colour tints it. A default-constructed colour is
    // invalid and adds no layer.
    if (m_backgroundColor.isValid())
        painter.fillPath(roundedPath(bounds, 10, m_corners), m_backgroundColor);
    // Qt draws a pen of width 0 as a one-pixel line, so zero has to be excluded here to mean no
    // border.
    if (m_borderColor.isValid() && m_borderWidth > 0) {
        painter.setPen(QPen(m_borderColor, m_borderWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(roundedPath(bounds, 15, m_corners));
    }
}
