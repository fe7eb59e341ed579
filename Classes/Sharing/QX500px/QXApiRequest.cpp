/*
 * Sends POST requests to 500px and keeps the one account they are made for. An upload asks the
 * account's helper to build the request, wraps the caller's completion so that notifications go
 * out first, and starts a request object that finish() or cancel() ends exactly once through
 * complete(). A running request is owned by a shared set until its completion has returned, so
 * callers may drop their pointer. The account must be set with setConsumerKey() before signing in
 * or uploading; otherwise both are refused at once. The mutex covers the set only, not the
 * account.
 */
#include "Classes/Sharing/QX500px/QXApiRequest.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <mutex>
#include <set>

namespace {

// Guards the set below. It is not recursive, so no code that could call back into this class may
// run while it is held.
std::mutex inProgressMutex;
std::set<std::shared_ptr<QXApiRequest>>& inProgress()
{
    static std::set<std::shared_ptr<QXApiRequest>> requests;
    return requests;
}

// Null until setConsumerKey() gets both a key and a secret. The pointer is replaced as a whole, so
// a raw pointer taken from apiHelper() must not be kept across a later setConsumerKey().
std::unique_ptr<QXAPIHelper>& currentHelper()
{
    static std::unique_ptr<QXAPIHelper> helper;
    return helper;
}

// Leaves the URL empty; finish() fills it in afterwards, while refusals and cancellations have
// none.
QXRequestError requestError(const QString& domain, qint64 code, const QString& description)
{
    return {QXError(domain, code, description), {}, nullptr};
}

// Rewords HTTP refusals for the user and keeps the original as the underlying error. A 403 becomes
// "api error" 1 and a 422 becomes "api error" 11, while a 500, a network failure or a cancellation
// passes through unchanged. The domain is checked first because codes of other domains are not
// HTTP statuses.
QXRequestError uploadError(const QXRequestError& error)
{
    const qint64 code = error.error.code();
    const bool http = error.error.domain() == QXRequestErrorConnectionDomain;
    if (http && (code == 400 || code == 403 || code == 404))
        return {QXError(QXRequestAPIDomain, QXRequestAPIErrorRefused,
                        QStringLiteral("The server refused the photo.")),
                error.url, std::make_shared<QXRequestError>(error)};
    if (http && code == 422)
        return {QXError(QXRequestAPIDomain, QXRequestAPIErrorUnprocessable,
                        QStringLiteral("The server did not accept the photo.")),
                error.url, std::make_shared<QXRequestError>(error)};
    return error;
}

QVariantMap errorInfo(const QXRequestError& error)
{
    return {{kQXNotificationObjectKey,
             QVariantMap{{QStringLiteral("domain"), error.error.domain()},
                         {QStringLiteral("code"), error.error.code()},
                         {QStringLiteral("description"), error.error.localizedDescription()}}}};
}

} // namespace

QXApiRequest::QXApiRequest(QNetworkRequest request, QByteArray body, Completion completion)
    : m_requestCompletionBlock(std::move(completion)), m_urlRequest(std::move(request)),
      m_body(std::move(body))
{
}

// Disconnects first because abort() emits finished, which must not reach a request that is being
// destroyed. The completion is not called from here.
QXApiRequest::~QXApiRequest()
{
    if (m_reply) {
        m_reply->disconnect();
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void QXApiRequest::start()
{
    // A request is good for one run: after it has finished, failed or been cancelled, even before
    // starting, it cannot be started again.
    if (m_requestStatus != New) {
        QXLOG(QStringLiteral("Attempt to start existing request. Ignoring."));
        return;
    }
    m_requestStatus = Started;
    m_reply = qx500pxNetworkManager().post(m_urlRequest, m_body);
    std::weak_ptr<QXApiRequest> weak = weak_from_this();
    QNetworkReply* reply = m_reply;
    // The lambda holds only a weak reference, so it does not keep the request alive. The reply
    // itself is deleted here whether or not the request still exists, and deleteLater() is needed
    // because the reply is still emitting its signal.
    QObject::connect(reply, &QNetworkReply::finished, reply, [weak, reply] {
        if (const auto self = weak.lock())
            self->finish(reply);
        reply->deleteLater();
    });
    // From here on the set owns the request, and complete() ends that. The object must belong to a
    // shared_ptr, or the weak pointer is empty and the reply goes unheard.
    if (const auto self = weak.lock())
        addRequestToInProgressMutableSet(self);
}

// Checks the HTTP status, then the transport, then the JSON. The order matters: Qt also reports a
// 404 as a reply error, so testing reply->error() first would give its own code 203 in the network
// domain instead of 404, and uploadError() would not recognise it.
void QXApiRequest::finish(QNetworkReply* reply)
{
    if (m_requestStatus != Started)
        return;
    // The lambda in start() deletes the reply, so the destructor and cancel() must no longer touch
    // it.
    m_reply = nullptr;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is invalid when no HTTP answer arrived, for example after a failed host
    // lookup; that case falls through to the network error. A 201 counts as a failure here too.
    if (status.isValid() && status.toInt() != 200) {
        m_requestStatus = Failed;
        QXRequestError error = requestError(QXRequestErrorConnectionDomain, status.toInt(),
                                            QStringLiteral("The server answered %1.").arg(status.toInt()));
        error.url = m_urlRequest.url();
        complete({}, error);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        m_requestStatus = Failed;
        // The query is left out of the log because it can carry request parameters.
        QXLOG(QStringLiteral("QXApiRequest to %1 failed with error: %2")
                  .arg(m_urlRequest.url().toString(QUrl::RemoveQuery), reply->errorString()));
        QXRequestError error = requestError(QXRequestNetworkDomain, reply->error(),
                                            reply->errorString());
        error.url = m_urlRequest.url();
        complete({}, error);
        return;
    }
    QJsonParseError parseError;
    // An empty body is a parse error as well, so a 200 without content ends as Failed with code 2.
    const QJsonDocument json = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // A 200 whose body is not JSON did not do what was asked.
        m_requestStatus = Failed;
        QXRequestError error = requestError(QXRequestAPIDomain, QXRequestAPIErrorUnreadableReply,
                                            QStringLiteral("The server's reply could not be read."));
        error.url = m_urlRequest.url();
        complete({}, error);
        return;
    }
    m_requestStatus = Finished;
    complete(json.toVariant(), {});
}

// Also ends a request that was never started, and its completion still runs, with code 4 of the
// request domain. Once a request has ended the call does nothing, so the completion is not
// repeated.
void QXApiRequest::cancel()
{
    if (m_requestStatus != Started && m_requestStatus != New)
        return;
    m_requestStatus = Cancelled;
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        // abort() emits finished at once, so the connection must go first. That also removes the
        // lambda that would have deleted the reply, hence the deleteLater() here.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
    complete({}, requestError(QXRequestErrorRequestDomain, 4, QStringLiteral("The request was cancelled.")));
}

// The single exit for success, failure and cancellation. Callers set the final status first, so
// the callback already sees it.
void QXApiRequest::complete(const QVariant& result, const QXRequestError& error)
{
    // Held until the end: removing it from the set may release the last reference.
    const auto keep = shared_from_this();
    // Moved out of the member so that whatever the callback captured is released right after it
    // ran, even if the caller keeps the request.
    if (const Completion completion = std::move(m_requestCompletionBlock))
        completion(result, error);
    // Comes after the callback, so inProgressCount() still includes this request while the
    // callback runs.
    removeRequestFromInProgressMutableSet(this);
}

QXAPIHelper* QXApiRequest::apiHelper()
{
    return currentHelper().get();
}

void QXApiRequest::setConsumerKey(const QString& consumerKey, const QString& consumerSecret)
{
    // The keys are settings, empty until configured: without them there is no account, so
    // nothing is ever sent unsigned.
    if (consumerKey.isEmpty() || consumerSecret.isEmpty())
        currentHelper().reset();
    else
        currentHelper() = std::make_unique<QXAPIHelper>(QString(), consumerKey, consumerSecret);
}

// A token without its secret, or the reverse, counts as signed out: the helper goes to no
// authentication and observers receive false.
void QXApiRequest::setAuthToken(const QString& authToken, const QString& authSecret)
{
    const bool both = !authToken.isEmpty() && !authSecret.isEmpty();
    if (QXAPIHelper* helper = apiHelper()) {
        if (both)
            helper->setAuthModeToOAuthWithAuthToken(authToken, authSecret);
        else
            helper->setAuthModeToNoAuth();
    }
    QXNotificationCenter::defaultCenter().post(QXAuthenticationChangedNotification, nullptr,
                                               {{kQXNotificationObjectKey, both}});
}

void QXApiRequest::removeUserAuthentication()
{
    setAuthToken({}, {});
}

// Signs in with the email and password held by the helper. If either is empty the completion gets
// 2 before this returns, without asking the server.
void QXApiRequest::authenticateWithCompletion(AuthCompletion completion)
{
    QXAPIHelper* helper = apiHelper();
    const QString email = helper ? helper->email() : QString();
    const QString password = helper ? helper->passwd() : QString();
    if (email.isEmpty() || password.isEmpty()) {
        if (completion)
            completion(2);
        return;
    }
    authenticateWithUserName(email, password, std::move(completion));
}

void QXApiRequest::authenticateWithUserName(const QString& userName, const QString& password,
                                            AuthCompletion completion)
{
    QXAPIHelper* helper = apiHelper();
    if (!helper) {
        if (completion)
            completion(1);
        // The empty completion means this only writes the log line; the caller has already had its
        // 1.
        generateNoConsumerKeyError({});
        return;
    }
    helper->authenticate500QXUserName(
        userName, password, [completion = std::move(completion)](const QVariantMap& reply) {
            // A missing key reads as an empty string, so an empty or unexpected reply takes the
            // refusal path below.
            const QString token = reply.value(QStringLiteral("oauth_token")).toString();
            const QString secret = reply.value(QStringLiteral("oauth_token_secret")).toString();
            // Only a reply with both tokens signs in; anything else is a refusal.
            if (!token.isEmpty() && !secret.isEmpty()) {
                // Runs before the completion so that the callback finds the tokens in place. It
                // looks the helper up again, so the tokens go to the account current when the
                // reply arrives.
                setAuthToken(token, secret);
                if (completion)
                    completion(0);
                return;
            }
            QXNotificationCenter::defaultCenter().post(QXAuthenticationFailedNotification);
            if (completion)
                completion(2);
        });
}

// Returns a request that is already running. On a refusal it returns nullptr, and by then the
// completion has already been called with the error.
std::shared_ptr<QXApiRequest> QXApiRequest::requestToUploadPhotoImage(
    const QByteArray& jpeg, const QString& name, const QString& description, qint64 category,
    qint64 privacy, const QVariantMap& exif, Completion completion)
{
    QXAPIHelper* helper = apiHelper();
    if (!helper) {
        generateNoConsumerKeyError(completion);
        return nullptr;
    }
    QByteArray body;
    // The helper takes privacy and EXIF before the category, unlike this method. Without a value
    // no request could be built, which is reported as not being signed in.
    const std::optional<QNetworkRequest> request =
        helper->urlRequestToUploadPhoto(jpeg, name, description, privacy, exif, category, &body);
    if (!request) {
        generateNotLoggedInError(completion);
        return nullptr;
    }
    // The completion is moved only here, after the refusals above that still needed it. Observers
    // are notified before the caller's completion, and both see the same translated error.
    auto wrapped = [completion = std::move(completion)](const QVariant& result,
                                                       const QXRequestError& error) {
        QXRequestError reported = error;
        if (error) {
            reported = uploadError(error);
            QXNotificationCenter::defaultCenter().post(QXRequestToUploadPhotoFailed, nullptr,
                                                       errorInfo(reported));
        } else {
            QXNotificationCenter::defaultCenter().post(QXRequestToUploadPhotoCompleted, nullptr,
                                                       {{kQXNotificationObjectKey, result}});
        }
        if (completion)
            completion(result, reported);
    };
    // Must be a shared_ptr, since start() and complete() take references to the object from
    // itself. The caller needs the returned pointer only to cancel or watch the upload.
    auto upload = std::make_shared<QXApiRequest>(*request, body, std::move(wrapped));
    upload->start();
    return upload;
}

std::shared_ptr<QXApiRequest> QXApiRequest::requestToUploadPhotoImage(
    const QByteArray& jpeg, const QString& name, const QString& description, qint64 category,
    Completion completion)
{
    return requestToUploadPhotoImage(jpeg, name, description, category, 0, {},
                                     std::move(completion));
}

std::shared_ptr<QXApiRequest> QXApiRequest::requestToUploadPhotoImage(
    const QByteArray& jpeg, const QString& name, const QString& description, Completion completion)
{
    return requestToUploadPhotoImage(jpeg, name, description, -1, 0, {}, std::move(completion));
}

// Code 1 here belongs to the request domain; in the "api error" domain 1 means a refused photo, so
// handlers must compare the domain as well.
void QXApiRequest::generateNotLoggedInError(const Completion& completion)
{
    QXLOG(QStringLiteral("Error: User must be authenticated in for this request."));
    if (completion)
        completion({}, requestError(QXRequestErrorRequestDomain, 1,
                                    QStringLiteral("User must be authenticated to use this request.")));
}

void QXApiRequest::generateNoConsumerKeyError(const Completion& completion)
{
    QXLOG(QStringLiteral("Error: consumer key and secret not specified."));
    if (completion)
        completion({}, requestError(QXRequestErrorRequestDomain, 0,
                                    QStringLiteral("No Consumer Key and Consumer Secret were "
                                                   "specified before using QXApiRequest.")));
}

void QXApiRequest::addRequestToInProgressMutableSet(const std::shared_ptr<QXApiRequest>& request)
{
    std::lock_guard lock(inProgressMutex);
    inProgress().insert(request);
}

void QXApiRequest::removeRequestFromInProgressMutableSet(const QXApiRequest* request)
{
    // Declared outside the locked block so that a last reference is dropped after the mutex is
    // free. The destructor aborts a reply and releases captured objects, and any of that calling
    // inProgressCount() under the lock would deadlock.
    std::shared_ptr<QXApiRequest> released;
    {
        std::lock_guard lock(inProgressMutex);
        auto& set = inProgress();
        // Searches by address because the set is keyed by shared_ptr and the caller has a raw
        // pointer. A request that was never added, such as one cancelled before start(), is simply
        // not found.
        for (auto it = set.begin(); it != set.end(); ++it) {
            if (it->get() == request) {
                released = *it;
                set.erase(it);
                break;
            }
        }
    }
}

qsizetype QXApiRequest::inProgressCount()
{
    std::lock_guard lock(inProgressMutex);
    return qsizetype(inProgress().size());
}
