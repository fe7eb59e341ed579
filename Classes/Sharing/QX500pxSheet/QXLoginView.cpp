/*
 * Builds the sign-in form and ties its fields to the account that QXApiRequest::apiHelper()
 * returns. The helper is fetched anew for each edit, and a null one means the edit stays in the
 * widget. The label over the password field acts as a hand-made placeholder: text changes, the
 * field's focus callback and the end of editing all set its visibility. The pushed state of the
 * password button is a flag shared by the click handler and the two end-of-editing handlers.
 */
#include "Classes/Sharing/QX500pxSheet/QXLoginView.h"

#include "Classes/Sharing/QX500px/QXApiRequest.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXUserDefaults.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString tr500(const char* key)
{
    return QXSLocalization::localizedStringForKey(QString::fromLatin1(key));
}
} // namespace

QXLoginView::QXLoginView(QWidget* parent)
    : QXView(parent), m_emailTextField(new QLineEdit(this)), m_passwdTextField(new QXSecureTextField(this)),
      m_passwdLable(new QLabel(tr500("Password"), m_passwdTextField)),
      m_passwdButton(new QXAbstractButton(this)), m_rememberMeButton(new QXAbstractButton(this)),
      m_privacyPolicyButton(new QXAbstractButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 20, 30, 10);
    layout->setSpacing(12);
    auto* title = new QLabel(tr500("Sign in to 500px"), this);
    layout->addWidget(title);
    m_emailTextField->setPlaceholderText(tr500("E-mail"));
    layout->addWidget(m_emailTextField);
    layout->addWidget(m_passwdTextField);
    // The label is a child of the field and lies on top of it, so clicks must pass through to
    // reach the field.
    m_passwdLable->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_passwdLable->move(6, 4);
    m_passwdTextField->setSecureDelegate(this);
    // The button over the field is what a click lands on before the field has the focus.
    m_passwdButton->setText(QString());
    m_passwdButton->hide();
    m_rememberMeButton->setText(tr500("Remember me"));
    m_rememberMeButton->setPushed(true);
    layout->addWidget(m_rememberMeButton);
    m_privacyPolicyButton->setText(tr500("Privacy Policy"));
    m_privacyPolicyButton->setHyperlink(true);
    layout->addWidget(m_privacyPolicyButton);
    layout->addStretch();

    // Brings the account in line with the button pushed above. The address is filled in before
    // textChanged is connected, so this first text is not written back to the helper.
    if (QXAPIHelper* helper = QXApiRequest::apiHelper()) {
        helper->setIsRemember(true);
        m_emailTextField->setText(helper->email());
    }

    connect(m_emailTextField, &QLineEdit::textChanged, this, [](const QString& text) {
        if (QXAPIHelper* helper = QXApiRequest::apiHelper())
            helper->setEmail(text);
    });
    connect(m_passwdTextField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (QXAPIHelper* helper = QXApiRequest::apiHelper())
            helper->setPasswd(text);
        // Keeps the label away while the user types or the empty field has the focus; clearing the
        // text from code without focus brings it back.
        m_passwdLable->setHidden(!text.isEmpty() || m_passwdTextField->hasFocus());
    });
    connect(m_passwdTextField, &QLineEdit::editingFinished, this, [this] { passwordEditingEnded(); });
    connect(m_emailTextField, &QLineEdit::editingFinished, this, [this] { emailEditingEnded(); });
    connect(m_passwdButton, &QAbstractButton::clicked, this, [this] { passwdButtonClick(); });
    connect(m_rememberMeButton, &QAbstractButton::clicked, this, [this] {
        // The state must flip first, because rememberMeButtonClick() copies whatever pushed() then
        // says.
        m_rememberMeButton->setPushed(!m_rememberMeButton->pushed());
        rememberMeButtonClick();
    });
    connect(m_privacyPolicyButton, &QAbstractButton::clicked, this, [this] { privacyPolicyButtonClick(); });
}

void QXLoginView::emailButtonClick()
{
    m_emailTextField->setFocus(Qt::MouseFocusReason);
}

// Raises the pushed flag before moving the focus, since the move can make the e-mail field emit
// editingFinished. emailEditingEnded() then uses up the flag and leaves the label hidden. Setting
// the focus first would let that handler show the label over an empty password.
void QXLoginView::passwdButtonClick()
{
    m_passwdLable->setHidden(true);
    m_passwdButton->setPushed(true);
    m_passwdTextField->setFocus(Qt::MouseFocusReason);
}

void QXLoginView::rememberMeButtonClick()
{
    if (QXAPIHelper* helper = QXApiRequest::apiHelper())
        helper->setIsRemember(m_rememberMeButton->pushed());
}

void QXLoginView::privacyPolicyButtonClick()
{
    // The address is read at the click, so a changed setting counts at once; an empty one opens
    // nothing.
    const QString address = QXUserDefaults::standard().stringForKey(kPrivacyPolicyURLSettingKey);
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}

void QXLoginView::secureTextField(QXSecureTextField* field, bool becomeFirstResponder)
{
    if (field == m_passwdTextField)
        m_passwdLable->setHidden(becomeFirstResponder);
}

// A raised flag is cleared and the label left alone; otherwise the label returns exactly when the
// password is empty.
void QXLoginView::passwordEditingEnded()
{
    if (m_passwdButton->pushed())
        m_passwdButton->setPushed(false);
    else
        m_passwdLable->setHidden(!m_passwdTextField->text().isEmpty());
}

void QXLoginView::emailEditingEnded()
{
    if (m_passwdButton->pushed())
        m_passwdButton->setPushed(false);
    else
        m_passwdLable->setHidden(!m_passwdTextField->text().isEmpty());
}
