/*
 * Centres a line edit's text vertically by turning the free space above and below the line into
 * text margins. placeText computes them at construction and again after a resize or font change.
 * It also records their sum, which the size hints subtract, so margins and sum must be set
 * together.
 */
#include "Frameworks/QXServices/UI/Controls/QXVertCenteredTextFieldCell.h"

#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

QXVertCenteredTextFieldCell::QXVertCenteredTextFieldCell(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    placeText();
}

QRectF QXVertCenteredTextFieldCell::drawingRectForBounds(const QRectF& bounds) const
{
    if (m_editingOrSelecting)
        return bounds;
    const double lineHeight = QFontMetricsF(font()).height();
    return QRectF(
        bounds.x(), std::floor((bounds.height() - lineHeight) * 0.5), bounds.width(), lineHeight + 2);
}

void QXVertCenteredTextFieldCell::placeText()
{
    // The line edit lays its text out inside its margins: they make the drawing rectangle.
    const QRectF line = drawingRectForBounds(QRectF(rect()));
    // With a height of 30 and a line height of 17, the line runs from floor(6.5) = 6 to 6 + 19 =
    // 25, giving margins of 6 and 5. A field lower than its line gets 0 instead of a negative
    // margin.
    const int top = std::max(0, int(line.top()));
    const int bottom = std::max(0, height() - int(std::ceil(line.bottom())));
    const QMargins margins = textMargins();
    m_centringMargins = top + bottom;
    setTextMargins(margins.left(), top, margins.right(), bottom);
}

QSize QXVertCenteredTextFieldCell::withoutCentringMargins(QSize size) const
{
    // QLineEdit counts its text margins in its own hints, so the sum last set has to come off.
    size.rheight() -= m_centringMargins;
    return size;
}

QSize QXVertCenteredTextFieldCell::sizeHint() const
{
    return withoutCentringMargins(QLineEdit::sizeHint());
}

QSize QXVertCenteredTextFieldCell::minimumSizeHint() const
{
    return withoutCentringMargins(QLineEdit::minimumSizeHint());
}

void QXVertCenteredTextFieldCell::focusInEvent(QFocusEvent* event)
{
    // Editing starts in the drawing rectangle of the bounds, as the field was drawn.
    m_editingOrSelecting = true;
    QLineEdit::focusInEvent(event);
    m_editingOrSelecting = false;
}

void QXVertCenteredTextFieldCell::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeText();
}

void QXVertCenteredTextFieldCell::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        placeText();
}
