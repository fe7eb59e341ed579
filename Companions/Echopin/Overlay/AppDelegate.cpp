/*
 * Runs the overlay's side of the Echopin link and turns the calls that arrive into the state of
 * one small window. Bytes go from serve to handle, which calls the protocol setters; those store a
 * value and end in adjustVisibility or adjustWindowPosition, the two places that touch the window
 * after it is built. A timer polls the pointer while the window is shown, and a process descriptor
 * tells when the watched application ends. The socket is set up first and the window second, and
 * the setters can run without a window because both adjusters return early then.
 */
#include "Companions/Echopin/Overlay/AppDelegate.h"

#include "Companions/Echopin/Overlay/EchopinWindow.h"
#include "Frameworks/QXServices/QXLogger.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>
#include <QSocketNotifier>

#include <cerrno>
#include <cmath>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* const kBufferProperty = "echopinBuffer";

// Answers a descriptor that stands for the process itself, so a later reuse of the pid number
// cannot confuse the watch. On failure it is -1 with errno set, which watchParent reads to tell a
// vanished process from other errors.
int openProcess(qint32 pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

AppDelegate::AppDelegate()
{
    m_tracePath = qEnvironmentVariable(TraceEnvironmentKey);
}

AppDelegate::~AppDelegate()
{
    if (m_serviceConnection)
        m_serviceConnection->close();
    // The notifier goes before its descriptor is closed, since it must not keep watching a closed
    // number that the system may hand out again.
    m_parentNotifier.reset();
    if (m_parentFd >= 0)
        ::close(m_parentFd);
}

void AppDelegate::trace(const QString& line) const
{
    if (m_tracePath.isEmpty())
        return;
    // Opened and closed for each line, so what was traced is in the file even if the process ends
    // right after.
    QFile file(m_tracePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

void AppDelegate::applicationWillFinishLaunching()
{
    const QString path = echopin::socketPath(getpid());
    m_serviceConnection = std::make_unique<QLocalServer>();
    m_serviceConnection->setSocketOptions(QLocalServer::UserAccessOption);
    // Our own pid's name in our own folder: anything there is left from an earlier process.
    QLocalServer::removeServer(path);
    if (path.isEmpty() || !m_serviceConnection->listen(path)) {
        QXLOG(QStringLiteral("Cannot register the connection %1: %2").arg(path, m_serviceConnection->errorString()));
        return;
    }
    // m_claimed is set only once watchParent has opened a parent process, so a client that merely
    // connects does not keep the overlay alive.
    QTimer::singleShot(UnclaimedLifetimeMs, this, [this] {
        if (!m_claimed) {
            trace(QStringLiteral("unclaimed"));
            QCoreApplication::exit(0);
        }
    });
    connect(m_serviceConnection.get(), &QLocalServer::newConnection, this, [this] {
        // One signal may find several clients waiting, so the queue is emptied each time.
        while (QLocalSocket* socket = m_serviceConnection->nextPendingConnection())
            serve(socket);
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Wayland keeps the pointer and the placing of windows from clients.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // Kept for the whole run: adjustVisibility then never shows the window or starts the
        // timer, while calls are still answered.
        m_cannotPlaceWindows = true;
        QXLOG(QStringLiteral("The display server does not let Echopin follow the pointer; the second cursor stays hidden"));
    }
    // The window must exist before adjustVisibility, which does nothing without one.
    configureWindow();
    setHidden(true);
    adjustVisibility();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    // One poll per screen refresh: 60 Hz gives int(16.67) = 16 ms, 144 Hz gives 6 ms. The lower
    // bound of 1 matters above 1000 Hz, where 0 would make the timer fire on every pass of the
    // event loop.
    m_pointerTimer.setInterval(qMax(1, int(1000 / rate)));
    connect(&m_pointerTimer, &QTimer::timeout, this, [this] {
        const QPoint pointer = QCursor::pos();
        if (pointer != m_lastPointer) {
            m_lastPointer = pointer;
            adjustWindowPosition();
        }
    });
    trace(QStringLiteral("launched %1").arg(getpid()));
}

void AppDelegate::configureWindow()
{
    m_window = std::make_unique<EchopinWindow>();
}

void AppDelegate::serve(QLocalSocket* socket)
{
    socket->setParent(this);
    const auto peer = echopin::peerCredentials(*socket);
    // The socket's owner is checked before any byte is read or the announcement sent; credentials
    // that cannot be read count as a refusal.
    if (!peer || peer->uid != qint64(getuid())) {
        QXLOG(QStringLiteral("Refused a connection of another user"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A message can arrive in pieces, so the unread rest is kept on the socket itself. If 3 of
        // a frame's 6 bytes come first, decode leaves them and the next readyRead joins the other
        // 3 to them.
        QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
        QList<echopin::Message> messages;
        const bool ok = echopin::decode(buffer, messages);
        socket->setProperty(kBufferProperty, buffer);
        // Whole messages that came before the bad data are still carried out; only then is the
        // link dropped.
        for (const echopin::Message& message : messages)
            handle(socket, message);
        if (!ok) {
            QXLOG(QStringLiteral("Dropped a connection that sent no message"));
            socket->abort();
        }
    });
    echopin::Message announcement;
    announcement.name = echopin::AnnouncementName;
    announcement.pid = qint32(getpid());
    socket->write(echopin::encode(announcement));
}

void AppDelegate::handle(QLocalSocket* socket, const echopin::Message& message)
{
    using echopin::Call;
    // Replies and announcements get no answer, so two ends can never keep replying to each other.
    if (message.reply || message.call == Call::Announcement)
        return;
    trace(QStringLiteral("call %1").arg(int(message.call)));
    echopin::Message reply;
    reply.call = message.call;
    reply.reply = true;
    switch (message.call) {
    case Call::Terminate: terminate(); break;
    case Call::IsHidden: reply.flag = isHidden(); break;
    case Call::SetHidden: setHidden(message.flag); break;
    case Call::ParentPid: reply.pid = parentPid(); break;
    case Call::SetParentPid: setParentPid(message.pid); break;
    case Call::IsFrozen: reply.flag = isFrozen(); break;
    case Call::SetFrozen: setFrozen(message.flag); break;
    case Call::Offset: reply.point = offset(); break;
    case Call::SetOffset: setOffset(message.point); break;
    case Call::FrozenPosition: reply.point = frozenPosition(); break;
    case Call::SetFrozenPosition: setFrozenPosition(message.point); break;
    case Call::SetParentState: setParentState(message.flag, message.flag2); break;
    case Call::Announcement: break;
    }
    // The reply follows the operation, so a client that has it knows the setter has run. Replies
    // to setters carry no value, only the call's number.
    if (socket->state() == QLocalSocket::ConnectedState)
        socket->write(echopin::encode(reply));
}

void AppDelegate::terminate()
{
    trace(QStringLiteral("terminating"));
    // Quitting is put off so that handle can still write its reply and the event loop can send it.
    QTimer::singleShot(TerminateDelayMs, qApp, &QCoreApplication::quit);
}

void AppDelegate::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    adjustVisibility();
}

void AppDelegate::setParentPid(qint32 pid)
{
    if (pid == m_parentPid)
        return;
    m_parentPid = pid;
    // Must come before adjustVisibility, which reads the m_hasParent that watchParent sets.
    watchParent();
    adjustVisibility();
}

// Drops the old watch completely before starting a new one, so a pid of 0 or less simply leaves no
// parent and the window hidden. A failure other than ESRCH also leaves m_hasParent false and does
// not claim the overlay.
void AppDelegate::watchParent()
{
    m_parentNotifier.reset();
    if (m_parentFd >= 0)
        ::close(m_parentFd);
    m_parentFd = -1;
    m_hasParent = false;
    if (m_parentPid <= 0)
        return;
    m_parentFd = openProcess(m_parentPid);
    if (m_parentFd < 0) {
        // Already gone: nothing left to show the cursor for.
        if (errno == ESRCH) {
            trace(QStringLiteral("parent gone"));
            QCoreApplication::exit(0);
        }
        return;
    }
    m_hasParent = true;
    m_claimed = true;
    // A process descriptor becomes readable when its process ends; nothing is ever read from it.
    m_parentNotifier = std::make_unique<QSocketNotifier>(m_parentFd, QSocketNotifier::Read);
    connect(m_parentNotifier.get(), &QSocketNotifier::activated, this, [this] {
        trace(QStringLiteral("parent gone"));
        // The descriptor stays readable from now on, so the notifier would fire again until the
        // loop ends.
        m_parentNotifier->setEnabled(false);
        QCoreApplication::exit(0);
    });
}

void AppDelegate::setParentState(bool active, bool hidden)
{
    if (active == m_parentActive && hidden == m_parentHidden)
        return;
    m_parentActive = active;
    m_parentHidden = hidden;
    adjustVisibility();
}

void AppDelegate::setOffset(const QPointF& offset)
{
    // Coordinates are compared one by one because QPointF's own comparison is fuzzy and could
    // swallow a tiny change.
    if (offset.x() == m_offset.x() && offset.y() == m_offset.y())
        return;
    m_offset = offset;
    // While frozen the offset plays no part in windowOrigin, so this moves nothing until the
    // cursor is released.
    adjustWindowPosition();
}

void AppDelegate::setFrozen(bool frozen)
{
    if (frozen == m_frozen)
        return;
    m_frozen = frozen;
    adjustWindowPosition();
}

void AppDelegate::setFrozenPosition(const QPointF& position)
{
    if (position.x() == m_frozenPosition.x() && position.y() == m_frozenPosition.y())
        return;
    m_frozenPosition = position;
    // Unfrozen, the position is only stored; setFrozen picks it up later.
    if (m_frozen)
        adjustWindowPosition();
}

void AppDelegate::adjustVisibility()
{
    if (!m_window)
        return;
    // The one rule for showing the window. Every setter that changes a term must call
    // adjustVisibility afterwards.
    const bool visible = m_hasParent && !m_hidden && !m_parentHidden && m_parentActive && !m_cannotPlaceWindows;
    if (visible == m_window->isVisible())
        return;
    if (visible) {
        // Placed before it is shown, so it does not appear at the spot where it was last hidden.
        adjustWindowPosition();
        m_window->show();
        m_window->raise();
        m_pointerTimer.start();
        trace(QStringLiteral("shown"));
    } else {
        m_pointerTimer.stop();
        m_window->hide();
        trace(QStringLiteral("hidden"));
    }
}

// Centres the window on the point. With a side of 20, a pointer at (100, 200) and an offset of
// (3.6, -2.4), the origin is (93.6, 187.6), rounded to (94, 188). Frozen at (100.7, 200.2) it is
// (90.7, 190.2), floored to (90, 190), with the offset left out.
QPoint AppDelegate::windowOrigin(const QPointF& pointer) const
{
    const QSizeF size = m_window ? QSizeF(m_window->size()) : QSizeF(EchopinWindow::Side, EchopinWindow::Side);
    QPointF origin = (m_frozen ? m_frozenPosition : pointer) - QPointF(size.width() / 2, size.height() / 2);
    if (m_frozen)
        // Whole pixels on this display: the frozen point is placed as it is, never rounded up.
        return QPoint(int(std::floor(origin.x())), int(std::floor(origin.y())));
    origin += m_offset;
    return QPoint(int(std::round(origin.x())), int(std::round(origin.y())));
}

void AppDelegate::adjustWindowPosition()
{
    if (!m_window)
        return;
    const QPoint origin = windowOrigin(QCursor::pos());
    // Skips moves that land on the same whole pixel. m_lastOrigin starts at INT_MIN so that the
    // first real position counts as a change.
    if (origin == m_lastOrigin)
        return;
    m_lastOrigin = origin;
    m_window->move(origin);
    trace(QStringLiteral("moved %1 %2").arg(origin.x()).arg(origin.y()));
}
