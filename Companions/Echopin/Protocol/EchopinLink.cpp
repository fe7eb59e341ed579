/*
 * Builds the socket's path, turns messages into length-prefixed frames and back, and asks the
 * kernel who is at the other end. Encode and decode mirror each other case by case: a getter's
 * value travels in the reply, a setter's in the call. A change to one switch needs the same change
 * in the other, or the two ends stop understanding each other.
 */
#include "Companions/Echopin/Protocol/EchopinLink.h"

#include "Platform/QXFileManager.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QLocalSocket>
#include <QtEndian>

#include <sys/socket.h>

namespace echopin {

QString connectionName(qint64 pid)
{
    return ConnectionNameFormat.arg(pid);
}

QString socketPath(qint64 pid)
{
    const QString folder = qxfile::privateFolder(PrivateFolderName);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(connectionName(pid));
}

QByteArray encode(const Message& message)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // The stream version is pinned here and in decode, so ends built with different Qt releases
    // still agree on the bytes.
    out.setVersion(QDataStream::Qt_6_0);
    out << quint8(quint8(message.call) | (message.reply ? ReplyBit : 0));
    switch (message.call) {
    case Call::Announcement:
        out << message.name << message.pid;
        break;
    case Call::IsHidden:
    case Call::IsFrozen:
        if (message.reply)
            out << message.flag;
        break;
    case Call::SetHidden:
    case Call::SetFrozen:
        if (!message.reply)
            out << message.flag;
        break;
    case Call::ParentPid:
        if (message.reply)
            out << message.pid;
        break;
    case Call::SetParentPid:
        if (!message.reply)
            out << message.pid;
        break;
    case Call::Offset:
    case Call::FrozenPosition:
        if (message.reply)
            out << message.point.x() << message.point.y();
        break;
    case Call::SetOffset:
    case Call::SetFrozenPosition:
        if (!message.reply)
            out << message.point.x() << message.point.y();
        break;
    case Call::SetParentState:
        if (!message.reply)
            out << message.flag << message.flag2;
        break;
    case Call::Terminate:
        break;
    }
    // The length counts the payload without these 4 bytes. SetHidden with true is 00 00 00 02 03
    // 01, and its reply is 00 00 00 01 83.
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

bool decode(QByteArray& buffer, QList<Message>& messages)
{
    while (buffer.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(buffer.constData());
        // A payload has at least its head byte, so 0 is invalid. The upper limit also keeps 4 +
        // size below from overflowing.
        if (size == 0 || size > MaximumMessageSize)
            return false;
        if (quint32(buffer.size()) < 4 + size)
            return true;
        QDataStream in(buffer.mid(4, size));
        in.setVersion(QDataStream::Qt_6_0);
        quint8 head = 0;
        in >> head;
        Message message;
        message.reply = head & ReplyBit;
        const quint8 call = head & ~ReplyBit;
        // SetParentState must stay the last value of Call, as this check keeps the cast within the
        // enumeration.
        if (call > quint8(Call::SetParentState))
            return false;
        message.call = Call(call);
        double x = 0, y = 0;
        switch (message.call) {
        case Call::Announcement:
            in >> message.name >> message.pid;
            break;
        case Call::IsHidden:
        case Call::IsFrozen:
        case Call::SetHidden:
        case Call::SetFrozen:
            // True for a getter's reply and a setter's call, the two forms that carry the value.
            if (message.reply == (message.call == Call::IsHidden || message.call == Call::IsFrozen))
                in >> message.flag;
            break;
        case Call::ParentPid:
        case Call::SetParentPid:
            if (message.reply == (message.call == Call::ParentPid))
                in >> message.pid;
            break;
        case Call::Offset:
        case Call::FrozenPosition:
        case Call::SetOffset:
        case Call::SetFrozenPosition:
            if (message.reply == (message.call == Call::Offset || message.call == Call::FrozenPosition)) {
                in >> x >> y;
                message.point = QPointF(x, y);
            }
            break;
        case Call::SetParentState:
            if (!message.reply)
                in >> message.flag >> message.flag2;
            break;
        case Call::Terminate:
            break;
        }
        // A payload too short for its call ends here. Messages already taken stay in the list, and
        // the bad frame stays at the front of the buffer.
        if (in.status() != QDataStream::Ok)
            return false;
        messages << message;
        buffer.remove(0, 4 + size);
    }
    return true;
}

// The kernel supplies these values, not the peer's messages. Empty when the socket has no
// descriptor or the query fails.
std::optional<PeerCredentials> peerCredentials(const QLocalSocket& socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (socket.socketDescriptor() < 0
        || getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return PeerCredentials { credentials.pid, credentials.uid };
}

} // namespace echopin
