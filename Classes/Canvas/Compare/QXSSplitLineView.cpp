/*
 * Paints the split stripe and hands left presses, drags and double clicks to a delegate it does
 * not own; without one they are dropped, and the view never moves itself.
 */
#include "Classes/Canvas/Compare/QXSSplitLineView.h"

#include <QPainter>

#include <cmath>

QXSSplitLineView::QXSSplitLineView(QWidget* parent)
    : QXSMouseEventTrackingView(parent)
{
    setCursor(Qt::SplitHCursor);
}

void QXSSplitLineView::setLineWidth(double width)
{
    m_lineWidth = width;
    update();
}

QRectF QXSSplitLineView::stripeRect() const
{
    if (m_lineWidth <= 0)
        return rect();
    // Floored so the stripe starts on a whole point: a 4 wide stripe begins at 2 in an 8 wide
    // view, and at 1 rather than 1.5 in a 7 wide one.
    return { std::floor((width() - m_lineWidth) / 2), 0, m_lineWidth, double(height()) };
}

void QXSSplitLineView::leftMouseDown(QMouseEvent* event)
{
    if (m_delegate)
        m_delegate->mouseDown(event, 1, this);
}

void QXSSplitLineView::leftMouseDragged(QMouseEvent* event)
{
    if (m_delegate)
        m_delegate->mouseDragged(event, this);
}

void QXSSplitLineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here, so the delegate gets count 1 first and
    // then 2.
    if (event->button() == Qt::LeftButton && m_delegate)
        m_delegate->mouseDown(event, 2, this);
}

void QXSSplitLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF stripe = stripeRect();
    painter.fillRect(stripe, Qt::black);
    painter.fillRect(stripe.adjusted(1, 0, -1, 0), kLineColor);
}
