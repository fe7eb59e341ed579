#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/UI/QXLargeCursor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kTrackInset = 7; // half the knob, so the knob never leaves the view
constexpr double kTrackHeight = 3;
constexpr double kKnobSize = 12;
} // namespace

QXSSliderView::QXSSliderView(QWidget* parent)
    : QWidget(parent)
    , m_titleFont(QXFonts::systemFont(11))
    , m_valueFont(QXFonts::systemFont(11))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

double QXSSliderView::clamped(double value) const
{
    if (std::isnan(value))
        return m_min;
    return std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
}

void QXSSliderView::setMinimumValue(double value)
{
    m_min = value;
    m_value = clamped(m_value);
    update();
}

void QXSSliderView::setMaximumValue(double value)
{
    m_max = value;
    m_value = clamped(m_value);
    update();
}

void QXSSliderView::setValue(double value)
{
    m_value = clamped(value);
    update();
}

QRectF QXSSliderView::trackRect() const
{
    const double y = height() - kKnobSize / 2 - 3;
    return QRectF(kTrackInset, y - kTrackHeight / 2, std::max(1.0, width() - 2 * kTrackInset), kTrackHeight);
}

double QXSSliderView::positionForValue(double value) const
{
    const QRectF track = trackRect();
    if (m_max == m_min)
        return track.left();
    const double slope = track.width() / (m_max - m_min);
    return (clamped(value) - m_min) * slope + track.left();
}

double QXSSliderView::valueForPosition(double x) const
{
    const QRectF track = trackRect();
    const double slope = (m_max - m_min) / track.width();
    return clamped((x - track.left()) * slope + m_min);
}

QRectF QXSSliderView::knobRectFlipped(bool flipped) const
{
    const QRectF track = trackRect();
    const double x = positionForValue(m_value);
    QRectF knob(x - kKnobSize / 2, track.center().y() - kKnobSize / 2, kKnobSize, kKnobSize);
    if (flipped)
        knob.moveTop(height() - knob.bottom());
    return knob;
}

QString QXSSliderView::valueText() const
{
    if (m_hideAtDefault && m_value == m_default)
        return validateStringValue(QString());
    const double shown = m_mapper ? m_mapper(m_value) : m_value;
    QString text;
    if (m_formatter) {
        if (auto formatted = m_formatter->stringForObjectValue(shown))
            text = *formatted;
    } else {
        text = QString::number(qRound64(shown));
    }
    return validateStringValue(text);
}

void QXSSliderView::sliderDidChangeValue(double value, State state)
{
    m_state = state;
    if (m_didChange && state != Ended)
        m_didChange(value);
    if (state == Ended && m_didEnd)
        m_didEnd(value);
}

void QXSSliderView::userChange(double value, State state)
{
    const double next = clamped(value);
    const bool changed = next != m_value;
    m_value = next;
    update();
    if (changed || state != Changed)
        sliderDidChangeValue(next, state);
    if (state == Ended)
        m_state = Ended;
}

void QXSSliderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    if (m_slidingCursor)
        QXLargeCursor::setCursor(this, m_slidingCursor->pixmap(), m_slidingCursor->hotSpot());
    userChange(valueForPosition(event->position().x()), Began);
    event->accept();
}

void QXSSliderView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    userChange(valueForPosition(event->position().x()), Changed);
    if (m_slidingCursor) // the block may have answered a new size
        QXLargeCursor::setCursor(this, m_slidingCursor->pixmap(), m_slidingCursor->hotSpot());
}

void QXSSliderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    QXLargeCursor::unsetCursor(this);
    userChange(valueForPosition(event->position().x()), Ended);
}

void QXSSliderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Back to the default, as one gesture.
    if (!isEnabled())
        return;
    userChange(m_default, Began);
    userChange(m_default, Ended);
    event->accept();
}

void QXSSliderView::keyPressEvent(QKeyEvent* event)
{
    const double step = (m_max - m_min) / ((event->modifiers() & Qt::ShiftModifier) ? 10.0 : 100.0);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        userChange(m_value - step, Began);
        userChange(m_value, Ended);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        userChange(m_value + step, Began);
        userChange(m_value, Ended);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QXSSliderView::wheelEvent(QWheelEvent* event)
{
    // Scrolling a panel must not change the sliders it passes over.
    event->ignore();
}

void QXSSliderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QColor text(0xc8, 0xc8, 0xc8);

    // Title and value on the line above the track.
    const QRectF labels(kTrackInset - 2, 0, width() - 2 * (kTrackInset - 2), height() - kKnobSize - 4);
    painter.setFont(m_titleFont);
    painter.setPen(text);
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(m_valueFont);
    painter.setPen(QColor(0xe8, 0xe8, 0xe8));
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, valueText());

    const QRectF track = trackRect();
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    if (!m_gradient.isEmpty()) {
        QLinearGradient gradient(track.topLeft(), track.topRight());
        gradient.setStops(m_gradient);
        painter.fillPath(trackPath, gradient);
    } else {
        painter.fillPath(trackPath, QColor(0x1c, 0x1c, 0x1f));
    }
    if (m_gradient.isEmpty() && m_fillEnabled) {
        const double from = positionForValue(m_fillFrom.value_or(m_min));
        const double to = positionForValue(m_value);
        QRectF fill(std::min(from, to), track.top(), std::abs(to - from), track.height());
        painter.fillRect(fill, QColor(0x8f, 0x8f, 0x95));
    }
    painter.setPen(QPen(QColor(0x6a, 0x6a, 0x70), 1));
    for (double stop : std::as_const(m_stops)) {
        const double x = std::round(positionForValue(stop)) + 0.5;
        painter.drawLine(QPointF(x, track.top() - 3), QPointF(x, track.top() - 1));
    }

    const QRectF knob = knobRectFlipped(false);
    painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
    painter.setBrush(m_dragging ? QColor(0xff, 0xff, 0xff) : QColor(0xe6, 0xe6, 0xe6));
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0x2a, 0x6f, 0xd6, 180), 1.5));
        painter.drawEllipse(knob.adjusted(-1.5, -1.5, 1.5, 1.5));
    }
}

void QXSSliderView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_highlighted)
        m_highlighted(true);
}

void QXSSliderView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_highlighted)
        m_highlighted(false);
}
