#include "Classes/Companions/Console/QXTCPServer.h"

#include "Frameworks/QXServices/QXLogger.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <array>
#include <cstring>

#include <unistd.h>

namespace {

// One address:port field of /proc/net/tcp{,6}: the address as the kernel prints it (32-bit
// words in the machine's order, so their bytes in memory are the address's), the port in hex.
bool parseEndpoint(const QByteArray& field, std::array<quint8, 16>& address, int& size, quint16& port)
{
    const qsizetype colon = field.indexOf(':');
    if (colon != 8 && colon != 32)
        return false;
    size = int(colon / 2);
    for (int word = 0; word < size / 4; ++word) {
        bool ok = false;
        const quint32 value = field.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
        std::memcpy(address.data() + word * 4, &value, 4);
    }
    bool ok = false;
    port = quint16(field.mid(colon + 1).toUInt(&ok, 16));
    return ok;
}

// The address's bytes in network order, as IPv4 (4) or IPv6 (16); an IPv4 address also as the
// IPv4-mapped IPv6 form a dual-stack socket lists.
bool sameAddress(const std::array<quint8, 16>& listed, int size, const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        const quint8 bytes[4] = { quint8(v4 >> 24), quint8(v4 >> 16), quint8(v4 >> 8), quint8(v4) };
        if (size == 4)
            return std::memcmp(listed.data(), bytes, 4) == 0;
        const quint8 mapped[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF };
        return std::memcmp(listed.data(), mapped, 12) == 0 && std::memcmp(listed.data() + 12, bytes, 4) == 0;
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    return size == 16 && std::memcmp(listed.data(), v6.c, 16) == 0;
}

} // namespace

std::optional<uint> QXTCPServer::peerOwner(const QTcpSocket& socket)
{
    // The peer's own socket is the entry whose local end is our remote end and whose remote
    // end is our local end.
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the header
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 8)
                continue;
            std::array<quint8, 16> local {}, remote {};
            int localSize = 0, remoteSize = 0;
            quint16 localPort = 0, remotePort = 0;
            if (!parseEndpoint(fields[1], local, localSize, localPort) || !parseEndpoint(fields[2], remote, remoteSize, remotePort))
                continue;
            if (localPort != socket.peerPort() || remotePort != socket.localPort()
                || !sameAddress(local, localSize, socket.peerAddress()) || !sameAddress(remote, remoteSize, socket.localAddress()))
                continue;
            bool ok = false;
            const uint uid = fields[7].toUInt(&ok);
            if (ok)
                return uid;
        }
    }
    return std::nullopt;
}

bool QXTCPServer::startsLikeHttpRequest(const QByteArray& bytes)
{
    // A method is a run of capital letters and a space; a console's messages are JSON objects.
    qsizetype i = 0;
    while (i < bytes.size() && bytes[i] >= 'A' && bytes[i] <= 'Z')
        ++i;
    return i > 0 && i < bytes.size() && bytes[i] == ' ';
}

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
        // Listening on the loopback address already keeps other machines out; this says so
        // twice. Other users of this machine are kept out by the socket's owner.
        const std::optional<uint> owner = socket->peerAddress().isLoopback() ? peerOwner(*socket) : std::nullopt;
        if (!owner || *owner != uint(::geteuid())) {
            QXLOG(QStringLiteral("A console connection from another user or place was refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_spoken.remove(socket);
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
    if (!m_spoken.contains(socket)) {
        // Undecided while the first bytes are only capitals: "POST" may still be followed by a space.
        qsizetype capitals = 0;
        while (capitals < buffer.size() && buffer[capitals] >= 'A' && buffer[capitals] <= 'Z')
            ++capitals;
        if (startsLikeHttpRequest(buffer)) {
            drop(socket, QStringLiteral("A connection to the console link started like an HTTP request; it is closed"));
            return;
        }
        if (capitals == buffer.size() && capitals < 16)
            return;
        m_spoken.insert(socket);
    }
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
        drop(socket, QStringLiteral("A console sent more than a message holds; its connection is closed"));
        return;
    }
    if (wholeEnd == 0)
        return;
    const QString text = QString::fromUtf8(buffer.left(wholeEnd));
    buffer.remove(0, wholeEnd);
    if (m_delegate)
        m_delegate->serverDidReceiveString(*this, text, socket);
}

void QXTCPServer::drop(QTcpSocket* socket, const QString& why)
{
    QXLOG(why);
    m_buffers.remove(socket);
    m_spoken.remove(socket);
    socket->abort();
}

void QXTCPServer::sendData(const QByteArray& data)
{
    const QByteArray framed = data + QXTCPDefaultMessageTerminator.toUtf8();
    for (QTcpSocket* socket : m_buffers.keys())
        socket->write(framed);
}
