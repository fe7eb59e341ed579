#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>

// A test-only key and self-signed certificate for 127.0.0.1 (valid for a century).
inline constexpr const char* kLocalHttpsKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgzxogJs2YB673+mmT
VVeKEsZU41unhcXFTy/jirYwspGhRANCAAS8Hv78PdTnav94q8H26khE84OvmhZn
t1o/dI44md+ulURFWjxJl3XG44SV6pvpO0NJjDP//3d+IPQTDV1vtPjj
-----END PRIVATE KEY-----)";
inline constexpr const char* kLocalHttpsCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBmjCCAUGgAwIBAgIUEfBZ0CIl1TrehUWjtNHizSMY1tYwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIyODA4NTgzMVoYDzIxMjYxMjA0
MDg1ODMxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAS8Hv78PdTnav94q8H26khE84OvmhZnt1o/dI44md+ulURFWjxJl3XG
44SV6pvpO0NJjDP//3d+IPQTDV1vtPjjo28wbTAdBgNVHQ4EFgQUYvR1cBqeWUfk
m7orwnv37evzB4UwHwYDVR0jBBgwFoAUYvR1cBqeWUfkm7orwnv37evzB4UwGgYD
VR0RBBMwEYcEfwAAAYIJbG9jYWxob3N0MA8GA1UdEwEB/wQFMAMBAf8wCgYIKoZI
zj0EAwIDRwAwRAIgS+cLzXBVnlN22EZypI1iSvW9cenubZeCn/hyuZU6nq4CIGVX
UzF5TeEeBatuduyUQx9u1PlP5GhgzdesuGwN3QqK
-----END CERTIFICATE-----)";

// A one-connection-at-a-time HTTPS/1.1 server on the loopback address that
// records each request and answers with the next canned reply. Its certificate
// is added to the process's trusted ones, so clients verify it as they would any.
class LocalHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
    };

    LocalHttpServer()
    {
        const QSslCertificate certificate(QByteArray(kLocalHttpsCertificate), QSsl::Pem);
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        if (!trusted.caCertificates().contains(certificate)) {
            trusted.addCaCertificate(certificate);
            QSslConfiguration::setDefaultConfiguration(trusted);
        }
        QSslConfiguration own = QSslConfiguration::defaultConfiguration();
        own.setLocalCertificate(certificate);
        own.setPrivateKey(QSslKey(QByteArray(kLocalHttpsKey), QSsl::Ec, QSsl::Pem));
        own.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(own);
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QString base() const { return QStringLiteral("https://127.0.0.1:%1/v1").arg(m_server.serverPort()); }
    void queue(Reply reply) { m_replies.append(std::move(reply)); }

    QList<Request> requests;

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0)
                    continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                request.headers.insert(name, value);
                if (name == "content-length")
                    length = value.toLongLong();
            }
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests.append(request);

            const Reply reply = m_replies.isEmpty() ? Reply{404, {}} : m_replies.takeFirst();
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Reply\r\n";
            answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            answer += "Connection: keep-alive\r\n\r\n" + reply.body;
            socket->write(answer);
        }
    }

    QSslServer m_server;
    QList<Reply> m_replies;
    QMap<QTcpSocket*, QByteArray> m_buffers;
};
