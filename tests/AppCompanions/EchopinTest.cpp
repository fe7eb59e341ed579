/*
 * Checks the Echopin overlay from both ends: as a process driven by raw messages on its socket,
 * and through the QXEchopin handle that starts it. On a private display the overlay writes a trace
 * file, and the tests read their results from its lines, such as "moved 101 88", and from the
 * replies. A reply left unread would be taken for the answer to the next call, so send() reads one
 * for each call. The remaining tests run no overlay process: they cover the handle without a
 * program, the announcement check, the wire format and the window's look.
 */
#include "EchopinDisplay.h"

#include "Classes/Companions/Echopin/QXEchopin.h"
#include "Companions/Echopin/Overlay/EchopinWindow.h"
#include "Companions/Echopin/Protocol/EchopinLink.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPainter>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

using echopin::Call;
using echopin::Message;

Message call(Call which, bool flag = false, QPointF point = {}, qint32 pid = 0)
{
    Message message;
    message.call = which;
    message.flag = flag;
    message.point = point;
    message.pid = pid;
    return message;
}

// The overlay as a process on a private display, and a raw client of its socket.
class EchopinOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        m_display = EchopinDisplay::start(&error);
        // A skip here leaves out the test body but still runs TearDown(), which therefore checks
        // that a process runs before it kills one.
        if (!m_display)
            GTEST_SKIP() << error.toStdString();
        m_overlay.setProcessEnvironment(m_display->environment(tracePath()));
        m_overlay.start(QStringLiteral(ECHOPIN), {});
        ASSERT_TRUE(m_overlay.waitForStarted());
        ASSERT_TRUE(connectClient());
    }
    void TearDown() override
    {
        if (m_parent.state() != QProcess::NotRunning) {
            m_parent.kill();
            m_parent.waitForFinished();
        }
        if (m_overlay.state() != QProcess::NotRunning) {
            m_overlay.kill();
            m_overlay.waitForFinished();
        }
    }
    QString tracePath() const { return m_dir.filePath(QStringLiteral("trace.txt")); }
    QStringList trace() const
    {
        QFile file(tracePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    }
    bool traced(const QString& line, int timeoutMs = 5000)
    {
        // This matches a whole line anywhere in the trace, so a line that was written before
        // satisfies it at once; a repeated line has to be counted or read through lastMove().
        return testsupport::waitUntil([&] { return trace().contains(line); }, timeoutMs);
    }
    QString lastMove() const
    {
        const QStringList lines = trace().filter(QStringLiteral("moved "));
        return lines.isEmpty() ? QString() : lines.last();
    }

    bool connectClient()
    {
        // The socket's path follows from the overlay's process ID. Started does not yet mean
        // listening, so the connection is retried for up to ten seconds. The first message has to
        // be the announcement, and taking it here leaves the next one read to be a reply.
        const QString path = echopin::socketPath(m_overlay.processId());
        return testsupport::waitUntil([&] {
            m_client.connectToServer(path);
            return m_client.waitForConnected(100);
        }, 10000) && nextMessage().call == Call::Announcement;
    }
    Message nextMessage()
    {
        QList<Message> messages;
        testsupport::waitUntil([&] {
            m_client.waitForReadyRead(20);
            m_buffer += m_client.readAll();
            return echopin::decode(m_buffer, messages) && !messages.isEmpty();
        }, 5000);
        if (messages.isEmpty())
            return call(Call::Terminate);
        // One at a time: anything after the first goes back in front.
        for (qsizetype i = messages.size() - 1; i > 0; --i)
            m_buffer.prepend(echopin::encode(messages[i]));
        // Of a, b and c, the loop has put back c and then b, so the buffer now reads b, c and any
        // incomplete rest.
        return messages.first();
    }
    // A call and its reply.
    Message send(const Message& message)
    {
        m_client.write(echopin::encode(message));
        m_client.flush();
        // Waiting for the reply is what lets a test read the trace right after this returns,
        // without polling for the call's line.
        return nextMessage();
    }
    // A live stand-in for the editor the overlay watches.
    qint32 startParent()
    {
        m_parent.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        m_parent.waitForStarted();
        return qint32(m_parent.processId());
    }
    void showFollowing()
    {
        send(call(Call::SetParentPid, false, {}, startParent()));
        send(call(Call::SetHidden, false));
        ASSERT_TRUE(traced(QStringLiteral("shown")));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EchopinDisplay> m_display;
    QProcess m_overlay;
    QProcess m_parent;
    QLocalSocket m_client;
    QByteArray m_buffer;
};

TEST_F(EchopinOverlayTest, FollowsThePointerAtTheOffsetAndStaysAtTheFrozenPositionUnrounded)
{
    showFollowing();
    // The pointer sits at the display's centre, (100, 100); the window is 20 × 20.
    send(call(Call::SetOffset, false, { 10.5, -2.5 }));
    // The window is centred on the pointer plus the offset, and its corner is then rounded: 100 +
    // 10.5 - 10 = 100.5 gives 101, and 100 - 2.5 - 10 = 87.5 gives 88.
    EXPECT_TRUE(traced(QStringLiteral("moved 101 88"))) << trace().join(u'\n').toStdString();
    const Message offset = send(call(Call::Offset));
    EXPECT_TRUE(offset.reply);
    EXPECT_EQ(offset.point, QPointF(10.5, -2.5));

    send(call(Call::SetFrozenPosition, false, { 150, 60 }));
    EXPECT_EQ(lastMove(), QStringLiteral("moved 101 88")) << "while not frozen it is only stored";
    send(call(Call::SetFrozen, true));
    // Frozen, the window is centred on the stored position and the offset plays no part: 150 - 10
    // = 140 and 60 - 10 = 50.
    EXPECT_TRUE(traced(QStringLiteral("moved 140 50")));
    EXPECT_TRUE(send(call(Call::IsFrozen)).flag);
    send(call(Call::SetFrozen, false));
    // The same line stands in the trace from before the freeze, so only the last move tells that
    // the window came back.
    testsupport::waitUntil([&] { return lastMove() == QStringLiteral("moved 101 88"); });
    EXPECT_EQ(lastMove(), QStringLiteral("moved 101 88"));

    const int lines = trace().size();
    send(call(Call::SetOffset, false, { 10.5, -2.5 }));
    EXPECT_EQ(trace().size(), lines + 1) << "the call only: the same offset moves nothing";
}

TEST_F(EchopinOverlayTest, HidesWhileTheParentIsInactiveOrHiddenAndQuitsWhenItEnds)
{
    showFollowing();
    Message state = call(Call::SetParentState, false);
    send(state);
    EXPECT_TRUE(traced(QStringLiteral("hidden")));
    state.flag = true;
    send(state);
    EXPECT_EQ(trace().filter(QStringLiteral("shown")).size(), 2) << "active again";
    // `flag` is still true from the step before, so this hides the window for `flag2` alone,
    // although the parent counts as active.
    state.flag2 = true;
    send(state);
    EXPECT_EQ(trace().filter(QStringLiteral("hidden")).size(), 2) << "hidden parent";

    m_parent.kill();
    EXPECT_TRUE(m_overlay.waitForFinished(3000)) << "gone with its parent";
}

TEST_F(EchopinOverlayTest, APidOfNoProcessQuitsAtOnce)
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    // The ID must be read while the process object still has it: after waitForFinished() QProcess
    // reports 0. That wait also collects the ended process, so the ID stops naming it.
    const qint32 pid = qint32(gone.processId());
    gone.waitForFinished();
    // Written without send(), since an overlay that quits at once may leave no reply and
    // nextMessage() would wait five seconds for it.
    m_client.write(echopin::encode(call(Call::SetParentPid, false, {}, pid)));
    m_client.flush();
    EXPECT_TRUE(m_overlay.waitForFinished(3000));
}

TEST_F(EchopinOverlayTest, TerminateLeavesTwoSecondsInWhichSettersStillWork)
{
    showFollowing();
    send(call(Call::Terminate));
    send(call(Call::SetOffset, false, { 4, 4 }));
    // 100 + 4 - 10 = 94 on both axes, so an offset set after Terminate still moves the window.
    EXPECT_TRUE(traced(QStringLiteral("moved 94 94")));
    EXPECT_FALSE(m_overlay.waitForFinished(1000)) << "still there after a second";
    EXPECT_TRUE(m_overlay.waitForFinished(3000));
}

TEST_F(EchopinOverlayTest, DropsAClientThatSendsNoMessage)
{
    QByteArray junk(4, char(0xff));
    m_client.write(junk);
    m_client.flush();
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_client.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(m_overlay.state(), QProcess::Running);
}

// The editor's handle, starting the overlay itself.
class EchopinClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        m_display = EchopinDisplay::start(&error);
        if (!m_display)
            GTEST_SKIP() << error.toStdString();
        // The overlay inherits the environment it is started with.
        m_saved = QProcessEnvironment::systemEnvironment();
        const QProcessEnvironment environment = m_display->environment(tracePath());
        for (const QString& key : { QStringLiteral("DISPLAY"), QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("ECHOPIN_TRACE") })
            qputenv(key.toLatin1(), environment.value(key).toUtf8());
    }
    void TearDown() override
    {
        for (const char* key : { "DISPLAY", "QT_QPA_PLATFORM", "ECHOPIN_TRACE" }) {
            const QString value = m_saved.value(QString::fromLatin1(key));
            if (m_saved.contains(QString::fromLatin1(key)))
                qputenv(key, value.toUtf8());
            else
                qunsetenv(key);
        }
    }
    QString tracePath() const { return m_dir.filePath(QStringLiteral("trace.txt")); }
    QStringList calls() const
    {
        QFile file(tracePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("call "));
    }
    // Signal 0 sends nothing and only tells whether the process exists. IDs of 0 and below address
    // process groups in kill(), so they are turned away first.
    static bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    QTemporaryDir m_dir;
    std::unique_ptr<EchopinDisplay> m_display;
    QProcessEnvironment m_saved;
};

TEST_F(EchopinClientTest, SendsTheStoredStateInOrderThenOnlyChangesAndEndsTheOverlayOnRelease)
{
    auto echopin = std::make_unique<QXEchopin>(QStringLiteral(ECHOPIN));
    echopin->setOffset({ 3, 4 });
    echopin->setHidden(true);
    EXPECT_EQ(echopin->sentMessageCount(), 0) << "before the announcement values are only stored";
    ASSERT_GT(echopin->echopinAppTask(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return echopin->isConnected(); }, 10000));
    const auto n = [](Call c) { return QStringLiteral("call %1").arg(int(c)); };
    EXPECT_TRUE(testsupport::waitUntil([&] { return calls().size() >= 6; }));
    // The order is the handle's own, not that of the setters: the offset was set before the hidden
    // flag, yet SetHidden goes out first. Values not set so far, such as the frozen position, are
    // sent as well.
    EXPECT_EQ(calls(), QStringList({ n(Call::SetParentPid), n(Call::SetHidden), n(Call::SetOffset), n(Call::SetFrozen),
                           n(Call::SetFrozenPosition), n(Call::SetParentState) }));

    const int sent = echopin->sentMessageCount();
    echopin->setOffset({ 3, 4 });
    echopin->setHidden(true);
    // False and an empty position equal the values the handle began with, which were already sent
    // on connection, so they count as unchanged too.
    echopin->setFrozen(false);
    echopin->setFrozenPosition({});
    EXPECT_EQ(echopin->sentMessageCount(), sent) << "unchanged values send nothing";
    echopin->setOffset({ 5, 4 });
    EXPECT_EQ(echopin->sentMessageCount(), sent + 1);

    const qint64 overlay = echopin->echopinAppTask();
    echopin.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return calls().contains(n(Call::Terminate)); }));
    // The trace shows Terminate as soon as the call arrives, while the process lives on for two
    // seconds, so its end is awaited separately for up to five.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !alive(overlay); }, 5000)) << "gone two seconds after terminate";
}

TEST_F(EchopinClientTest, ABrokenLinkOnlyStoresValues)
{
    QXEchopin echopin(QStringLiteral(ECHOPIN));
    ASSERT_TRUE(testsupport::waitUntil([&] { return echopin.isConnected(); }, 10000));
    ::kill(pid_t(echopin.echopinAppTask()), SIGKILL);
    // The setters must come after the handle has noticed the loss, or they could still take the
    // path that sends.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !echopin.isConnected(); }, 3000));
    echopin.setOffset({ 7, 7 });
    echopin.setFrozen(true);
    EXPECT_EQ(echopin.offset(), QPointF(7, 7));
    EXPECT_TRUE(echopin.isFrozen());
}

TEST(EchopinClient, WithoutAnOverlayProgramTheHandleOnlyStores)
{
    QXEchopin echopin(QStringLiteral("/nonexistent/Echopin"));
    echopin.setHidden(true);
    echopin.setOffset({ 1, 2 });
    EXPECT_EQ(echopin.echopinAppTask(), 0);
    EXPECT_EQ(echopin.sentMessageCount(), 0);
    EXPECT_TRUE(echopin.isHidden());
}

TEST(EchopinClient, TakesOnlyTheAnnouncementOfTheProcessItStartedOfItsOwnUser)
{
    const qint64 started = 4242;
    const qint64 me = qint64(getuid());
    Message announcement;
    announcement.name = echopin::AnnouncementName;
    announcement.pid = qint32(started);
    // An announcement counts only if the announced ID and the peer's ID both equal the started one
    // and the peer has this user's ID. In the third row the message claims 4242 while the socket's
    // peer is 4343, so the message alone is not enough.
    const struct {
        const char* what;
        qint32 announced;
        echopin::PeerCredentials peer;
        bool accepted;
    } cases[] = {
        { "our overlay", qint32(started), { started, me }, true },
        { "a second overlay's announcement", 4343, { 4343, me }, false },
        { "another process speaking for ours", qint32(started), { 4343, me }, false },
        { "a peer of another user", qint32(started), { started, me + 1 }, false },
    };
    for (const auto& entry : cases) {
        announcement.pid = entry.announced;
        EXPECT_EQ(QXEchopin::acceptsAnnouncement(announcement, entry.peer, started), entry.accepted) << entry.what;
    }
    announcement.pid = qint32(started);
    announcement.name = QStringLiteral("SomethingElse");
    EXPECT_FALSE(QXEchopin::acceptsAnnouncement(announcement, { started, me }, started));
}

TEST(EchopinLink, MessagesSurviveTheWireAndJunkIsRefused)
{
    Message offset = call(Call::SetOffset, false, { 10.5, -2.5 });
    Message reply = call(Call::IsHidden, true);
    reply.reply = true;
    QByteArray wire = echopin::encode(offset) + echopin::encode(reply);
    const QByteArray tail = wire.right(3);
    wire.chop(3);
    QList<Message> messages;
    ASSERT_TRUE(echopin::decode(wire, messages));
    ASSERT_EQ(messages.size(), 1) << "the second is not whole yet";
    EXPECT_EQ(messages[0].point, QPointF(10.5, -2.5));
    wire += tail;
    ASSERT_TRUE(echopin::decode(wire, messages));
    // decode() adds to the list without clearing it, so the reply completed by the tail stands
    // second, after the offset message.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].reply && messages[1].flag);
    EXPECT_TRUE(wire.isEmpty());

    QByteArray oversized = echopin::encode(offset);
    oversized[0] = char(0x7f);
    // False means the bytes are refused; a message merely cut short, as above, gives true and
    // waits for its rest.
    EXPECT_FALSE(echopin::decode(oversized, messages));
    QByteArray unknown = QByteArray::fromHex("000000017f");
    EXPECT_FALSE(echopin::decode(unknown, messages));
}

TEST(EchopinWindow, IsASmallCursorOverTheCanvas)
{
    // The overlay over a canvas-like picture, as a user sees the clone source.
    QImage canvas(240, 160, QImage::Format_RGB32);
    QPainter painter(&canvas);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(70, 110, 170));
    sky.setColorAt(1, QColor(220, 190, 140));
    painter.fillRect(canvas.rect(), sky);
    painter.fillRect(QRect(0, 110, 240, 50), QColor(60, 80, 50));
    EchopinWindow window;
    EXPECT_EQ(window.size(), QSize(20, 20));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Drawn at (110, 70), the 20 × 20 window covers x 110 to 129 and y 70 to 89 of the picture.
    // DrawChildren without DrawWindowBackground keeps the window's own background from covering
    // the canvas.
    window.render(&painter, QPoint(110, 70), QRegion(), QWidget::DrawChildren);
    painter.end();
    EXPECT_NE(canvas.pixelColor(120, 72), QColor(sky.stops().first().second)) << "the cursor is drawn";
    canvas.save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("echopin-over-canvas.png")));
}

} // namespace
