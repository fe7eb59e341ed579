#pragma once

#include "Classes/Sharing/QX500px/QXAPIHelper.h"
#include "Platform/QXError.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class QNetworkReply;

inline const QString QXRequestErrorConnectionDomain = QStringLiteral("connection error");
inline const QString QXRequestErrorRequestDomain = QStringLiteral("request cancelled");
inline const QString QXRequestAPIDomain = QStringLiteral("api error");
// A network failure below HTTP: the code is the QNetworkReply error.
inline const QString QXRequestNetworkDomain = QStringLiteral("network error");
// The codes of "api error": 1 refused (400, 403, 404), 11 not accepted (422), 2 a reply that is not JSON.
inline constexpr qint64 QXRequestAPIErrorRefused = 1;
inline constexpr qint64 QXRequestAPIErrorUnreadableReply = 2;
inline constexpr qint64 QXRequestAPIErrorUnprocessable = 11;

inline const QString QXRequestToUploadPhotoCompleted = QStringLiteral("request to upload photo completed");
inline const QString QXRequestToUploadPhotoFailed = QStringLiteral("request to upload photo failed");

// An error of a request: the URL it concerned and the error it replaced, if any.
struct QXRequestError {
    QXError error;
    QUrl url;
    std::shared_ptr<const QXRequestError> underlying;

    bool isError() const { return error.isError(); }
    explicit operator bool() const { return isError(); }
};

// One asynchronous call of the 500px client on the main thread's network
// manager: an HTTP status other than 200 is an error; the reply is parsed as
// JSON. A running request is kept alive by the in-progress set.
class QXApiRequest : public std::enable_shared_from_this<QXApiRequest> {
public:
    enum Status : qint64 { New = 0, Started = 1, Finished = 2, Failed = 3, Cancelled = 4 };
    using Completion = std::function<void(const QVariant& result, const QXRequestError& error)>;
    using AuthCompletion = std::function<void(qint64 result)>;

    QXApiRequest(QNetworkRequest request, QByteArray body, Completion completion);
    ~QXApiRequest();
    QXApiRequest(const QXApiRequest&) = delete;
    QXApiRequest& operator=(const QXApiRequest&) = delete;

    void start();
    void cancel();
    const QNetworkRequest& urlRequest() const { return m_urlRequest; }
    qint64 requestStatus() const { return m_requestStatus; }

    // The account.
    static QXAPIHelper* apiHelper();
    // An empty key or secret leaves no current account.
    static void setConsumerKey(const QString& consumerKey, const QString& consumerSecret);
    static void setAuthToken(const QString& authToken, const QString& authSecret);
    static void removeUserAuthentication();
    // Results: 0 signed in, 1 no consumer key, 2 refused.
    static void authenticateWithCompletion(AuthCompletion completion);
    static void authenticateWithUserName(const QString& userName, const QString& password,
                                         AuthCompletion completion = {});

    // Uploads; nothing when refused (the completion then has the refusal).
    static std::shared_ptr<QXApiRequest> requestToUploadPhotoImage(
        const QByteArray& jpeg, const QString& name, const QString& description, qint64 category,
        qint64 privacy, const QVariantMap& exif, Completion completion);
    static std::shared_ptr<QXApiRequest> requestToUploadPhotoImage(
        const QByteArray& jpeg, const QString& name, const QString& description, qint64 category,
        Completion completion);
    static std::shared_ptr<QXApiRequest> requestToUploadPhotoImage(
        const QByteArray& jpeg, const QString& name, const QString& description,
        Completion completion);

    static void generateNotLoggedInError(const Completion& completion);
    static void generateNoConsumerKeyError(const Completion& completion);

    static void addRequestToInProgressMutableSet(const std::shared_ptr<QXApiRequest>& request);
    static void removeRequestFromInProgressMutableSet(const QXApiRequest* request);
    static qsizetype inProgressCount();

private:
    void finish(QNetworkReply* reply);
    void complete(const QVariant& result, const QXRequestError& error);

    QPointer<QNetworkReply> m_reply;
    Completion m_requestCompletionBlock;
    QNetworkRequest m_urlRequest;
    QByteArray m_body;
    qint64 m_requestStatus = New;
};
