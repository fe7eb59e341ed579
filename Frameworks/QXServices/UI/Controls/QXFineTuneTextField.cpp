/*
 * Turns a horizontal drag into value changes, measured from an anchor that moves along with the
 * drag. A value handler, if set, takes precedence over the step handler.
 */
#include "Frameworks/QXServices/UI/Controls/QXFineTuneTextField.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QMouseEvent>

QXFineTuneTextField::QXFineTuneTextField(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::SizeHorCursor);
    setFont(QXFonts::systemFont(11));
    setStyleSheet(QStringLiteral("color: #e8e8e8;"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void QXFineTuneTextField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_dragging = true;
    m_anchorX = event->position().x();
}

void QXFineTuneTextField::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const double x = event->position().x();
    if (m_valueHandler) {
        const double moved = x - m_anchorX;
        m_anchorX = x;
        if (moved != 0)
            m_valueHandler(moved * m_perPoint * ((event->modifiers() & Qt::ShiftModifier) ? 10 : 1));
        return;
    }
    // The division truncates toward zero in both directions. With a step width of 4, a drag of 11
    // gives 2 steps and moves the anchor by 8; the remaining 3 count toward the next step, so slow
    // drags lose nothing.
    const int steps = int((x - m_anchorX) / m_stepWidth);
    if (steps == 0)
        return;
    m_anchorX += steps * m_stepWidth;
    const qint64 unit = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    if (m_handler)
        for (int i = 0; i < std::abs(steps); ++i)
            m_handler(steps > 0 ? unit : -unit);
}

void QXFineTuneTextField::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}
