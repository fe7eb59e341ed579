/*
 * Runs a sign-in and upload sheet for one image, with a single apply button that serves both
 * steps. The first click signs in and stores the token pair; the next one encodes the image, signs
 * a request with that pair and sends it. Both steps disable the button while they wait, and their
 * reply handlers enable it again. One sheet is current at a time, tracked by a pointer that turns
 * null when the sheet is destroyed.
 */
#include "Classes/Sharing/SmugMug/SmugMug.h"

#include "Classes/Sharing/QX500px/OAuthorizationHeader.h"
#include "Classes/Sharing/QX500px/QXAPIHelper.h"
#include "Classes/Sharing/QX500px/QXApiRequest.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/QXJPEGWriter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QPointer<SmugMug> currentSheet;

QString localized(const char* key)
{
    return QXSLocalization::localizedStringForKey(QString::fromLatin1(key));
}

// Read from the settings at each call; an empty result stops both signing in and uploading.
QString host()
{
    return qx_secureAPIBaseForSettingKey(SmugMug::kSmugMugAPIHostSettingKey);
}

} // namespace

// Null before the first sheet and after the sheet is destroyed. A sheet that was merely hidden is
// still returned.
SmugMug* SmugMug::current()
{
    return currentSheet;
}

void SmugMug::smugMugInWindow(QWidget* window, const QImage& imageToLoad, const QString& imageName,
                              const QString& apiKey, const QString& apiSecret, const QVariantMap& userInfo)
{
    // Deletion waits for the event loop, since the old sheet may still be running a handler. The
    // new sheet begins without tokens, so the user has to sign in again.
    if (currentSheet)
        currentSheet->deleteLater();
    currentSheet = new SmugMug(window, imageToLoad, imageName, apiKey, apiSecret, userInfo);
    currentSheet->show();
}

SmugMug::SmugMug(QWidget* parent, QImage image, QString imageName, QString apiKey, QString apiSecret,
                 QVariantMap userInfo)
    : QDialog(parent, Qt::Sheet | Qt::Dialog), m_image(std::move(image)), m_imageName(std::move(imageName)),
      m_apiKey(std::move(apiKey)), m_apiSecret(std::move(apiSecret)), m_userInfo(std::move(userInfo)),
      m_email(new QLineEdit(this)), m_password(new QLineEdit(this)), m_status(new QLabel(this)),
      m_apply(new QXAbstractButton(this))
{
    // With a parent just that window is blocked; without one there is no window to block, so the
    // whole application is.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("SmugMug"));
    setMinimumSize(380, 240);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(QStringLiteral("QX500pxSheetBackgroundColor")));
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 20, 30, 20);
    layout->addWidget(new QLabel(localized("Sign in to SmugMug"), this));
    m_email->setPlaceholderText(localized("E-mail"));
    m_password->setPlaceholderText(localized("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_email);
    layout->addWidget(m_password);
    m_status->setWordWrap(true);
    m_status->hide();
    layout->addWidget(m_status);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QXAbstractButton(this);
    cancel->setText(localized("Cancel"));
    m_apply->setText(localized("Sign In"));
    for (QXAbstractButton* button : {cancel, m_apply}) {
        button->setMinimumSize(90, 26);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Cancel hides the sheet but does not delete it, so its tokens and any running request remain
    // until the sheet is destroyed.
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::hide);
    connect(m_apply, &QAbstractButton::clicked, this, [this] { apply(); });
}

// An empty text hides the label, which is how both steps clear an earlier message.
void SmugMug::showStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

void SmugMug::apply()
{
    if (isSignedIn())
        upload();
    else
        signIn();
}

void SmugMug::signIn()
{
    // A missing API key or host is reported with the same message as an empty field, and no
    // request is sent.
    if (m_email->text().isEmpty() || m_password->text().isEmpty() || m_apiKey.isEmpty() || host().isEmpty()) {
        showStatus(localized("Wrong login or password"));
        return;
    }
    // Stops a second click from starting another sign-in while this one waits for its reply.
    m_apply->setEnabled(false);
    showStatus({});
    // An account with an explicit host reads and writes no saved sign-in.
    const QXAPIHelper account(host(), m_apiKey, m_apiSecret);
    // The reply may come after the sheet is gone, so the handler gets the sheet through this
    // guarded pointer and does not capture this.
    QPointer<SmugMug> self(this);
    account.authenticate500QXUserName(
        m_email->text(), m_password->text(), whileAlive(self, [](auto* self, const QVariantMap& reply) {
            self->m_apply->setEnabled(true);
            const QString token = reply.value(QStringLiteral("oauth_token")).toString();
            const QString secret = reply.value(QStringLiteral("oauth_token_secret")).toString();
            // Both halves are required before either is stored. isSignedIn() tests the token alone
            // and relies on the secret having been set with it.
            if (token.isEmpty() || secret.isEmpty()) {
                self->showStatus(localized("Wrong login or password"));
                return;
            }
            self->m_token = token;
            self->m_tokenSecret = secret;
            self->m_password->clear();
            // Signing in doesn't start the upload; the user clicks the renamed button for that,
            // and apply() then takes the other branch.
            self->m_apply->setText(localized("Upload"));
        }));
}

void SmugMug::upload()
{
    // Encodes at quality 0.9 with the EXIF values inside the JPEG itself; the other camera values
    // travel in the URL below.
    const std::optional<QByteArray> jpeg =
        qxjpeg::jpegData(m_image, 0.9, m_userInfo.value(QStringLiteral("{Exif}")).toMap());
    if (!jpeg) {
        showStatus(localized("The image could not be encoded."));
        return;
    }
    if (host().isEmpty()) {
        showStatus(localized("The photo could not be uploaded."));
        return;
    }
    QString url = host() + QStringLiteral("/upload?name=") + qx_RFC3986EncodedString(m_imageName);
    // Values that are absent add no parameter. A name "Lake 1" with the camera "Acme A1" gives
    // "/upload?name=Lake%201&camera=Acme%20A1".
    for (const char* key : {"camera", "lens", "latitude", "longitude"}) {
        const QString name = QString::fromLatin1(key);
        if (m_userInfo.contains(name))
            url += QChar('&') + name + QChar('=') + qx_RFC3986EncodedString(m_userInfo.value(name).toString());
    }
    // The text is percent-encoded already, so it is parsed as encoded, and strict mode rejects
    // mistakes where the default would repair them.
    const QUrl target = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    const QByteArray body = qx_uploadBody(*jpeg);
    QNetworkRequest request(target);
    // The boundary named here must be the one used inside the body, or the server can't split the
    // parts.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("multipart/form-data; boundary=%1").arg(QString::fromLatin1(kQXUploadBoundary)));
    // The signature is made from this very target and body, so neither may change between here and
    // the sending.
    request.setRawHeader("Authorization", OAuthorizationHeader(target, QXRequestMethodPOST, body, m_apiKey,
                                                               m_apiSecret, m_token, m_tokenSecret)
                                              .toUtf8());
    m_apply->setEnabled(false);
    showStatus({});
    QPointer<SmugMug> self(this);
    // The member keeps the request object alive after this method returns; a later upload replaces
    // it.
    m_request = std::make_shared<QXApiRequest>(
        request, body, whileAlive(self, [](auto* self, const QVariant&, const QXRequestError& error) {
            // The button comes back first on either outcome. After a failure the sheet stays open
            // with its tokens, so another click tries the upload again; success hides it.
            self->m_apply->setEnabled(true);
            if (error)
                self->showStatus(localized("The photo could not be uploaded.") + QChar(' ')
                    + error.error.localizedDescription());
            else
                self->hide();
        }));
    m_request->start();
}
