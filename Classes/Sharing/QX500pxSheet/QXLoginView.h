/*
 * Declares a form that is both a widget and the focus delegate of its own password field. The
 * accessors hand out child widgets that the form still owns through Qt's parent links, so callers
 * must not delete them or keep them past the form's life.
 */
#pragma once

#include "Classes/Sharing/QX500pxSheet/QXSecureTextField.h"
#include "Classes/Sharing/QX500pxSheet/QXView.h"

class QLabel;
class QLineEdit;
class QXAbstractButton;

// E-mail, password and remember-me; every edit goes straight into the current account.
class QXLoginView : public QXView, public QXSecureTextFieldDelegate {
public:
    // The setting holding the address of the privacy-policy page.
    static inline const QString kPrivacyPolicyURLSettingKey = QStringLiteral("QX500pxPrivacyPolicyURL");

    explicit QXLoginView(QWidget* parent = nullptr);

    QLineEdit* emailTextField() const { return m_emailTextField; }
    QXSecureTextField* passwdTextField() const { return m_passwdTextField; }
    QLabel* passwdLable() const { return m_passwdLable; }
    QXAbstractButton* passwdButton() const { return m_passwdButton; }
    QXAbstractButton* rememberMeButton() const { return m_rememberMeButton; }

    void emailButtonClick();
    void passwdButtonClick();
    void rememberMeButtonClick();
    void privacyPolicyButtonClick();

    void secureTextField(QXSecureTextField* field, bool becomeFirstResponder) override;

private:
    void passwordEditingEnded();
    void emailEditingEnded();

    QLineEdit* m_emailTextField;
    QXSecureTextField* m_passwdTextField;
    // Must stay declared after m_passwdTextField: members are initialised in this order, and the
    // label takes the field as its parent.
    QLabel* m_passwdLable;
    QXAbstractButton* m_passwdButton;
    QXAbstractButton* m_rememberMeButton;
    QXAbstractButton* m_privacyPolicyButton;
};
