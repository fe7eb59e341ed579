#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>

#include <optional>

class QLocalSocket;

// The wire between the editor and the overlay: a local socket in the user's private
// runtime folder, named with the overlay's pid. Each message is a 32-bit big-endian
// length and that many bytes; the overlay's first message on a connection is its
// announcement, and every call gets a reply carrying the call's number with the reply
// bit set (readers add their value).
namespace echopin {

inline const QString ConnectionNameFormat = QStringLiteral("ZV8R2KQ6TN.com.quorbeck.vantrelhdr2018.%1");
inline const QString AnnouncementName = QStringLiteral("EchopinAppDidFinishLaunching");
inline const QString PrivateFolderName = QStringLiteral("Echopin");
// Far above any message; a longer one drops the connection.
constexpr quint32 MaximumMessageSize = 1024;

enum class Call : quint8 {
    Announcement = 0,
    Terminate = 1,
    IsHidden,
    SetHidden,
    ParentPid,
    SetParentPid,
    IsFrozen,
    SetFrozen,
    Offset,
    SetOffset,
    FrozenPosition,
    SetFrozenPosition,
    // Outside the eleven: the watched application's activity, sent by the client in
    // place of the platform's application observation.
    SetParentState,
};
constexpr quint8 ReplyBit = 0x80;

struct Message {
    Call call = Call::Announcement;
    bool reply = false;
    bool flag = false;    // hidden, frozen, the parent's activity
    bool flag2 = false;   // the parent's hidden state
    qint32 pid = 0;       // announcement, parent pid
    QPointF point;        // offset, frozen position
    QString name;         // announcement
};

QString connectionName(qint64 pid);
// The socket's path; empty when there is no private folder.
QString socketPath(qint64 pid);

QByteArray encode(const Message& message);
// Takes every whole message off the front of `buffer`. Nothing when none is whole yet;
// false (and the buffer left) when the data is not a message, so the link is dropped.
bool decode(QByteArray& buffer, QList<Message>& messages);

struct PeerCredentials {
    qint64 pid = -1;
    qint64 uid = -1;
};
std::optional<PeerCredentials> peerCredentials(const QLocalSocket& socket);

} // namespace echopin
