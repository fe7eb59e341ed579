#include "Classes/Companions/Console/QXTCPServer.h"

#include "Frameworks/QXServices/QXLogger.h"

#include <QTcpServer>
#include <QTcpSocket>

QXTCPServer::QXTCPServer(const QString& serviceType, const QString& name, const QString& domain, quint16 port)
    : m_serviceType(serviceType), m_name(name), m_domain(domain), m_port(port)
{
}

QXTCPServer::~QXTCPServer()
{
    for (QTcpSocket* socket : m_buffers.keys())
        socket->abort();
}

bool QXTCPServer::start()
{
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, &QXTCPServer::accept);
    if (!m_server->listen(QHostAddress::LocalHost, m_port)) {
        const QXError error(ErrorDomain, int(m_server->serverError()), m_server->errorString());
        if (m_delegate)
            m_delegate->serverDidFailWithError(*this, error);
        return false;
    }
    return true;
}

quint16 QXTCPServer::port() const
{
    return m_server ? m_server->serverPort() : m_port;
}

void QXTCPServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Listening on the loopback address already keeps others out; this says so twice.
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            if (m_delegate)
                m_delegate->serverDidDisconnect(*this, socket);
            socket->deleteLater();
        });
        if (m_delegate)
            m_delegate->serverDidConnect(*this, socket);
    }
}

void QXTCPServer::receive(QTcpSocket* socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const QByteArray terminator = QXTCPDefaultMessageTerminator.toUtf8();
    const qsizetype last = buffer.lastIndexOf(terminator);
    // Everything up to the last terminator is whole; the rest waits for more.
    const qsizetype wholeEnd = last < 0 ? 0 : last + terminator.size();
    bool tooLong = buffer.size() - wholeEnd > MaximumBufferSize;
    qsizetype from = 0;
    while (!tooLong && from < wholeEnd) {
        const qsizetype end = buffer.indexOf(terminator, from);
        tooLong = end - from > MaximumMessageSize;
        from = end + terminator.size();
    }
    if (tooLong) {
        QXLOG(QStringLiteral("A console sent more than a message holds; its connection is closed"));
        m_buffers.remove(socket);
        socket->abort();
        return;
    }
    if (wholeEnd == 0)
        return;
    const QString text = QString::fromUtf8(buffer.left(wholeEnd));
    buffer.remove(0, wholeEnd);
    if (m_delegate)
        m_delegate->serverDidReceiveString(*this, text, socket);
}

void QXTCPServer::sendData(const QByteArray& data)
{
    const QByteArray framed = data + QXTCPDefaultMessageTerminator.toUtf8();
    for (QTcpSocket* socket : m_buffers.keys())
        socket->write(framed);
}
