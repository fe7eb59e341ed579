/*
 * Paints four overlapping black fades, one from each edge, and lets the mouse through to whatever
 * lies beneath. Their darkness adds up where they overlap, so corners come out darkest.
 */
#pragma once

#include <QPainter>
#include <QWidget>

// A soft darkening along all four edges (a vignette over a picture).
class QXBackgroundGradientView : public QWidget {
public:
    explicit QXBackgroundGradientView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF r(rect());
        // Each fade runs a fifth of the size past the centre: at width 100 the left one ends at 70
        // and the right one at 30.
        const double d = 0.2 * r.width(), e = 0.2 * r.height();
        const QPointF c = r.center();
        auto edge = [&](QPointF from, QPointF to) {
            QLinearGradient g(from, to);
            g.setColorAt(0, QColor(0, 0, 0, 64));
            g.setColorAt(1, QColor(0, 0, 0, 0));
            painter.fillRect(r, g);
        };
        edge(QPointF(r.left(), c.y()), QPointF(c.x() + d, c.y()));
        edge(QPointF(r.right(), c.y()), QPointF(c.x() - d, c.y()));
        edge(QPointF(c.x(), r.bottom()), QPointF(c.x(), c.y() - e));
        edge(QPointF(c.x(), r.top()), QPointF(c.x(), c.y() + e));
    }
};
