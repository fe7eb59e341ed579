/*
 * Couples a search field with a clear button and passes text changes and command keys to a
 * delegate. Typing and clearing both arrive through textChanged, so textDidChange informs the
 * delegate first and then updates the button's visibility. Keys are caught by an event filter
 * before the field sees them. The delegate is a plain pointer that is not owned: it must stay
 * alive while set, or be replaced through setDelegate.
 */
#include "Frameworks/QXServices/UI/Controls/QXSearchFieldController.h"

#include <QKeyEvent>

QXSearchFieldController::QXSearchFieldController(QXSearchFieldControllerDelegate* delegate, QWidget* parent)
    : QWidget(parent)
    , m_field(new QXSearchField(this))
    , m_clear(new QXButton(this))
    , m_delegate(delegate)
{
    m_clear->setText(QStringLiteral("×"));
    m_clear->setBordered(false);
    m_clear->setTextOffset(QPointF(0, 0));
    m_clear->setFixedSize(18, 18);
    // Taking no focus, the button leaves the keyboard in the field when clicked.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->hide();
    setMinimumHeight(24);
    m_field->installEventFilter(this);
    QObject::connect(m_field, &QLineEdit::textChanged, this, [this] { textDidChange(); });
    QObject::connect(m_clear, &QAbstractButton::clicked, this, [this] { clearSearchFieldButtonClicked(); });
}

void QXSearchFieldController::textDidChange()
{
    if (m_delegate)
        m_delegate->searchFieldTextDidChange(m_field);
    m_clear->setVisible(!m_field->text().isEmpty());
}

void QXSearchFieldController::clearSearchFieldButtonClicked()
{
    // Clearing an empty field emits no textChanged, so the delegate is told directly.
    if (m_field->text().isEmpty())
        textDidChange();
    else
        m_field->clear(); // textChanged reports the empty text to the delegate
}

bool QXSearchFieldController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::ShortcutOverride && m_delegate) {
        // Return and Escape are the field's commands, not the window's shortcuts.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress, which the
        // next branch handles.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            event->accept();
    }
    if (watched == m_field && event->type() == QEvent::KeyPress && m_delegate) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The delegate's answer is the filter's result: true consumes the key, false lets the
        // field process it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Up
            || key == Qt::Key_Down)
            return m_delegate->searchFieldDoCommand(m_field, key);
    }
    return QWidget::eventFilter(watched, event);
}

void QXSearchFieldController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_field->setGeometry(rect());
    m_clear->move(width() - m_clear->width() - 4, (height() - m_clear->height()) / 2);
    m_clear->raise();
}
