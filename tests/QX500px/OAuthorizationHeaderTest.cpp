/*
 * Checks OAuth 1.0 request signing and the string helpers it rests on. Headers are built with a
 * replaceable nonce and clock, split back into fields, and compared with known signatures or with
 * an HMAC-SHA1 computed here over the base string. The nonce and clock hooks outlive the call that
 * sets them, so a test that sets them has to clear them before it ends. Base string, encoder,
 * parser and GUID checks call their functions directly.
 */
#include "Classes/Sharing/QX500px/OAuthorizationHeader.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Fixed nonce and clock for one test, released at its end.
struct FixedNonceAndClock {
    // Both lambdas capture by value, so they outlive the constructor's arguments. Two of these
    // objects must not overlap, because the first destructor to run clears the hooks for both.
    FixedNonceAndClock(QString nonce, qint64 seconds)
    {
        qx_setOAuthNonceAndClockForTesting([nonce] { return nonce; }, [seconds] { return seconds; });
    }
    ~FixedNonceAndClock() { qx_setOAuthNonceAndClockForTesting({}, {}); }
};

// Collects the name="value" pairs and undoes their percent-encoding, so "a%2Bb%3D" comes back as
// a+b=. A name that occurs twice keeps its last value, so the map's size counts distinct names.
QMap<QString, QString> headerFields(const QString& header)
{
    QMap<QString, QString> fields;
    static const QRegularExpression pair(QStringLiteral("([A-Za-z_]+)=\"([^\"]*)\""));
    for (auto it = pair.globalMatch(header); it.hasNext();) {
        const auto match = it.next();
        fields.insert(match.captured(1), QUrl::fromPercentEncoding(match.captured(2).toLatin1()));
    }
    return fields;
}

const QUrl photos(QStringLiteral("http://photos.example.net/photos?file=vacation.jpg&size=original"));

} // namespace

TEST(OAuthorizationHeader, SignsThePublishedExamples)
{
    struct Case {
        const char* nonce;
        qint64 timestamp;
        const char* signature;
    };
    const Case cases[] = {
        {"chapoyew", 137131202, "znXwoD0hsG+hzGd1fDzlD5f5P0g="},
        {"kllo9940pd9333jh", 1191242096, "tR3+Ty81lMeYAr/Fid0kMTYa/WM="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nonce);
        // Built inside the loop so that its destructor clears the hooks before the next case sets
        // its own, even when an ASSERT returns early.
        FixedNonceAndClock fixed(QString::fromLatin1(c.nonce), c.timestamp);
        const QString header = OAuthorizationHeader(
            photos, QStringLiteral("GET"), std::nullopt, QStringLiteral("dpf43f3p2l4k3l03"),
            QStringLiteral("kd94hf93k423kf44"), QStringLiteral("nnpp935s01sl7vtp"),
            QStringLiteral("pfkkdhi9sl3r4s00"));
        ASSERT_TRUE(header.startsWith(QStringLiteral("OAuth ")));
        EXPECT_FALSE(header.contains(QStringLiteral("realm")));
        const auto fields = headerFields(header);
        EXPECT_EQ(fields.value(QStringLiteral("oauth_signature")), QString::fromLatin1(c.signature));
        EXPECT_EQ(fields.value(QStringLiteral("oauth_nonce")), QString::fromLatin1(c.nonce));
        // Nothing from the query goes into the header.
        EXPECT_FALSE(fields.contains(QStringLiteral("file")));
        // The seven are consumer key, nonce, signature, signature method, timestamp, token and
        // version.
        EXPECT_EQ(fields.size(), 7);
    }
}

TEST(OAuthorizationHeader, BaseStringOfTheFirstExample)
{
    const QVariantMap oauth{
        {QStringLiteral("oauth_consumer_key"), QStringLiteral("dpf43f3p2l4k3l03")},
        {QStringLiteral("oauth_nonce"), QStringLiteral("chapoyew")},
        {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
        {QStringLiteral("oauth_timestamp"), QStringLiteral("137131202")},
        {QStringLiteral("oauth_token"), QStringLiteral("nnpp935s01sl7vtp")},
        {QStringLiteral("oauth_version"), QStringLiteral("1.0")}};
    // Three parts are joined by bare ampersands: method, address without its query, and the sorted
    // parameters, where file comes before the oauth_ names and size after them. Inside a part, =
    // and & become %3D and %26, so they can't pass for separators.
    EXPECT_EQ(qx_OAuthSignatureBaseString(photos, QStringLiteral("GET"), std::nullopt, oauth),
              QStringLiteral(
                  "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_"
                  "key%3Ddpf43f3p2l4k3l03%26oauth_nonce%3Dchapoyew%26oauth_signature_method%3DHMAC-"
                  "SHA1%26oauth_timestamp%3D137131202%26oauth_token%3Dnnpp935s01sl7vtp%26oauth_"
                  "version%3D1.0%26size%3Doriginal"));
}

TEST(OAuthorizationHeader, WithoutATokenTheKeyEndsInAmpersand)
{
    FixedNonceAndClock fixed(QStringLiteral("n"), 1);
    const QString header = OAuthorizationHeader(photos, QStringLiteral("POST"), std::nullopt,
                                                QStringLiteral("key"), QStringLiteral("secret"));
    const auto fields = headerFields(header);
    EXPECT_FALSE(fields.contains(QStringLiteral("oauth_token")));
    QVariantMap oauth;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key() != QStringLiteral("oauth_signature"))
            oauth.insert(it.key(), it.value());
    const QString base = qx_OAuthSignatureBaseString(photos, QStringLiteral("POST"), std::nullopt, oauth);
    EXPECT_FALSE(base.contains(QStringLiteral("oauth_token")));
    // The key is consumer secret, ampersand, token secret. With no token the last part is empty
    // but the ampersand stays, which gives secret&.
    const QByteArray expected =
        QMessageAuthenticationCode::hash(base.toLatin1(), "secret&", QCryptographicHash::Sha1).toBase64();
    EXPECT_EQ(fields.value(QStringLiteral("oauth_signature")).toLatin1(), expected);
}

TEST(OAuthorizationHeader, ASingleSpaceSecretSignsAsPercentTwenty)
{
    FixedNonceAndClock fixed(QStringLiteral("n"), 1);
    const auto fields = headerFields(OAuthorizationHeader(
        photos, QStringLiteral("GET"), std::nullopt, QStringLiteral("k"), QStringLiteral("s"),
        QStringLiteral("t"), QStringLiteral(" ")));
    QVariantMap oauth;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key() != QStringLiteral("oauth_signature"))
            oauth.insert(it.key(), it.value());
    // A single space counts as a real token secret: it is encoded to %20 and the key becomes
    // s&%20. Trimming it would give s& and a different signature.
    const QString base = qx_OAuthSignatureBaseString(photos, QStringLiteral("GET"), std::nullopt, oauth);
    EXPECT_EQ(fields.value(QStringLiteral("oauth_signature")).toLatin1(),
              QMessageAuthenticationCode::hash(base.toLatin1(), "s&%20", QCryptographicHash::Sha1).toBase64());
}

TEST(OAuthorizationHeader, SignsFormBodiesListsAndDropsThePort)
{
    const QVariantMap oauth{{QStringLiteral("oauth_nonce"), QStringLiteral("n")}};
    // Parameters are encoded once by themselves and again as part of the base string: tag[]
    // becomes tag%5B%5D and then tag%255B%255D. The body's %C3%A9 is decoded first, so it ends as
    // %25C3%25A9 and not one level deeper.
    const QString withPort = qx_OAuthSignatureBaseString(
        QUrl(QStringLiteral("https://api.example.com:8443/v1/x?tag[]=x&tag[]=y")), QStringLiteral("POST"),
        QByteArray("a=1&b=%C3%A9"), oauth);
    EXPECT_TRUE(withPort.startsWith(QStringLiteral("POST&https%3A%2F%2Fapi.example.com%2Fv1%2Fx&")));
    EXPECT_TRUE(withPort.contains(QStringLiteral("tag%255B%255D%3Dx%26tag%255B%255D%3Dy")));
    EXPECT_TRUE(withPort.contains(QStringLiteral("a%3D1%26b%3D%25C3%25A9")));
    // A body that is not UTF-8 (a JPEG) adds nothing.
    const QString binary = qx_OAuthSignatureBaseString(QUrl(QStringLiteral("http://h/p")), QStringLiteral("POST"),
                                                       QByteArray("a=1\xff\xfe", 5), oauth);
    EXPECT_FALSE(binary.contains(QStringLiteral("a%3D1")));
}

TEST(OAuthorizationHeader, TwoCallsInOneSecondDiffer)
{
    // The empty first argument leaves the nonce to its normal source while the clock stands still
    // at 1000, so the nonce alone can make the headers differ.
    qx_setOAuthNonceAndClockForTesting({}, [] { return qint64(1000); });
    const QString a = OAuthorizationHeader(photos, QStringLiteral("GET"), std::nullopt,
                                           QStringLiteral("k"), QStringLiteral("s"));
    const QString b = OAuthorizationHeader(photos, QStringLiteral("GET"), std::nullopt,
                                           QStringLiteral("k"), QStringLiteral("s"));
    qx_setOAuthNonceAndClockForTesting({}, {});
    EXPECT_NE(headerFields(a).value(QStringLiteral("oauth_nonce")), headerFields(b).value(QStringLiteral("oauth_nonce")));
    EXPECT_NE(headerFields(a).value(QStringLiteral("oauth_signature")),
              headerFields(b).value(QStringLiteral("oauth_signature")));
}

TEST(OAuthAdditions, EncodesOnlyTheUnreservedBytesAsThemselves)
{
    // Encoding works on UTF-8 bytes, so one accented letter gives two escapes, and a space gives
    // %20, not a plus sign.
    const std::pair<const char*, const char*> cases[] = {
        {"a b", "a%20b"}, {"\xC3\xA9", "%C3%A9"}, {"~-._Az09", "~-._Az09"}, {"a+b&c=d/", "a%2Bb%26c%3Dd%2F"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(qx_RFC3986EncodedString(QString::fromUtf8(in)), QString::fromLatin1(out));
    }
}

TEST(OAuthAdditions, ParsesQueryStrings)
{
    EXPECT_TRUE(qx_parseURLQueryString(QString()).isEmpty());
    // A pair with two equals signs is dropped, while d= is kept with an empty value.
    const QVariantMap odd = qx_parseURLQueryString(QStringLiteral("a=b=c&d="));
    EXPECT_EQ(odd.keys(), QStringList{QStringLiteral("d")});
    EXPECT_EQ(odd.value(QStringLiteral("d")).toString(), QString());

    // Names ending in [] gather into a list stored without the brackets, and a repeated plain name
    // keeps its last value, here 2. %G1 is no valid escape, so its pair is dropped, and a plus
    // sign is not turned into a space.
    const QVariantMap lists = qx_parseURLQueryString(QStringLiteral("tag[]=x&tag[]=y&n=%C3%A9&n=2&bad=%G1&plus=a+b"));
    EXPECT_EQ(lists.value(QStringLiteral("tag")).toStringList(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(lists.value(QStringLiteral("n")).toString(), QStringLiteral("2"));
    EXPECT_FALSE(lists.contains(QStringLiteral("bad")));
    EXPECT_EQ(lists.value(QStringLiteral("plus")).toString(), QStringLiteral("a+b"));
}

TEST(OAuthAdditions, GUIDsAreFreshUUIDs)
{
    const QString a = qx_GUID();
    EXPECT_EQ(a.size(), 36);
    EXPECT_EQ(a.count(QChar('-')), 4);
    EXPECT_NE(a, qx_GUID());
}
