/*
 * Runs the overlay as a separate process and mirrors the cursor state to it over a local socket.
 * The constructor starts the process and a timer that tries its socket until it opens; an accepted
 * announcement then enables sending and pushes the whole stored state. From then on each setter
 * stores its value and sends the change. The link is set up at most once: after a loss, a refusal
 * or a timeout the setters only store.
 */
#include "Classes/Companions/Echopin/QXEchopin.h"

#include "Frameworks/QXServices/QXLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace {

// Compares exactly: QPointF's own == is fuzzy and would treat a very small move as no change.
bool samePoint(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

} // namespace

QXEchopin::QXEchopin(const QString& executable)
{
    const QString path = executable.isEmpty()
        ? QDir(QCoreApplication::applicationDirPath()).filePath(ExecutableName)
        : executable;
    // Without an executable m_task stays 0 and no timer runs, so the setters still work but only
    // store.
    if (!QFileInfo(path).isExecutable())
        return;
    // Its own process: it ends two seconds after `terminate`, or with us.
    qint64 pid = 0;
    if (!QProcess::startDetached(path, {}, {}, &pid) || pid <= 0)
        return;
    m_task = pid;
    m_connectTimer.setInterval(ConnectIntervalMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &QXEchopin::tryConnect);
    m_connectTimer.start();
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this, [this] { sendParentState(); });
}

QXEchopin::~QXEchopin()
{
    m_connectTimer.stop();
    // The event loop may not run again, so the message is flushed here for up to 200 ms; the abort
    // below would discard unsent bytes.
    if (m_connected) {
        echopin::Message message;
        message.call = echopin::Call::Terminate;
        send(message);
        m_socket->waitForBytesWritten(200);
    } else if (m_task > 0) {
        // Never reached, so it watches nobody: end it rather than leave it behind.
        ::kill(pid_t(m_task), SIGTERM);
    }
    if (m_socket)
        m_socket->abort();
}

bool QXEchopin::acceptsAnnouncement(
    const echopin::Message& message, const echopin::PeerCredentials& peer, qint64 startedPid)
{
    // message.pid is only what the sender claims, while peer.pid describes the socket's other end,
    // so both must match: with 4100 started, a message naming 4100 from process 4200 is refused.
    return message.call == echopin::Call::Announcement && !message.reply
        && message.name == echopin::AnnouncementName && message.pid == startedPid && peer.pid == startedPid
        && peer.uid == qint64(getuid());
}

void QXEchopin::tryConnect()
{
    // Counts tries, not time: try 250 gives 5000, which still passes, and try 251 gives 5020 and
    // stops. The wait below can stretch this beyond five seconds.
    if (++m_attempts * ConnectIntervalMs > ConnectTimeoutMs) {
        m_connectTimer.stop();
        QXLOG(QStringLiteral("Echopin %1 did not announce itself").arg(m_task));
        return;
    }
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(echopin::socketPath(m_task));
    if (!socket->waitForConnected(50))
        return;
    m_connectTimer.stop();
    m_socket = std::move(socket);
    connect(m_socket.get(), &QLocalSocket::readyRead, this, &QXEchopin::readMessages);
    connect(m_socket.get(), &QLocalSocket::disconnected, this, [this] { m_connected = false; });
    // Bytes that came during waitForConnected arrived before readyRead was connected, and no new
    // signal may come for them.
    if (m_socket->bytesAvailable())
        readMessages();
}

void QXEchopin::readMessages()
{
    m_buffer += m_socket->readAll();
    QList<echopin::Message> messages;
    const bool ok = echopin::decode(m_buffer, messages);
    for (const echopin::Message& message : messages) {
        if (message.call != echopin::Call::Announcement)
            continue; // replies: nothing waits for them
        const auto peer = echopin::peerCredentials(*m_socket);
        if (!peer || !acceptsAnnouncement(message, *peer, m_task)) {
            QXLOG(QStringLiteral("Refused an announcement of another process"));
            m_socket->abort();
            return;
        }
        echopinAppDidFinishLaunching();
    }
    if (!ok)
        m_socket->abort();
}

void QXEchopin::echopinAppDidFinishLaunching()
{
    // Set first, because send() drops everything while it is false.
    m_connected = true;
    using echopin::Call;
    echopin::Message message;
    message.call = Call::SetParentPid;
    message.pid = qint32(QCoreApplication::applicationPid());
    send(message);
    // Cleared so that no field of the previous message travels in the next one.
    message = {};
    message.call = Call::SetHidden;
    message.flag = m_hidden;
    send(message);
    message = {};
    message.call = Call::SetOffset;
    message.point = m_offset;
    send(message);
    message = {};
    message.call = Call::SetFrozen;
    message.flag = m_frozen;
    send(message);
    message = {};
    message.call = Call::SetFrozenPosition;
    message.point = m_frozenPosition;
    send(message);
    // Forgets the last state sent, or an equal one would be skipped and the overlay never told.
    m_sentParentState.reset();
    sendParentState();
}

void QXEchopin::sendParentState()
{
    if (!m_connected)
        return;
    const Qt::ApplicationState state = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::applicationState()
        : Qt::ApplicationActive;
    // An inactive but visible application gives false, false; without a QGuiApplication the pair
    // is true, false.
    const std::pair<bool, bool> now { state == Qt::ApplicationActive, state == Qt::ApplicationHidden };
    if (m_sentParentState == now)
        return;
    m_sentParentState = now;
    echopin::Message message;
    message.call = echopin::Call::SetParentState;
    message.flag = now.first;
    message.flag2 = now.second;
    send(message);
}

void QXEchopin::send(const echopin::Message& message)
{
    // Without a link the message is dropped, not queued, and m_sent does not count it.
    if (!m_connected || !m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return;
    m_socket->write(echopin::encode(message));
    ++m_sent;
}

void QXEchopin::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    echopin::Message message;
    message.call = echopin::Call::SetHidden;
    message.flag = hidden;
    send(message);
}

void QXEchopin::setOffset(const QPointF& offset)
{
    if (samePoint(offset, m_offset))
        return;
    m_offset = offset;
    echopin::Message message;
    message.call = echopin::Call::SetOffset;
    message.point = offset;
    send(message);
}

void QXEchopin::setFrozen(bool frozen)
{
    if (frozen == m_frozen)
        return;
    m_frozen = frozen;
    echopin::Message message;
    message.call = echopin::Call::SetFrozen;
    message.flag = frozen;
    send(message);
}

void QXEchopin::setFrozenPosition(const QPointF& position)
{
    if (samePoint(position, m_frozenPosition))
        return;
    // Stored even when send() drops it; of several positions set before the announcement, only the
    // last is sent.
    m_frozenPosition = position;
    echopin::Message message;
    message.call = echopin::Call::SetFrozenPosition;
    message.point = position;
    send(message);
}
