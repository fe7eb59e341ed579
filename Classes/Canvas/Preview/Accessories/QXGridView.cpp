/*
 * Strokes a grid of fixed step over the whole widget, letting mouse events through. Each paint
 * computes the lines afresh from the widget's rectangle, so a resize needs no extra state.
 */
#include "Classes/Canvas/Preview/Accessories/QXGridView.h"

#include <QPainter>

QXGridView::QXGridView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

QList<QLineF> QXGridView::horizontalLines(const QRectF& bounds, double step)
{
    QList<QLineF> lines;
    double y = bounds.center().y();
    // Walks up from the centre until at or above the top, which keeps one line on the centre. With
    // a height of 100 and a step of 40, y goes 50, 10, -30, and the lines fall at -30, 10, 50 and
    // 90. The step must be positive, or the walk would not end.
    while (y > bounds.top())
        y -= step;
    for (; y < bounds.bottom(); y += step)
        lines.append(QLineF(bounds.left(), y, bounds.right(), y));
    return lines;
}

QList<QLineF> QXGridView::verticalLines(const QRectF& bounds, double step)
{
    QList<QLineF> lines;
    double x = bounds.center().x();
    while (x > bounds.left())
        x -= step;
    for (; x < bounds.right(); x += step)
        lines.append(QLineF(x, bounds.top(), x, bounds.bottom()));
    return lines;
}

void QXGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    // A light line with a darker one beside it stays visible on both dark and bright pictures.
    auto stroke = [&painter](const QLineF& line, const QPointF& outerOffset) {
        painter.save();
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.42f), 1));
        painter.drawLine(line);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.25f), 1));
        painter.drawLine(line.translated(outerOffset));
        painter.restore();
    };
    // The design's (0, -1) offset for horizontal lines is one point further down the screen.
    for (const QLineF& line : horizontalLines(bounds))
        stroke(line, QPointF(0, 1));
    for (const QLineF& line : verticalLines(bounds))
        stroke(line, QPointF(1, 0));
}
