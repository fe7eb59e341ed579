#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

// The value of an OAuth 1.0a "Authorization" header signed with HMAC-SHA1.
// The signature covers the OAuth parameters, the URL's query and, when the body
// is UTF-8 text, the body's form fields; a binary body (a JPEG upload) adds
// nothing. An empty token means "no token"; an empty token secret leaves the
// signing key ending in "&".
QString OAuthorizationHeader(const QUrl& url, const QString& method,
                             const std::optional<QByteArray>& body, const QString& consumerKey,
                             const QString& consumerSecret, const QString& token = {},
                             const QString& tokenSecret = {});

// A query string as a dictionary: only pieces with exactly one "=" count, names
// are kept as written, values are percent-decoded (a value that does not decode
// is skipped), names ending in "[]" collect their values in a QStringList.
QVariantMap qx_parseURLQueryString(const QString& query);

// RFC 3986 percent-encoding of the UTF-8 bytes: only letters, digits, "-", ".",
// "_" and "~" are copied.
QString qx_RFC3986EncodedString(const QString& text);

// A new UUID as 36 characters.
QString qx_GUID();

// Tests only: fixed nonce and clock (seconds since 1970) for the next headers.
// Pass empty functions to go back to qx_GUID and the system clock.
void qx_setOAuthNonceAndClockForTesting(std::function<QString()> nonce,
                                        std::function<qint64()> secondsSinceEpoch);

// The signature base string the header above signs; exposed for tests.
QString qx_OAuthSignatureBaseString(const QUrl& url, const QString& method,
                                    const std::optional<QByteArray>& body,
                                    const QVariantMap& oauthParameters);
