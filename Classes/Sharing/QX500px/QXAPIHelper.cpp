/*
 * Signs in to the 500px API and prepares signed photo uploads. Signing in fetches a request token,
 * then trades it with name and password for an access token; the reply only reaches the caller,
 * and the account changes when setAuthModeToOAuthWithAuthToken is called. Uploads need that
 * signed-in mode, either set this way or loaded by the constructor. Both token exchanges pass
 * through one POST function, which refuses addresses that are not https and reports a failure as
 * an empty map.
 */
#include "Classes/Sharing/QX500px/QXAPIHelper.h"

#include "Classes/Sharing/QX500px/OAuthorizationHeader.h"
#include "Classes/Sharing/QX500px/QXSecureStore.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXUserDefaults.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace {

QXSecureStore secureStore()
{
    return QXSecureStore(QXUserDefaults::standard());
}

// An empty map stands for each failure: a network error, an HTTP error status or text that is not
// UTF-8.
QVariantMap parsedReply(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(reply->readAll());
    if (decoder.hasError())
        return {};
    // Trimmed, or a line break at the end of the reply would become part of the last value, for
    // example a token secret.
    return qx_parseURLQueryString(text.trimmed());
}

} // namespace

void qx_postForQueryReply(const QString& url, const std::optional<QByteArray>& body,
                          const QString& consumerKey, const QString& consumerSecret, const QString& token,
                          const QString& tokenSecret, std::function<void(const QVariantMap&)> done)
{
    // On refusal `done` is handed to asyncMain instead of being called here, so it arrives later,
    // as a network answer would.
    if (!qx_isSecureAPIAddress(url)) {
        // A password or token is never sent in the clear: the exchange fails as an unanswered one.
        qxdispatch::asyncMain([done = std::move(done)] {
            if (done)
                done({});
        });
        return;
    }
    // The header signs this very URL and the body's fields, so both must go out as signed; a
    // changed field makes the signature wrong.
    const QUrl target = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    QNetworkRequest request(target);
    request.setRawHeader("Authorization",
                         OAuthorizationHeader(target, QXRequestMethodPOST, body, consumerKey, consumerSecret,
                                              token, tokenSecret)
                             .toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    QNetworkReply* reply = qx500pxNetworkManager().post(request, body.value_or(QByteArray()));
    // The reply is the connection's context, so the lambda goes away with it; it is freed through
    // deleteLater because its own signal is still being delivered.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        const QVariantMap parsed = parsedReply(reply);
        reply->deleteLater();
        if (done)
            done(parsed);
    });
}

bool qx_isSecureAPIAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString qx_secureAPIBaseForSettingKey(const QString& key)
{
    QString host = QXUserDefaults::standard().stringForKey(key);
    // The paths appended to the base start with their own slash, so a base ending in "/v1//" is
    // cut to "/v1".
    while (host.endsWith(QChar('/')))
        host.chop(1);
    if (!host.isEmpty() && !qx_isSecureAPIAddress(host)) {
        QXLOG(QStringLiteral("The API base under %1 is not an https:// address; nothing is sent to it").arg(key));
        return {};
    }
    return host;
}

QString QXAPIHelperHost()
{
    return qx_secureAPIBaseForSettingKey(kQX500pxAPIHostSettingKey);
}

QNetworkAccessManager& qx500pxNetworkManager()
{
    // The application owns the manager and deletes it when it is destroyed; the QPointer then
    // reads null, so a later application instance gets a new manager instead of a dangling one.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QXAPIHelper::QXAPIHelper(const QString& host, const QString& consumerKey,
                         const QString& consumerSecret)
    : m_host(host), m_consumerKey(consumerKey), m_consumerSecret(consumerSecret)
{
    if (!host.isEmpty())
        return;
    m_host = QXAPIHelperHost();
    m_authMode = oAuthReady() ? 1 : 0;
    const QXSecureStore store = secureStore();
    m_authToken = store.secureObjectForKey(kQXRequestOAuthToken).toString();
    const QVariant secret = store.secureObjectForKey(kQXRequestOAuthTokenSecter);
    // The account's default secret is one space; the signing key then ends in "%20".
    m_authSecret = secret.isNull() ? QStringLiteral(" ") : secret.toString();
}

bool QXAPIHelper::oAuthReady()
{
    return QXUserDefaults::standard().boolForKey(kQXRequestOAuthOk);
}

void QXAPIHelper::setAuthModeToNoAuth()
{
    // Clearing the memory fields takes effect at once: from here on urlRequestToUploadPhoto yields
    // nothing.
    m_authMode = 0;
    m_authToken.clear();
    m_authSecret.clear();
    QXSecureStore store = secureStore();
    store.secureSetObject({}, kQXRequestEmail);
    store.secureSetObject({}, kQXRequestOAuthToken);
    store.secureSetObject({}, kQXRequestOAuthTokenSecter);
}

void QXAPIHelper::setAuthModeToOAuthWithAuthToken(const QString& authToken,
                                                  const QString& authSecret)
{
    m_authMode = 1;
    m_authToken = authToken;
    m_authSecret = authSecret;
    QXUserDefaults::standard().setValue(kQXRequestOAuthOk, true);
    // setIsRemember must come before this call: setting the flag saves nothing by itself, and the
    // tokens are written only here.
    if (m_isRemember) {
        QXSecureStore store = secureStore();
        store.secureSetObject(authToken, kQXRequestOAuthToken);
        store.secureSetObject(authSecret, kQXRequestOAuthTokenSecter);
    }
}

QString QXAPIHelper::email() const
{
    return secureStore().secureObjectForKey(kQXRequestEmail).toString();
}

void QXAPIHelper::setEmail(const QString& email)
{
    secureStore().secureSetObject(email, kQXRequestEmail);
}

std::map<qint64, QString> QXAPIHelper::categories()
{
    // The position is the id sent with an upload, so "Uncategorized" is 0 and "Nature" 18; a name
    // inserted in the middle would renumber those after it.
    static const char* const names[] = {
        "Uncategorized", "Celebrities", "Film", "Journalism", "Nude", "Black and White",
        "Still Life", "People", "Landscapes", "City and Architecture", "Abstract", "Animals",
        "Macro", "Travel", "Fashion", "Commercial", "Concert", "Sport", "Nature",
        "Performing Arts", "Family", "Street", "Underwater", "Food", "Fine Art", "Wedding",
        "Transportation", "Urban Exploration"};
    std::map<qint64, QString> table;
    for (qint64 id = 0; id < qint64(std::size(names)); ++id)
        table.emplace(id, QXSLocalization::localizedStringForKey(QString::fromLatin1(names[id])));
    return table;
}

std::map<qint64, QString> QXAPIHelper::privacies()
{
    return {{0, QXSLocalization::localizedStringForKey(QStringLiteral("Public"))},
            {1, QXSLocalization::localizedStringForKey(QStringLiteral("Private"))}};
}

// Gives the localized display name, not URL text; an id outside 0 to 27, such as -1, gives
// nothing.
std::optional<QString> QXAPIHelper::urlStringPhotoCategoryForPhotoCategory(qint64 category)
{
    const auto table = categories();
    const auto found = table.find(category);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

std::optional<QString> QXAPIHelper::urlStringPhotoPrivacyForPhotoCategory(qint64 privacy)
{
    const auto table = privacies();
    const auto found = table.find(privacy);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}

void QXAPIHelper::requestTokenAndSecret(TokenReply reply) const
{
    qx_postForQueryReply(QXAPIHelperRequestToken.arg(m_host), std::nullopt, m_consumerKey, m_consumerSecret,
                         {}, {}, std::move(reply));
}

void QXAPIHelper::authenticate500QXUserName(const QString& userName, const QString& password,
                                            TokenReply reply) const
{
    // Copies, not the object: the sheet may replace the current account meanwhile.
    const QXAPIHelper account = *this;
    requestTokenAndSecret([account, userName, password,
                           reply = std::move(reply)](const QVariantMap& requestToken) {
        // Both values go into one arg() call, which replaces them in a single pass. Chained calls
        // would go wrong on a user name "a,b": its encoded form "a%2Cb" holds a "%2" that the
        // second call would fill with the password.
        const QByteArray body = QStringLiteral("x_auth_mode=client_auth&x_auth_username=%1"
                                               "&x_auth_password=%2")
                                    .arg(qx_RFC3986EncodedString(userName),
                                         qx_RFC3986EncodedString(password))
                                    .toUtf8();
        // The request token signs this exchange; if the first one failed, the map is empty and
        // this one goes out signed without a token.
        qx_postForQueryReply(QXAPIHelperAccessToken.arg(account.host()), body, account.consumerKey(),
                             account.consumerSecret(), requestToken.value(QStringLiteral("oauth_token")).toString(),
                             requestToken.value(QStringLiteral("oauth_token_secret")).toString(), reply);
    });
}

QByteArray qx_uploadBody(const QByteArray& jpeg)
{
    QByteArray body;
    body.reserve(jpeg.size() + 512);
    // The JPEG bytes go in raw, so the boundary must not occur in them. The blank line before them
    // ends the part's headers, and the line break after them belongs to the closing delimiter, not
    // to the picture.
    body += "--" + kQXUploadBoundary + "\r\n";
    body += "Content-Type: image/jpeg\r\n";
    body += "Content-Transfer-Encoding: binary\r\n";
    body += "Content-ID: <file>\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"file.jpg\"\r\n";
    body += "Content-Location: file\r\n\r\n";
    body += jpeg;
    body += "\r\n--" + kQXUploadBoundary + "--\r\n\r\n";
    return body;
}

std::optional<QNetworkRequest> QXAPIHelper::urlRequestToUploadPhoto(
    const QByteArray& jpeg, const QString& photoName, const QString& description, qint64 privacy,
    const QVariantMap& exif, qint64 category, QByteArray* bodyOut) const
{
    if (m_authMode == 0 || !qx_isSecureAPIAddress(m_host))
        return std::nullopt;

    // Every value is encoded, so a camera named "A&privacy=0" stays one value.
    QString tail;
    for (const char* key : {"shutter_speed", "focal_length", "aperture", "iso", "camera", "lens",
                            "latitude", "longitude"}) {
        // A missing key sends no field at all, while a key with an empty value sends "&iso=".
        const QString name = QString::fromLatin1(key);
        if (exif.contains(name))
            tail += QChar('&') + name + QChar('=')
                + qx_RFC3986EncodedString(exif.value(name).toString());
    }
    const QString name = photoName.isEmpty() ? QStringLiteral(" ") : photoName;
    const QString text = description.isEmpty() ? QStringLiteral(" ") : description;
    // Joined, not formatted: encoded values hold "%2C"-like text that arg() would take.
    const QString url = m_host + QStringLiteral("/photos/upload?name=")
        + qx_RFC3986EncodedString(name) + QStringLiteral("&description=")
        + qx_RFC3986EncodedString(text) + QStringLiteral("&category=")
        + QString::number(category == -1 ? 0 : category) + QStringLiteral("&privacy=")
        + QString::number(privacy) + tail;
    const QUrl target = QUrl::fromEncoded(url.toUtf8(), QUrl::StrictMode);
    // The signature covers the photo's details through the query; a JPEG begins with the byte
    // 0xFF, which never occurs in UTF-8, so the body adds no fields to it.
    const QByteArray body = qx_uploadBody(jpeg);

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("multipart/form-data; boundary=%1")
                          .arg(QString::fromLatin1(kQXUploadBoundary)));
    request.setRawHeader("Authorization",
                         OAuthorizationHeader(target, QXRequestMethodPOST, body, m_consumerKey,
                                              m_consumerSecret, m_authToken, m_authSecret)
                             .toUtf8());
    // QNetworkRequest carries no body, so the caller has to post exactly these bytes, whose
    // boundary the content type names; a null pointer skips the copy.
    if (bodyOut)
        *bodyOut = body;
    return request;
}
