/*
 * Builds a signed OAuth header: a nonce and a timestamp go into a parameter map, the base string
 * merges that map with the URL's query and the body's form fields, and the HMAC of that string
 * joins the map before it is written out. The query parser also reads the server's replies and the
 * encoder also writes request text, so a change to either affects both. The test hooks are shared
 * state, guarded by one mutex.
 */
#include "Classes/Sharing/QX500px/OAuthorizationHeader.h"

#include "Platform/QXUUID.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace {

std::mutex hooksMutex;
std::function<QString()> nonceHook;
std::function<qint64()> clockHook;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding: a stray "%" or bytes that are not UTF-8 give nothing.
std::optional<QString> percentDecoded(const QString& text)
{
    // Escapes are gathered as bytes and decoded together at the end, since one character may span
    // several: "%C3%A9" gives 12*16+3 = 195 and 10*16+9 = 169, the two bytes of "é".
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        // Two digits must follow: in "%4" the size is 2 and i + 2 is 2, so it fails.
        if (i + 2 >= in.size())
            return std::nullopt;
        const int high = hexValue(in[i + 1]);
        const int low = hexValue(in[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<QString> utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// An entry of `from` replaces one of the same name, lists included, so the call order in the base
// string decides: query over OAuth parameters, body over query.
void addEntries(QVariantMap& into, const QVariantMap& from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        into.insert(it.key(), it.value());
}

QVariantMap oauthParameters(const QString& consumerKey, const QString& token)
{
    QString nonce;
    qint64 seconds = 0;
    {
        // One lock covers both reads, so nonce and clock come from the same hook setup; a hook
        // must not call the setter, as the mutex is not recursive.
        std::lock_guard lock(hooksMutex);
        nonce = nonceHook ? nonceHook() : qx_GUID();
        seconds = clockHook ? clockHook() : QDateTime::currentSecsSinceEpoch();
    }
    QVariantMap parameters{
        {QStringLiteral("oauth_nonce"), nonce},
        {QStringLiteral("oauth_timestamp"), QString::number(qint32(seconds))},
        {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
        {QStringLiteral("oauth_version"), QStringLiteral("1.0")},
        {QStringLiteral("oauth_consumer_key"), consumerKey},
    };
    if (!token.isEmpty())
        parameters.insert(QStringLiteral("oauth_token"), token);
    return parameters;
}

} // namespace

QString qx_RFC3986EncodedString(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, or a byte such as 0xC3 could turn negative and index `hex` out of range; 0xC3
        // >> 4 is 12 and 0xC3 & 0xF is 3, giving "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
            || byte == '~';
        if (unreserved) {
            out.append(QChar(byte));
        } else {
            out.append(QChar('%'));
            out.append(QChar(hex[byte >> 4]));
            out.append(QChar(hex[byte & 0xF]));
        }
    }
    return out;
}

QVariantMap qx_parseURLQueryString(const QString& query)
{
    QVariantMap result;
    if (query.isEmpty())
        return result;
    const QString brackets = QStringLiteral("[]");
    for (const QString& piece : query.split(QChar('&'))) {
        // "a=" counts with an empty value, "a" and "a=b=c" are dropped; an "=" inside a value must
        // arrive as "%3D". A "+" stays a plus.
        const QStringList parts = piece.split(QChar('='));
        if (parts.size() != 2)
            continue;
        const std::optional<QString> value = percentDecoded(parts[1]);
        if (!value)
            continue;
        QString name = parts[0];
        // A plain name seen twice keeps its last value, while "tag[]=x&tag[]=y" becomes "tag" with
        // the list x, y.
        if (name.endsWith(brackets)) {
            name.remove(brackets);
            QStringList list = result.value(name).toStringList();
            list.append(*value);
            result.insert(name, list);
        } else {
            result.insert(name, *value);
        }
    }
    return result;
}

QString qx_GUID()
{
    return qxNewUUIDString();
}

void qx_setOAuthNonceAndClockForTesting(std::function<QString()> nonce,
                                        std::function<qint64()> secondsSinceEpoch)
{
    std::lock_guard lock(hooksMutex);
    nonceHook = std::move(nonce);
    clockHook = std::move(secondsSinceEpoch);
}

QString qx_OAuthSignatureBaseString(const QUrl& url, const QString& method,
                                    const std::optional<QByteArray>& body,
                                    const QVariantMap& oauthParameters)
{
    QVariantMap signedParameters = oauthParameters;
    addEntries(signedParameters, qx_parseURLQueryString(url.query(QUrl::FullyEncoded)));
    if (body) {
        if (const std::optional<QString> text = utf8Text(*body))
            addEntries(signedParameters, qx_parseURLQueryString(*text));
    }

    QStringList pairs;
    for (auto it = signedParameters.cbegin(); it != signedParameters.cend(); ++it) {
        const QString name = qx_RFC3986EncodedString(it.key());
        // The parser cut "[]" off list names, so it is put back here in encoded form, one pair per
        // element.
        if (it.value().typeId() == QMetaType::QStringList) {
            for (const QString& element : it.value().toStringList())
                pairs.append(name + QStringLiteral("%5B%5D=") + qx_RFC3986EncodedString(element));
        } else {
            pairs.append(name + QChar('=') + qx_RFC3986EncodedString(it.value().toString()));
        }
    }
    // The map's order is not enough: list elements keep the order they arrived in, so the
    // finished, encoded pairs are sorted.
    std::sort(pairs.begin(), pairs.end());

    const QString baseURL = url.scheme() + QStringLiteral("://") + url.host()
        + url.path(QUrl::FullyEncoded);
    // Pairs get encoded a second time: the value "A B" is "A%20B" in its pair and "A%2520B" in the
    // base string.
    return qx_RFC3986EncodedString(method) + QChar('&') + qx_RFC3986EncodedString(baseURL)
        + QChar('&') + qx_RFC3986EncodedString(pairs.join(QChar('&')));
}

QString OAuthorizationHeader(const QUrl& url, const QString& method,
                             const std::optional<QByteArray>& body, const QString& consumerKey,
                             const QString& consumerSecret, const QString& token,
                             const QString& tokenSecret)
{
    QVariantMap parameters = oauthParameters(consumerKey, token);
    const QString baseString = qx_OAuthSignatureBaseString(url, method, body, parameters);
    const QString key = qx_RFC3986EncodedString(consumerSecret) + QChar('&')
        + (tokenSecret.isEmpty() ? QString() : qx_RFC3986EncodedString(tokenSecret));
    // Both strings are plain ASCII after encoding, so toLatin1 loses nothing.
    const QByteArray digest = QMessageAuthenticationCode::hash(
        baseString.toLatin1(), key.toLatin1(), QCryptographicHash::Sha1);
    // Added only after signing, since the signature cannot cover itself. The 20-byte digest gives
    // 28 Base64 characters ending in "=", which is written as "%3D" below.
    parameters.insert(QStringLiteral("oauth_signature"), QString::fromLatin1(digest.toBase64()));

    QStringList entries;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        entries.append(qx_RFC3986EncodedString(it.key()) + QStringLiteral("=\"")
                       + qx_RFC3986EncodedString(it.value().toString()) + QChar('"'));
    return QStringLiteral("OAuth ") + entries.join(QStringLiteral(", "));
}
