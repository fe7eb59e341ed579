/*
 * Runs sign-in, upload and sign-out against a local HTTP server and checks what was sent, what the
 * completion got and which notifications were posted. The fixture points the stored API base at
 * that server and swaps the keyring for one in memory, then sets the consumer key, which creates
 * the account helper. Replies are queued before the call that uses them, and the server records
 * the requests for later inspection. Signatures are recomputed from each recorded request. User
 * defaults, the secure store and the current helper are shared beyond one test, so set-up and
 * tear-down both reset stored state.
 */
#include "Classes/Sharing/QX500px/OAuthorizationHeader.h"
#include "Classes/Sharing/QX500px/QXAPIHelper.h"
#include "Classes/Sharing/QX500px/QXApiRequest.h"
#include "Classes/Sharing/QX500px/QXSecureStore.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "LocalHttpServer.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "TestSupport.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString consumerKey = QStringLiteral("ck-123");
const QString consumerSecret = QStringLiteral("cs-456");

// Each test starts signed out, with a memory keyring and the API base on a local server.
class QX500pxTest : public ::testing::Test {
protected:
    // The consumer key comes last because setting it makes a new helper that picks up saved
    // sign-in state. The store, the flag and the base must be in place by then, or state from
    // elsewhere could leak into the test.
    void SetUp() override
    {
        QXSecureStore::setBackendForTesting(keyring);
        QXUserDefaults::standard().remove(kQXRequestOAuthOk);
        QXUserDefaults::standard().setValue(kQX500pxAPIHostSettingKey, server.base());
        QXApiRequest::setConsumerKey(consumerKey, consumerSecret);
    }
    void TearDown() override
    {
        QXSecureStore::setBackendForTesting(nullptr);
        QXUserDefaults::standard().remove(kQX500pxAPIHostSettingKey);
        QXUserDefaults::standard().remove(kQXRequestOAuthOk);
    }

    // Turns the asynchronous sign-in into a plain call. -1 marks "no answer yet" and is also what
    // a timeout returns; the tests expect 0 for success, 1 without a consumer key and 2 for a
    // refusal.
    qint64 signIn(const QString& email, const QString& password)
    {
        qint64 result = -1;
        QXApiRequest::authenticateWithUserName(email, password, [&](qint64 r) { result = r; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return result != -1; }));
        return result;
    }

    void queueTokens(const QByteArray& accessReply)
    {
        // Order matters: the first reply answers the request-token call, the second the
        // access-token call. Tests vary just the second, so a refusal there comes from the
        // exchange step.
        server.queue({200, "oauth_token=rt&oauth_token_secret=rts"});
        server.queue({200, accessReply});
    }

    // Signs in with remembered tokens "at" / "ats".
    void signedIn(bool remember = false)
    {
        // Set before signing in, since it decides whether the new tokens reach the keyring. With
        // the default of false they stay in the helper.
        QXApiRequest::apiHelper()->setIsRemember(remember);
        queueTokens("oauth_token=at&oauth_token_secret=ats");
        ASSERT_EQ(signIn(QStringLiteral("me@example.com"), QStringLiteral("pa ss&word")), 0);
        // Drops the two sign-in requests, so that requests[0] in a test is the first one it causes
        // itself.
        server.requests.clear();
    }

    // done tells a missing answer from an answer whose result and error are both empty.
    struct Outcome {
        bool done = false;
        QVariant result;
        QXRequestError error;
    };
    Outcome upload(const QByteArray& jpeg, const QVariantMap& exif = {})
    {
        Outcome outcome;
        // The name holds a comma, spaces and an accented letter to exercise the encoding, and the
        // null description shows up in the query as a single space. 13 is the category and 1 the
        // privacy.
        QXApiRequest::requestToUploadPhotoImage(jpeg, QStringLiteral("Sunset, à deux"), QString(), 13, 1, exif,
                                                [&](const QVariant& r, const QXRequestError& e) {
                                                    outcome = {true, r, e};
                                                });
        EXPECT_TRUE(testsupport::waitUntil([&] { return outcome.done; }));
        return outcome;
    }

    // Shared with the secure store, so tests can look at or plant saved values directly.
    std::shared_ptr<QXMemorySecureStoreBackend> keyring = std::make_shared<QXMemorySecureStoreBackend>();
    LocalHttpServer server;
};

// Checks a request's Authorization header against the secrets it must be signed with.
void expectSignedWith(const LocalHttpServer::Request& request, const QString& base, const QString& tokenSecret)
{
    const QString header = QString::fromLatin1(request.headers.value("authorization"));
    ASSERT_TRUE(header.startsWith(QStringLiteral("OAuth ")));
    QVariantMap oauth;
    QString signature;
    static const QRegularExpression pair(QStringLiteral("([A-Za-z_]+)=\"([^\"]*)\""));
    for (auto it = pair.globalMatch(header); it.hasNext();) {
        const auto match = it.next();
        const QString value = QUrl::fromPercentEncoding(match.captured(2).toLatin1());
        // The signature is kept apart because it is not among the parameters it signs.
        if (match.captured(1) == QStringLiteral("oauth_signature"))
            signature = value;
        else
            oauth.insert(match.captured(1), value);
    }
    // Rebuilds the full address the client signed: /v1 is cut from the target because the base
    // already ends in it. For example, /v1/oauth/request_token adds /oauth/request_token to the
    // base. The target is already percent-encoded, hence fromEncoded.
    const QUrl url = QUrl::fromEncoded(base.toUtf8() + request.target.mid(request.target.indexOf("/v1") + 3));
    const QString baseString = qx_OAuthSignatureBaseString(url, QString::fromLatin1(request.method),
                                                           request.body, oauth);
    // An empty token secret gives cs-456& and the secret rts gives cs-456&rts.
    const QByteArray key = (qx_RFC3986EncodedString(consumerSecret) + QChar('&')
                            + (tokenSecret.isEmpty() ? QString() : qx_RFC3986EncodedString(tokenSecret)))
                               .toLatin1();
    EXPECT_EQ(signature.toLatin1(),
              QMessageAuthenticationCode::hash(baseString.toLatin1(), key, QCryptographicHash::Sha1).toBase64());
}

} // namespace

TEST_F(QX500pxTest, APlainHttpBaseIsNeverSentTheSignIn)
{
    // A plain listener standing where the base points: nothing may reach it.
    QTcpServer plain;
    // Port 0 lets the system pick a free port, which is then read back for the addresses below.
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] { ++connections; });
    const QString clear = QStringLiteral("http://127.0.0.1:%1/v1").arg(plain.serverPort());
    // Covers http in lower and upper case, another scheme and no scheme. Each must turn into an
    // empty host, and the sign-in must still complete, with 2, instead of hanging.
    for (const QString& base : { clear, QStringLiteral("HTTP://127.0.0.1:%1").arg(plain.serverPort()),
             QStringLiteral("ftp://127.0.0.1/v1"), QStringLiteral("127.0.0.1/v1") }) {
        QXUserDefaults::standard().setValue(kQX500pxAPIHostSettingKey, base);
        EXPECT_TRUE(QXAPIHelperHost().isEmpty()) << base.toStdString();
        QXApiRequest::setConsumerKey(consumerKey, consumerSecret);
        EXPECT_EQ(signIn(QStringLiteral("me@example.com"), QStringLiteral("secret")), 2) << base.toStdString();
    }
    // Nor when a caller hands the clear base itself.
    bool answered = false;
    // Goes past the helper and its host check, so the posting function has to refuse by itself. An
    // empty reply map is how it reports that.
    qx_postForQueryReply(clear + QStringLiteral("/oauth/access_token"), QByteArray("x_auth_password=secret"), consumerKey,
        consumerSecret, {}, {}, [&](const QVariantMap& reply) { answered = reply.isEmpty(); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return answered; }));
    // Gives a late connection time to be noticed; without it the zero below could simply be too
    // early.
    testsupport::spinEventLoop(50);
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(server.requests.isEmpty());

    // The server's own base is accepted, and both extra slashes at its end are removed.
    QXUserDefaults::standard().setValue(kQX500pxAPIHostSettingKey, server.base() + QStringLiteral("//"));
    EXPECT_EQ(QXAPIHelperHost(), server.base());
}

TEST_F(QX500pxTest, SignInExchangesTokensWithXAuth)
{
    queueTokens("oauth_token=at&oauth_token_secret=ats");
    int changed = 0;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXAuthenticationChangedNotification, nullptr, [&](const QXNotification& n) {
            // Adds 1 for a true value and 100 for a false one, so a final 1 proves exactly one
            // notification, carrying true. One of each would give 101.
            changed += n.userInfo.value(kQXNotificationObjectKey).toBool() ? 1 : 100;
        });
    // The space and ampersand in the password would break the form body if it were not encoded:
    // &word would become a separate field.
    EXPECT_EQ(signIn(QStringLiteral("me@example.com"), QStringLiteral("pa ss&word")), 0);
    QXNotificationCenter::defaultCenter().removeObserver(token);

    ASSERT_EQ(server.requests.size(), 2);
    const auto& requestToken = server.requests[0];
    EXPECT_EQ(requestToken.method, "POST");
    EXPECT_EQ(requestToken.target, "/v1/oauth/request_token");
    // There is no token yet at this step, so the header must lack one and the signing key ends in
    // the bare ampersand.
    EXPECT_FALSE(requestToken.headers.value("authorization").contains("oauth_token="));
    expectSignedWith(requestToken, server.base(), {});

    const auto& accessToken = server.requests[1];
    EXPECT_EQ(accessToken.target, "/v1/oauth/access_token");
    const QVariantMap body = qx_parseURLQueryString(QString::fromUtf8(accessToken.body));
    EXPECT_EQ(body.value(QStringLiteral("x_auth_mode")).toString(), QStringLiteral("client_auth"));
    EXPECT_EQ(body.value(QStringLiteral("x_auth_username")).toString(), QStringLiteral("me@example.com"));
    EXPECT_EQ(body.value(QStringLiteral("x_auth_password")).toString(), QStringLiteral("pa ss&word"));
    EXPECT_TRUE(accessToken.headers.value("authorization").contains("oauth_token=\"rt\""));
    // The exchange is signed with the temporary pair rt and rts. The final pair at and ats exists
    // only after its reply.
    expectSignedWith(accessToken, server.base(), QStringLiteral("rts"));

    EXPECT_EQ(changed, 1);
    EXPECT_EQ(QXApiRequest::apiHelper()->authMode(), 1);
    EXPECT_EQ(QXApiRequest::apiHelper()->authToken(), QStringLiteral("at"));
    EXPECT_TRUE(QXAPIHelper::oAuthReady());
}

TEST_F(QX500pxTest, SignInRefusals)
{
    const std::pair<const char*, QByteArray> replies[] = {
        {"empty reply", ""},
        {"no secret", "oauth_token=at"},
        {"fields without tokens", "error=bad"},
    };
    for (const auto& [name, reply] : replies) {
        SCOPED_TRACE(name);
        // The request token still succeeds here, so each of these replies is judged as the
        // access-token answer.
        queueTokens(reply);
        int failed = 0;
        const auto token = QXNotificationCenter::defaultCenter().addObserver(
            QXAuthenticationFailedNotification, nullptr, [&](const QXNotification&) { ++failed; });
        EXPECT_EQ(signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")), 2);
        QXNotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(QXApiRequest::apiHelper()->authMode(), 0);
    }
    // A refused HTTP status is a refusal too.
    server.queue({500, "oops"});
    server.queue({500, "oops"});
    EXPECT_EQ(signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")), 2);

    // Empty e-mail or password: refused at once, nothing sent.
    server.requests.clear();
    // The result is read straight after the call with no wait, so this refusal must reach the
    // completion before the call returns.
    qint64 result = -1;
    QXApiRequest::authenticateWithCompletion([&](qint64 r) { result = r; });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(QX500pxTest, WithoutAConsumerKeyNothingIsSent)
{
    // Empty keys leave no helper at all. Sign-in then answers 1, not the 2 of a refusal, and an
    // upload returns null with code 0 in the request domain.
    QXApiRequest::setConsumerKey({}, {});
    EXPECT_EQ(QXApiRequest::apiHelper(), nullptr);
    EXPECT_EQ(signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")), 1);
    QXRequestError error;
    EXPECT_EQ(QXApiRequest::requestToUploadPhotoImage("jpeg", QStringLiteral("n"), QStringLiteral("d"),
                                                      [&](const QVariant&, const QXRequestError& e) { error = e; }),
              nullptr);
    EXPECT_EQ(error.error.domain(), QXRequestErrorRequestDomain);
    EXPECT_EQ(error.error.code(), 0);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(QX500pxTest, UploadSendsTheMultipartBodyAndTheEncodedQuery)
{
    signedIn();
    server.queue({200, "{\"photo\":{\"id\":7}}"});
    // The length is given because the data contains a zero byte, where a plain C string would
    // stop: 4 bytes, 11 characters and 3 more bytes make 18.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 fake jpeg \x00\xFF\xD9", 18);
    int completed = 0;
    const auto token = QXNotificationCenter::defaultCenter().addObserver(
        QXRequestToUploadPhotoCompleted, nullptr, [&](const QXNotification&) { ++completed; });
    // Unescaped, the camera value would add a second privacy parameter to the query and could make
    // the photo public. It has to arrive as A%26privacy%3D0.
    const Outcome outcome = upload(jpeg, {{QStringLiteral("camera"), QStringLiteral("A&privacy=0")},
                                          {QStringLiteral("latitude"), 48.5},
                                          {QStringLiteral("iso"), 200}});
    QXNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.result.toMap().value(QStringLiteral("photo")).toMap().value(QStringLiteral("id")).toInt(), 7);
    EXPECT_EQ(completed, 1);

    ASSERT_EQ(server.requests.size(), 1);
    const auto& request = server.requests[0];
    // The order is part of the check: iso comes before camera, although the map itself sorts
    // camera first.
    EXPECT_EQ(request.target, "/v1/photos/upload?name=Sunset%2C%20%C3%A0%20deux&description=%20&category=13"
                              "&privacy=1&iso=200&camera=A%26privacy%3D0&latitude=48.5");
    EXPECT_EQ(request.headers.value("content-type"), "multipart/form-data; boundary=----------0xKhTmLb0uNdArY");
    // The delimiter in the body is the header's boundary with two more hyphens in front, and the
    // closing one has two more behind. The JPEG bytes must pass through unchanged between them.
    const QByteArray expected = "------------0xKhTmLb0uNdArY\r\nContent-Type: image/jpeg\r\n"
                                "Content-Transfer-Encoding: binary\r\nContent-ID: <file>\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"file.jpg\"\r\n"
                                "Content-Location: file\r\n\r\n"
        + jpeg + "\r\n------------0xKhTmLb0uNdArY--\r\n\r\n";
    EXPECT_EQ(request.body, expected);
    EXPECT_TRUE(request.headers.value("authorization").contains("oauth_token=\"at\""));
    expectSignedWith(request, server.base(), QStringLiteral("ats"));
    EXPECT_EQ(QXApiRequest::inProgressCount(), 0);
}

TEST_F(QX500pxTest, UploadFailures)
{
    signedIn();
    struct Case {
        int status;
        QByteArray body;
        QString domain;
        qint64 code;
    };
    // 422 and 403 map to API codes 11 and 1. Other statuses, even 201, become connection errors
    // with the status as code, since 200 is the one success. A 200 whose body is not JSON still
    // fails, as an unreadable reply.
    const Case cases[] = {
        {422, "{}", QXRequestAPIDomain, 11},
        {403, "{}", QXRequestAPIDomain, 1},
        {500, "{}", QXRequestErrorConnectionDomain, 500},
        {201, "{}", QXRequestErrorConnectionDomain, 201},
        {200, "<html>not json</html>", QXRequestAPIDomain, QXRequestAPIErrorUnreadableReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.queue({c.status, c.body});
        int failed = 0;
        const auto token = QXNotificationCenter::defaultCenter().addObserver(
            QXRequestToUploadPhotoFailed, nullptr, [&](const QXNotification&) { ++failed; });
        const Outcome outcome = upload("jpeg");
        QXNotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_EQ(outcome.error.error.domain(), c.domain);
        EXPECT_EQ(outcome.error.error.code(), c.code);
        EXPECT_EQ(failed, 1);
        // The mapped code 11 hides the HTTP status, which stays available through the underlying
        // error.
        if (c.status == 422) {
            ASSERT_TRUE(outcome.error.underlying);
            EXPECT_EQ(outcome.error.underlying->error.code(), 422);
        }
    }
}

TEST_F(QX500pxTest, SignedOutUploadIsRefusedAndPostsNothing)
{
    int posted = 0;
    const auto a = QXNotificationCenter::defaultCenter().addObserver(
        QXRequestToUploadPhotoFailed, nullptr, [&](const QXNotification&) { ++posted; });
    const auto b = QXNotificationCenter::defaultCenter().addObserver(
        QXRequestToUploadPhotoCompleted, nullptr, [&](const QXNotification&) { ++posted; });
    QXRequestError error;
    // A consumer key is set but nobody is signed in, hence code 1 where a missing key gives 0. A
    // refusal before sending reaches the completion alone, so neither notification is posted.
    const auto request = QXApiRequest::requestToUploadPhotoImage(
        "jpeg", QStringLiteral("n"), QStringLiteral("d"), [&](const QVariant&, const QXRequestError& e) { error = e; });
    QXNotificationCenter::defaultCenter().removeObserver(a);
    QXNotificationCenter::defaultCenter().removeObserver(b);
    EXPECT_EQ(request, nullptr);
    EXPECT_EQ(error.error.domain(), QXRequestErrorRequestDomain);
    EXPECT_EQ(error.error.code(), 1);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(QX500pxTest, RememberedTokensSurviveANewAccountAndSignOutClearsThem)
{
    signedIn(/*remember=*/true);
    QXApiRequest::apiHelper()->setEmail(QStringLiteral("me@example.com"));
    EXPECT_EQ(keyring->values.value(kQXRequestOAuthToken).toString(), QStringLiteral("at"));
    // Replaces the helper, so the values checked next can't come from its memory and must have
    // been read back from storage.
    QXApiRequest::setConsumerKey(consumerKey, consumerSecret);
    EXPECT_EQ(QXApiRequest::apiHelper()->authMode(), 1);
    EXPECT_EQ(QXApiRequest::apiHelper()->authToken(), QStringLiteral("at"));
    EXPECT_EQ(QXApiRequest::apiHelper()->authSecret(), QStringLiteral("ats"));
    EXPECT_EQ(QXApiRequest::apiHelper()->email(), QStringLiteral("me@example.com"));

    QXApiRequest::removeUserAuthentication();
    // The whole store has to be empty, not just the two tokens.
    EXPECT_TRUE(keyring->values.isEmpty());
    EXPECT_EQ(QXApiRequest::apiHelper()->authMode(), 0);
}

TEST_F(QX500pxTest, NotRememberedNothingIsKept)
{
    signedIn(/*remember=*/false);
    EXPECT_TRUE(keyring->values.isEmpty());
    // Being ready does not depend on the keyring: the sign-in counts although nothing was saved.
    EXPECT_TRUE(QXAPIHelper::oAuthReady());
    // With no saved secret the account signs with a single space.
    QXUserDefaults::standard().remove(kQXRequestOAuthOk);
    QXApiRequest::setConsumerKey(consumerKey, consumerSecret);
    EXPECT_EQ(QXApiRequest::apiHelper()->authMode(), 0);
    EXPECT_EQ(QXApiRequest::apiHelper()->authSecret(), QStringLiteral(" "));
    // An explicit host reads nothing saved.
    keyring->values.insert(kQXRequestOAuthToken, QStringLiteral("saved"));
    // With both the flag and a token saved, the explicit host is what keeps this helper signed
    // out.
    QXUserDefaults::standard().setValue(kQXRequestOAuthOk, true);
    const QXAPIHelper explicitHost(QStringLiteral("http://example.invalid"), consumerKey, consumerSecret);
    EXPECT_EQ(explicitHost.authMode(), 0);
    EXPECT_TRUE(explicitHost.authToken().isEmpty());
}

TEST_F(QX500pxTest, TheLogNeverHoldsATokenASecretOrAPassword)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    QXLogger::instance().setOutputPath(logPath);
    signedIn(/*remember=*/true);
    server.queue({500, "{}"});
    upload("jpeg");
    QXApiRequest::removeUserAuthentication();
    // Signed out by now, so this call is refused and leaves a log line. The empty completion must
    // be accepted.
    QXApiRequest::requestToUploadPhotoImage("jpeg", QStringLiteral("n"), QStringLiteral("d"), {});
    QXLogger::instance().setOutputPath({});

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Proves that something was logged; the absence checks below would also pass on an empty file.
    // The token "at" can't be searched for this way, because the word "authenticated" contains it.
    EXPECT_TRUE(text.contains("authenticated")); // the refusal was logged
    for (const char* secret : {"ats", "rts", "pa ss&word", "pa%20ss", "cs-456"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(text.contains(secret));
    }
}

TEST(QX500pxTables, CategoriesAndPrivacies)
{
    const auto categories = QXAPIHelper::categories();
    // 28 entries with 0 as the first key and 27 as the last leave no gap between them. 28 and -1
    // lie just outside and must give no value.
    ASSERT_EQ(categories.size(), 28u);
    EXPECT_EQ(categories.begin()->first, 0);
    EXPECT_EQ(categories.rbegin()->first, 27);
    EXPECT_EQ(categories.at(13), QStringLiteral("Travel"));
    EXPECT_EQ(QXAPIHelper::urlStringPhotoCategoryForPhotoCategory(28), std::nullopt);
    EXPECT_EQ(QXAPIHelper::urlStringPhotoCategoryForPhotoCategory(-1), std::nullopt);
    EXPECT_EQ(QXAPIHelper::privacies().at(1), QStringLiteral("Private"));
    EXPECT_EQ(QXAPIHelper::urlStringPhotoPrivacyForPhotoCategory(2), std::nullopt);
}
