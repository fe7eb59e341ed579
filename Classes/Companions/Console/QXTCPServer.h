#pragma once

#include "Platform/QXError.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QXTCPServer;

// Every message on the wire ends with it, both ways.
inline const QString QXTCPDefaultMessageTerminator = QStringLiteral("\r\n");

class QXTCPServerDelegate {
public:
    virtual ~QXTCPServerDelegate() = default;
    virtual void serverDidConnect(QXTCPServer&, QTcpSocket*) { }
    virtual void serverDidDisconnect(QXTCPServer&, QTcpSocket*) { }
    // Whole messages only: the text holds one or more, each with its terminator.
    virtual void serverDidReceiveString(QXTCPServer&, const QString&, QTcpSocket*) { }
    virtual void serverDidFailWithError(QXTCPServer&, const QXError&) { }
};

// A TCP service for consoles on this machine: it listens on the loopback address only
// and is advertised to no one. Only connections whose socket belongs to this process's
// user (the kernel's socket tables say whose) are kept, and one that starts like an HTTP
// request (a browser made to post to the port) is dropped. A message longer than
// MaximumMessageSize, or a buffer past MaximumBufferSize without a terminator, drops its
// connection. Main thread only.
class QXTCPServer : public QObject {
public:
    static constexpr qsizetype MaximumMessageSize = 64 * 1024;
    static constexpr qsizetype MaximumBufferSize = 1024 * 1024;
    static inline const QString ErrorDomain = QStringLiteral("QXTCPServerErrorDomain");

    QXTCPServer(const QString& serviceType, const QString& name, const QString& domain, quint16 port);
    ~QXTCPServer() override;

    void setDelegate(QXTCPServerDelegate* delegate) { m_delegate = delegate; }
    // False (and the delegate told) when the port cannot be listened on.
    bool start();
    // To every connection, with the terminator added.
    void sendData(const QByteArray& data);
    quint16 port() const;
    int connectionCount() const { return int(m_buffers.size()); }

    // The user owning the connecting end of `socket`, read from /proc/net/tcp and tcp6; none
    // when the kernel does not list it.
    static std::optional<uint> peerOwner(const QTcpSocket& socket);
    // Whether bytes that open a connection read as an HTTP request line ("POST /x HTTP/1.1").
    static bool startsLikeHttpRequest(const QByteArray& bytes);

private:
    void accept();
    void receive(QTcpSocket* socket);
    void drop(QTcpSocket* socket, const QString& why);

    QString m_serviceType, m_name, m_domain;
    quint16 m_port = 0;
    QXTCPServerDelegate* m_delegate = nullptr;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_spoken; // connections whose first bytes were not an HTTP request
};
