/*
 * Draws a thin progress bar from a minimum, a maximum and a current value. The setters store their
 * value and request a repaint, and the filled width is worked out anew when painting, so they can
 * be called in any order.
 */
#include "Classes/Batch/UI/Progress/QXZevraneBatchProgressIndicator.h"

#include "Frameworks/QXServices/QXColorAdditions.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QXZevraneBatchProgressIndicator::QXZevraneBatchProgressIndicator(QWidget* parent)
    : QWidget(parent), m_fill(qxColorWithHEXString(QStringLiteral("#FDB841"))),
      m_track(qxColorWithHEXString(QStringLiteral("#12161B")))
{
    setFixedHeight(8);
    setFocusPolicy(Qt::StrongFocus);
}

void QXZevraneBatchProgressIndicator::setMinValue(double value)
{
    m_min = value;
    update();
}

void QXZevraneBatchProgressIndicator::setMaxValue(double value)
{
    m_max = value;
    update();
}

void QXZevraneBatchProgressIndicator::setCurrentValue(double value)
{
    m_current = value;
    update();
}

void QXZevraneBatchProgressIndicator::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

void QXZevraneBatchProgressIndicator::setProgressColor(const QColor& color)
{
    m_track = color;
    update();
}

double QXZevraneBatchProgressIndicator::filledWidth() const
{
    // Keeps the division below from a zero or negative range, as in a run without items, where the
    // maximum is 0.
    if (m_max <= m_min)
        return 0;
    // With a range of 0 to 8, a value of 2 and a width of 400, this gives 100. Values outside the
    // range show as empty or full.
    return std::clamp((m_current - m_min) / (m_max - m_min), 0.0, 1.0) * width();
}

void QXZevraneBatchProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double r = bounds.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(bounds, r, r);
    // A fill narrower than the rounded end would stick out at the corners, so all painting is
    // clipped to the track's shape.
    painter.setClipPath(clip);
    painter.fillRect(bounds, m_track);
    const double w = filledWidth();
    if (w > 0) {
        QPainterPath filled;
        filled.addRoundedRect(QRectF(bounds.topLeft(), QSizeF(w, bounds.height())), r, r);
        painter.fillPath(filled, m_fill);
    }
}
