/*
 * Sets where a line edit's text sits by turning a rectangle into text margins. There is one
 * rectangle for the resting field, one for editing and one for focus by Tab; focus, resize and the
 * margin switch each choose one and hand it to placeText. With the switch off, each is the full
 * bounds and the side margins become 0.
 */
#include "Frameworks/QXServices/UI/Controls/QXRightMarginTextFieldCell.h"

#include <QFocusEvent>

#include <cmath>

QXRightMarginTextFieldCell::QXRightMarginTextFieldCell(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
{
    placeText(titleRectForBounds(QRectF(rect())));
}

void QXRightMarginTextFieldCell::setUseRightMargin(bool on)
{
    m_useRightMargin = on;
    placeText(hasFocus() ? editingFrame(QRectF(rect())) : titleRectForBounds(QRectF(rect())));
}

QRectF QXRightMarginTextFieldCell::titleRectForBounds(const QRectF& bounds) const
{
    if (!m_useRightMargin)
        return bounds;
    return QRectF(kMargin, bounds.y(), bounds.width() - 2 * kMargin, bounds.height());
}

QRectF QXRightMarginTextFieldCell::editingFrame(const QRectF& frame) const
{
    if (!m_useRightMargin)
        return frame;
    return QRectF(frame.x() + kMargin, frame.y(), frame.width() - 2 * kMargin, frame.height());
}

QRectF QXRightMarginTextFieldCell::selectingFrame(const QRectF& frame) const
{
    if (!m_useRightMargin)
        return frame;
    // Gives up the left margin and keeps the right one. With a kMargin of 4, a field 100 wide has
    // its text from 0 to 96 here, and from 4 to 96 while editing.
    return QRectF(frame.x(), frame.y(), frame.width() - kMargin, frame.height());
}

void QXRightMarginTextFieldCell::placeText(const QRectF& frame)
{
    m_textFrame = frame;
    // Rectangles reaching outside the field are clamped to a margin of 0. Top and bottom margins
    // are passed through unchanged.
    const int left = std::max(0, int(std::round(frame.left())));
    const int right = std::max(0, width() - int(std::round(frame.right())));
    const QMargins margins = textMargins();
    setTextMargins(left, margins.top(), right, margins.bottom());
}

void QXRightMarginTextFieldCell::focusInEvent(QFocusEvent* event)
{
    // QLineEdit selects the whole text when focus arrives by Tab, hence the selecting frame.
    const bool selecting = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    placeText(selecting ? selectingFrame(QRectF(rect())) : editingFrame(QRectF(rect())));
    QLineEdit::focusInEvent(event);
}

void QXRightMarginTextFieldCell::focusOutEvent(QFocusEvent* event)
{
    placeText(titleRectForBounds(QRectF(rect())));
    QLineEdit::focusOutEvent(event);
}

void QXRightMarginTextFieldCell::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The margins of a resting field come out the same at any width, but m_textFrame holds the
    // whole rectangle and has to follow the size.
    placeText(hasFocus() ? editingFrame(QRectF(rect())) : titleRectForBounds(QRectF(rect())));
}
