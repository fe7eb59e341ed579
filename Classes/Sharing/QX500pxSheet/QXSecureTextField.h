/*
 * Provides a line edit with masked input that reports focus to a delegate interface. The delegate
 * is told before QLineEdit handles the event, so it can adjust its display first.
 */
#pragma once

#include <QLineEdit>
#include <QPointer>

class QXSecureTextField;

class QXSecureTextFieldDelegate {
public:
    virtual ~QXSecureTextFieldDelegate() = default;
    // QXSecureTextField calls this with true when it gains the focus.
    virtual void secureTextField(QXSecureTextField* field, bool becomeFirstResponder) = 0;
};

// A password field that tells its delegate when it gains the focus.
class QXSecureTextField : public QLineEdit {
public:
    explicit QXSecureTextField(QWidget* parent = nullptr) : QLineEdit(parent)
    {
        setEchoMode(QLineEdit::Password);
    }
    void setSecureDelegate(QXSecureTextFieldDelegate* delegate) { m_secureDelegate = delegate; }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        if (m_secureDelegate)
            m_secureDelegate->secureTextField(this, true);
        QLineEdit::focusInEvent(event);
    }

private:
    // Not owned; null means nobody is told. Whoever is set here must stay alive while the field
    // can still receive focus.
    QXSecureTextFieldDelegate* m_secureDelegate = nullptr;
};
