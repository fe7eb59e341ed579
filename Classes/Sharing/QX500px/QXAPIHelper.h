#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

// Keys of the signed-in state.
inline const QString kQXRequestOAuthOk = QStringLiteral("oauth_ok");                  // user defaults
inline const QString kQXRequestOAuthToken = QStringLiteral("oauth_token");            // keyring
inline const QString kQXRequestOAuthTokenSecter = QStringLiteral("oauth_token_secret"); // keyring
inline const QString kQXRequestEmail = QStringLiteral("email");                       // keyring

// The setting that holds the API base (scheme, host and version path, no
// trailing slash); empty in the repository, so nothing is reached until it is set.
inline const QString kQX500pxAPIHostSettingKey = QStringLiteral("QX500pxAPIHost");
inline const QString QXAPIHelperRequestToken = QStringLiteral("%1/oauth/request_token");
inline const QString QXAPIHelperAccessToken = QStringLiteral("%1/oauth/access_token");
inline const QString QXRequestMethodPOST = QStringLiteral("POST");
inline const QString QXAuthenticationChangedNotification = QStringLiteral("500px authentication changed");
inline const QString QXAuthenticationFailedNotification = QStringLiteral("500px authentication failed");
// Notifications whose object is a value carry it in their user info under this key.
inline const QString kQXNotificationObjectKey = QStringLiteral("object");

inline const QByteArray kQXUploadBoundary = QByteArrayLiteral("----------0xKhTmLb0uNdArY");

// The default API base: the setting above.
QString QXAPIHelperHost();
// The API base stored under `key` without trailing slashes; empty, and logged, when it is not an
// https:// address: a sign-in and its tokens never travel in the clear.
QString qx_secureAPIBaseForSettingKey(const QString& key);
bool qx_isSecureAPIAddress(const QString& address);

// The current 500px account: API base, consumer key and secret, mode, access
// token and secret, e-mail (in the keyring) and the typed password (memory only).
class QXAPIHelper {
public:
    // An empty host means the default base and the saved sign-in; a given host
    // starts signed out and reads nothing saved.
    QXAPIHelper(const QString& host, const QString& consumerKey, const QString& consumerSecret);

    static bool oAuthReady();

    void setAuthModeToNoAuth();
    void setAuthModeToOAuthWithAuthToken(const QString& authToken, const QString& authSecret);

    qint64 authMode() const { return m_authMode; }
    bool isRemember() const { return m_isRemember; }
    void setIsRemember(bool remember) { m_isRemember = remember; }
    const QString& host() const { return m_host; }
    const QString& consumerKey() const { return m_consumerKey; }
    const QString& consumerSecret() const { return m_consumerSecret; }
    const QString& authToken() const { return m_authToken; }
    const QString& authSecret() const { return m_authSecret; }
    const QString& passwd() const { return m_passwd; }
    void setPasswd(const QString& passwd) { m_passwd = passwd; }
    QString email() const;
    void setEmail(const QString& email);

    // Id → localized name, made anew on each call.
    static std::map<qint64, QString> categories();
    static std::map<qint64, QString> privacies();
    static std::optional<QString> urlStringPhotoCategoryForPhotoCategory(qint64 category);
    static std::optional<QString> urlStringPhotoPrivacyForPhotoCategory(qint64 privacy);

    // The two token exchanges, asynchronous on the main thread's network
    // manager; the reply parsed as a query string (empty when the exchange failed).
    using TokenReply = std::function<void(const QVariantMap&)>;
    void requestTokenAndSecret(TokenReply reply) const;
    void authenticate500QXUserName(const QString& userName, const QString& password,
                                   TokenReply reply) const;

    // The signed multipart upload of a JPEG; nothing while signed out.
    // Category -1 is sent as 0.
    std::optional<QNetworkRequest> urlRequestToUploadPhoto(
        const QByteArray& jpeg, const QString& photoName, const QString& description,
        qint64 privacy, const QVariantMap& exif, qint64 category, QByteArray* body) const;

private:
    qint64 m_authMode = 0;
    bool m_isRemember = false;
    QString m_host;
    QString m_consumerKey;
    QString m_consumerSecret;
    QString m_authToken;
    QString m_authSecret;
    QString m_passwd;
};

// The upload's multipart body for a JPEG, byte for byte.
QByteArray qx_uploadBody(const QByteArray& jpeg);

// One OAuth-signed POST whose reply is a query string, parsed on the main thread
// (empty when the exchange failed). An empty token signs without one.
void qx_postForQueryReply(const QString& url, const std::optional<QByteArray>& body,
                          const QString& consumerKey, const QString& consumerSecret, const QString& token,
                          const QString& tokenSecret, std::function<void(const QVariantMap&)> done);

class QNetworkAccessManager;
// The main thread's network manager of the 500px client.
QNetworkAccessManager& qx500pxNetworkManager();
