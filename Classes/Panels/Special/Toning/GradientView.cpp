/*
 * Paints a small gradient swatch whose setters ask for a repaint only when the colour really
 * changes.
 */
#include "Classes/Panels/Special/Toning/GradientView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

void GradientView::setTopColor(const QColor& color)
{
    if (color == m_topColor)
        return;
    m_topColor = color;
    update();
}

void GradientView::setBottomColor(const QColor& color)
{
    if (color == m_bottomColor)
        return;
    m_bottomColor = color;
    update();
}

void GradientView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is what remains visible of this fill: with a width of 1, a 40 x 20 widget gets a
    // 38 x 18 gradient, and the corners cut off by the rounding keep the border colour.
    painter.fillRect(rect(), borderColor);
    const QRectF inner = QRectF(rect()).adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0, m_topColor.isValid() ? m_topColor : QColor(Qt::gray));
    gradient.setColorAt(1, m_bottomColor.isValid() ? m_bottomColor : QColor(Qt::gray));
    QPainterPath path;
    path.addRoundedRect(inner, cornerRadius, cornerRadius);
    painter.fillPath(path, gradient);
}
