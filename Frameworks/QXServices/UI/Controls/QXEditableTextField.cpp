/*
 * Tracks one editing session from focus in to its end. m_editing is true while a result is still
 * owed, so the block runs at most once per session.
 */
#include "Frameworks/QXServices/UI/Controls/QXEditableTextField.h"

#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"

#include <QKeyEvent>

QXEditableTextField::QXEditableTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFont(QXFonts::systemFont(11));
    setFrame(false);
}

void QXEditableTextField::focusInEvent(QFocusEvent* event)
{
    m_textAtStart = text();
    m_editing = true;
    QLineEdit::focusInEvent(event);
}

void QXEditableTextField::commit()
{
    if (!m_editing)
        return;
    // Cleared before the block runs, so a focus change made by the block cannot commit again.
    m_editing = false;
    if (m_didEnd)
        m_didEnd(text());
}

void QXEditableTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    commit();
}

void QXEditableTextField::finishEditing()
{
    // The focus loss caused by clearFocus calls commit again, which then does nothing.
    commit();
    clearFocus();
}

void QXEditableTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        setText(m_textAtStart);
        // Ends the session first, so that losing focus does not report the restored text.
        m_editing = false;
        clearFocus();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finishEditing();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
