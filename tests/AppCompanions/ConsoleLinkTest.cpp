/*
 * Tests the link through which a hardware console drives the editor over a local TCP port. Bytes
 * are cut into messages at a terminator, each message is parsed as JSON, looked up in a table and
 * run on the reaction that the delegate supplies; in the other direction the link reports the
 * current mode under the console's layout name. The first tests need no socket, the fixture adds a
 * live connection, and the last one installs the plug-in into a made-up home folder. Much of the
 * work happens in the event loop, so tests wait for a result and do not expect it at once.
 */
#include "Classes/Companions/Console/QXKeyboardConfiguration.h"
#include "Classes/Companions/Console/QXKeyboardPluginController.h"
#include "Classes/Companions/Console/QXPluginCommand.h"
#include "Classes/Companions/Console/QXPluginModeModel.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/UI/Base/QXUIReactionProtocol.h"
#include "Platform/QXPropertyList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QSizeF>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Every command the console ran, as text.
class RecordingReaction : public QXUIReactionProtocol {
public:
    bool reactionMark(qint64) override { return false; }
    // Stores calls in one text form, so a test can compare names, arguments and order in a single
    // step.
    bool reactionIdentifierWithObject(const QString& identifier, const QVariant& object) override
    {
        QString value = object.toString();
        // A QVariant holding a QSizeF does not convert to a string, so the size is written out by
        // hand; otherwise it would look like a missing argument.
        if (object.typeId() == QMetaType::QSizeF)
            value = QStringLiteral("%1x%2").arg(object.toSizeF().width()).arg(object.toSizeF().height());
        calls << QStringLiteral("%1(%2)").arg(identifier, value);
        return true;
    }
    bool reactionEffectIdentifier(const QString& effect, const QString& parameter, double delta) override
    {
        calls << QStringLiteral("%1.%2 += %3").arg(effect, parameter).arg(delta);
        return true;
    }
    QStringList calls;
};

class Delegate : public QXKeyboardPluginControllerDelegate {
public:
    // Once a test resets the reaction, this returns an optional that does hold a value, and that
    // value is a null pointer. The link has to cope with that as well as with an empty optional.
    std::optional<std::shared_ptr<QXUIReactionProtocol>> currentReactionForPluginController(
        QXKeyboardPluginControllerProtocol&) override
    {
        return reaction;
    }
    std::optional<quint64> currentModeForPluginController(QXKeyboardPluginControllerProtocol&) override
    {
        return mode;
    }
    std::shared_ptr<RecordingReaction> reaction = std::make_shared<RecordingReaction>();
    quint64 mode = 1;
};

// The two ways to run an entry are both here: with a reactionID the named reaction gets the
// argument, and with an effectID and parameterID the parameter is changed by a delta.
// parameterType says how the text argument is converted. For dials, paramCorrectionValue and param
// multiply the delta. "bare" has no reaction, so it parses but runs nothing.
const QVariantMap kTable {
    { QStringLiteral("command"),
        QVariantMap {
            { QStringLiteral("undo"), QVariantMap { { QStringLiteral("reactionID"), QStringLiteral("QXUIIdUndo") } } },
            { QStringLiteral("ratio"),
                QVariantMap { { QStringLiteral("reactionID"), QStringLiteral("QXUIIdCropAspectRatio") },
                    { QStringLiteral("parameterType"), QStringLiteral("NSSize") } } },
            { QStringLiteral("preset"),
                QVariantMap { { QStringLiteral("reactionID"), QStringLiteral("QXUIIdPresetSelect") },
                    { QStringLiteral("parameterType"), QStringLiteral("NSInteger") } } },
            { QStringLiteral("bare"), QVariantMap {} },
        } },
    { QStringLiteral("dial"),
        QVariantMap {
            { QStringLiteral("exposure"),
                QVariantMap { { QStringLiteral("effectID"), QStringLiteral("light") },
                    { QStringLiteral("parameterID"), QStringLiteral("exposure") },
                    { QStringLiteral("paramCorrectionValue"), 0.5 } } },
            { QStringLiteral("brush"),
                QVariantMap { { QStringLiteral("reactionID"), QStringLiteral("QXUIIdChangeBrushSize") },
                    { QStringLiteral("param"), 5 } } },
        } },
};
// Brush is mode 1 and hand is mode 2. Crop, mode 7, is left out on purpose, so that tests have a
// real mode without a layout.
const QVariantMap kModes { { QStringLiteral("QXModeBrush"), QStringLiteral("brush-layout") },
    { QStringLiteral("QXModeHand"), QStringLiteral("adjust-layout") } };

// Keeps two outcomes apart: "none" means the text gave no command at all, while an empty string
// means a command was made but called nothing.
QString ran(const QString& json)
{
    RecordingReaction reaction;
    const auto command = QXPluginCommand::commandFromJSON(json, nullptr, kTable);
    if (!command)
        return QStringLiteral("none");
    command->executeCommandWithReaction(&reaction);
    return reaction.calls.join(u';');
}

TEST(ConsoleCommand, RunsTheTableEntryWithItsArgument)
{
    // Worked values: exposure turns a delta of 2 into 2 × 0.5 = 1, and the brush dial turns -1
    // into -1 × 5 = -5. "12abc" keeps its leading digits and gives 12. An unknown dial still calls
    // the reaction, with empty names and the delta unscaled. A type that is not a string does not
    // reject the message but ends as an empty effect call with delta 0. Only text that is not a
    // JSON object yields no command.
    const struct {
        const char* json;
        const char* ran;
    } cases[] = {
        { R"({"type":"command","name":"undo","identifier":77})", "QXUIIdUndo()" },
        { R"({"type":"command","name":"ratio","commandParameters":"{3, 4}"})", "QXUIIdCropAspectRatio(3x4)" },
        { R"({"type":"command","name":"preset","commandParameters":"12abc"})", "QXUIIdPresetSelect(12)" },
        { R"({"type":"dial","name":"exposure","deltaValue":2})", "light.exposure += 1" },
        { R"({"type":"dial","name":"exposure","deltaValue":"2"})", "light.exposure += 1" },
        { R"({"type":"dial","name":"brush","deltaValue":-1})", "QXUIIdChangeBrushSize(-5)" },
        { R"({"type":"command","name":"bare"})", "" },
        { R"({"type":"dial","name":"unknown","deltaValue":1})", ". += 1" },
        // Fields of the wrong type count as absent.
        { R"({"type":"command","name":"ratio","commandParameters":[3,4]})", "QXUIIdCropAspectRatio()" },
        { R"({"type":"dial","name":"exposure","deltaValue":{"x":1}})", "light.exposure += 0" },
        { R"({"type":7,"name":"undo"})", ". += 0" },
        { R"(["not", "an object"])", "none" },
        { R"({"type":"command",)", "none" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ran(QString::fromUtf8(entry.json)), QString::fromUtf8(entry.ran)) << entry.json;
}

// A missing model means there is nothing to send; mode 0 and a mode absent from the map end the
// same way.
TEST(ConsoleMode, NamesTheConsoleLayoutOfAModeAndNothingForOthers)
{
    const auto brush = QXPluginModeModel::pluginModeFromModeType(1, kModes);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->json(), QStringLiteral(R"({"mode":"brush-layout"})"));
    EXPECT_FALSE(QXPluginModeModel::pluginModeFromModeType(0, kModes));
    EXPECT_FALSE(QXPluginModeModel::pluginModeFromModeType(7, kModes)) << "crop has no console name";
}

// create returns null when there is no usable port, so the caller gets no controller and nothing
// listens. Text that is not a number counts like port 0.
TEST(ConsoleConfiguration, PortZeroOrNoListTurnsTheLinkOff)
{
    EXPECT_FALSE(QXKeyboardPluginController::create({}, kModes, kTable));
    EXPECT_FALSE(QXKeyboardPluginController::create(
        { { QXKeyboardConfiguration::kServicePort, 0 } }, kModes, kTable));
    EXPECT_FALSE(QXKeyboardPluginController::create(
        { { QXKeyboardConfiguration::kServicePort, QStringLiteral("many") } }, kModes, kTable));
    // The list we ship keeps the link off until a port is configured.
    const auto shipped = QXPropertyList::readFile(
        QDir(testsupport::sourceDir()).filePath(QStringLiteral("Resources/TCPKeyboardPluginConfiguration.plist")));
    ASSERT_TRUE(shipped);
    EXPECT_FALSE(QXKeyboardConfiguration::isPluginEnable(shipped->toMap()));
}

// The link on a free loopback port, with a console connected.
class ConsoleLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listening on port 0 lets the system choose a free port. The probe has to be closed
        // before the controller can listen on the same one.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        m_controller = QXKeyboardPluginController::create(
            { { QXKeyboardConfiguration::kServicePort, m_port } }, kModes, kTable);
        ASSERT_TRUE(m_controller);
        m_controller->setDelegate(&m_delegate);
    }
    // Waits for both ends. The system can complete the connection before the server has taken it
    // on, so the client's state alone would be too early. The count must reach exactly 1, so an
    // earlier connection has to be gone first.
    bool connectConsole()
    {
        m_console.connectToHost(QHostAddress::LocalHost, m_port);
        return testsupport::waitUntil([&] { return m_console.state() == QAbstractSocket::ConnectedState; })
            && testsupport::waitUntil([&] { return m_controller->tcpServer()->connectionCount() == 1; });
    }
    void send(const QByteArray& bytes)
    {
        m_console.write(bytes);
        m_console.flush();
    }
    // Returns what is there once the first bytes have come, and an empty array after the timeout,
    // which is how a test shows that nothing was sent.
    QByteArray received(int timeoutMs = 2000)
    {
        testsupport::waitUntil([&] { return m_console.bytesAvailable() > 0; }, timeoutMs);
        return m_console.readAll();
    }

    quint16 m_port = 0;
    // Stands before the controller so that it is destroyed after it, as the controller holds a
    // pointer to it.
    Delegate m_delegate;
    std::unique_ptr<QXKeyboardPluginController> m_controller;
    QTcpSocket m_console;
};

TEST_F(ConsoleLinkTest, RunsEachMessageBetweenTerminatorsInOrderAndSkipsInvalidOnes)
{
    ASSERT_TRUE(connectConsole());
    const QByteArray t = QXTCPDefaultMessageTerminator.toUtf8();
    // The leading terminator produces an empty message and "{broken" an invalid one. Both are
    // passed over without closing the connection, so the dial behind them still runs, with 2 × 5 =
    // 10.
    send(t + R"({"type":"command","name":"undo"})" + t + "{broken" + t + R"({"type":"dial","name":"brush","deltaValue":2})"
        + t);
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_delegate.reaction->calls.size() == 2; }));
    EXPECT_EQ(m_delegate.reaction->calls, QStringList({ QStringLiteral("QXUIIdUndo()"), QStringLiteral("QXUIIdChangeBrushSize(10)") }));

    // A message split over two deliveries runs once it is whole.
    send(R"({"type":"command",)");
    // Lets the first half arrive alone; sent back to back, the two halves could reach the server
    // as one delivery.
    testsupport::spinEventLoop(50);
    send(R"("name":"undo"})" + t);
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_delegate.reaction->calls.size() == 3; }));
}

TEST_F(ConsoleLinkTest, TellsANewConsoleTheModeItConnectedInAndEveryModeChange)
{
    QElapsedTimer clock;
    // Started before connecting, so the time measured cannot be shorter than the delay being
    // tested.
    clock.start();
    ASSERT_TRUE(connectConsole());
    // The message must still name the brush layout of mode 1: the mode is noted when the console
    // connects and only sent later.
    m_delegate.mode = 2; // changes within the 0.1 s do not matter
    const QByteArray first = received();
    // The 10 ms leave room for a timer that fires a little early.
    EXPECT_GE(clock.elapsed(), QXKeyboardPluginController::ConnectModeDelayMs - 10);
    EXPECT_EQ(first, QByteArray(R"({"mode":"brush-layout"})") + QXTCPDefaultMessageTerminator.toUtf8());
    m_controller->updateMode(2);
    EXPECT_EQ(received(), QByteArray(R"({"mode":"adjust-layout"})") + QXTCPDefaultMessageTerminator.toUtf8());
    // Neither mode has a layout in the map, so the console keeps showing the last one it was told.
    m_controller->updateMode(0);
    m_controller->updateMode(7);
    EXPECT_TRUE(received(300).isEmpty()) << "no console name, no message";
}

TEST_F(ConsoleLinkTest, NothingRunsWithoutADocument)
{
    ASSERT_TRUE(connectConsole());
    // As if no document were open: the delegate now hands out a null reaction. The command is
    // dropped, but the console stays connected and can go on later.
    m_delegate.reaction.reset();
    send(QByteArray(R"({"type":"command","name":"undo"})") + QXTCPDefaultMessageTerminator.toUtf8());
    testsupport::spinEventLoop(100);
    EXPECT_EQ(m_console.state(), QAbstractSocket::ConnectedState);
}

// Covers both limits on what a peer can make the server hold: one message that is complete but a
// byte too long, and a stream that goes past the buffer limit without ever ending a message.
TEST_F(ConsoleLinkTest, AnOversizedMessageOrUnterminatedBufferDropsTheConnection)
{
    for (const qsizetype size : { QXTCPServer::MaximumMessageSize + 1, QXTCPServer::MaximumBufferSize + 1 }) {
        ASSERT_TRUE(connectConsole());
        QByteArray big(size, 'x');
        // Tells the two sizes apart: the message case gets its terminator, the buffer case must
        // not have one.
        if (size <= QXTCPServer::MaximumMessageSize + 1)
            big += QXTCPDefaultMessageTerminator.toUtf8();
        send(big);
        EXPECT_TRUE(testsupport::waitUntil([&] { return m_console.state() == QAbstractSocket::UnconnectedState; }, 5000))
            << size;
        EXPECT_TRUE(m_delegate.reaction->calls.isEmpty());
        m_console.abort();
        // The next round's connectConsole waits for a count of 1, so the server has to have
        // dropped this connection before it starts.
        testsupport::waitUntil([&] { return m_controller->tcpServer()->connectionCount() == 0; });
    }
}

// A web page can make a browser post text to a local port, and a command in the body would sit on
// a line of its own. The connection therefore has to go as soon as the opening looks like HTTP,
// before later lines are handled. The command used is one that does run in the message test, so an
// empty call list means it was stopped.
TEST_F(ConsoleLinkTest, ABrowsersRequestIsDroppedBeforeAnyCommandRuns)
{
    const QByteArray t = QXTCPDefaultMessageTerminator.toUtf8();
    const QByteArray command = R"({"type":"command","name":"undo"})";
    for (const QByteArray& opening : { QByteArray("POST /x HTTP/1.1\r\nContent-Type: text/plain\r\n\r\n"),
             QByteArray("GET / HTTP/1.1\r\n"), QByteArray("OPTIONS * HTTP/1.1\r\n") }) {
        ASSERT_TRUE(connectConsole());
        send(opening + command + t);
        EXPECT_TRUE(testsupport::waitUntil([&] { return m_console.state() == QAbstractSocket::UnconnectedState; }, 5000))
            << opening.constData();
        EXPECT_TRUE(m_delegate.reaction->calls.isEmpty()) << opening.constData();
        m_console.abort();
        testsupport::waitUntil([&] { return m_controller->tcpServer()->connectionCount() == 0; });
    }
    // A method's first letters arriving alone wait for the rest.
    ASSERT_TRUE(connectConsole());
    // "PO" could still turn into something else, so the server can neither drop it nor treat it as
    // harmless; it must keep the bytes and decide once "POST " is complete. The pause makes sure
    // they arrive alone.
    send("PO");
    testsupport::spinEventLoop(50);
    send("ST / HTTP/1.1\r\n" + command + t);
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_console.state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(m_delegate.reaction->calls.isEmpty());
}

// The listening port is open to each local user, so the link checks who owns the other end. The
// first part shows that our own connection is let in; the second needs root, because only root can
// turn a child into another user.
TEST_F(ConsoleLinkTest, ConnectionsOfAnotherUserAreRefused)
{
    // Our own connection is listed as ours by the kernel.
    ASSERT_TRUE(connectConsole());
    m_console.abort();
    testsupport::waitUntil([&] { return m_controller->tcpServer()->connectionCount() == 0; });
    if (::geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";

    // A child process turned into "nobody" connects and sends a command.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so it does not run the destructors or the test
    // runner it inherited. Each exit code names the step that failed and appears in the parent's
    // message.
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        const char message[] = "\r\n{\"type\":\"command\",\"name\":\"undo\"}\r\n";
        // One less than the array's size, to leave out the closing zero byte.
        if (::write(fd, message, sizeof message - 1) < 0)
            ::_exit(4);
        char answer[16];
        // Until the editor closes the connection (or a second passes).
        timeval wait { 1, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // An accepted console would be told its mode after 0.1 s, well within the one second
        // allowed, and would exit with 5. A closed connection, an error or a timeout gives 0 or
        // less, which counts as refused.
        const ssize_t got = ::read(fd, answer, sizeof answer);
        ::_exit(got <= 0 ? 0 : 5);
    }
    int status = -1;
    // Polls without blocking, since the server lives in this process and needs the event loop to
    // run while the child is waiting for its answer.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Gives a command that slipped through time to run before the list is checked.
    testsupport::spinEventLoop(100);
    EXPECT_TRUE(m_delegate.reaction->calls.isEmpty());
    EXPECT_EQ(m_controller->tcpServer()->connectionCount(), 0);
}

// The server is bound to the IPv4 loopback address alone, so the machine's other IPv4 addresses
// fail, and so does the IPv6 loopback.
TEST_F(ConsoleLinkTest, ListensOnLoopbackOnly)
{
    // Any address of this machine that is not loopback must not reach the link.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket outsider;
        outsider.connectToHost(address, m_port);
        EXPECT_FALSE(outsider.waitForConnected(1000)) << address.toString().toStdString();
    }
    QTcpSocket ipv6;
    ipv6.connectToHost(QHostAddress::LocalHostIPv6, m_port);
    EXPECT_FALSE(ipv6.waitForConnected(1000));
}


// The console software stood in for by the fake application under the name the link looks for.
TEST_F(ConsoleLinkTest, InstallingThePluginClearsOurLayoutsAndRestartsTheConsole)
{
    // Holds everything the installer touches: a program folder, the application's resources and a
    // home folder, so the real ones are left alone.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    for (const char* folder : { "bin", "resources/LoupedeckLayouts", "home/.local/share/Loupedeck/Plugins",
             "home/.local/share/Loupedeck/Layouts" })
        ASSERT_TRUE(dir.mkpath(QString::fromLatin1(folder)));
    // A copy, not a link: only this very program may be taken for the console.
    const QString host = dir.filePath(QStringLiteral("bin/Loupedeck"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_APP), host));
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        QFile file(dir.filePath(path));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(QStringLiteral("resources/Console.dll"), "new plug-in"));
    // The shipped layout and one in the home folder share a name, and that one has to go.
    // Other.layout has no shipped counterpart and must survive.
    ASSERT_TRUE(write(QStringLiteral("resources/LoupedeckLayouts/Zevrane.layout"), "shipped"));
    ASSERT_TRUE(write(QStringLiteral("home/.local/share/Loupedeck/Plugins/Console.dll"), "old plug-in"));
    ASSERT_TRUE(write(QStringLiteral("home/.local/share/Loupedeck/Layouts/Zevrane.layout"), "ours"));
    ASSERT_TRUE(write(QStringLiteral("home/.local/share/Loupedeck/Layouts/Other.layout"), "someone else's"));

    // Kept so that they can be put back at the end, since the environment belongs to the whole
    // test process.
    const QByteArray home = qgetenv("HOME"), path = qgetenv("PATH");
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ':' + path);
    qputenv("FAKE_APP_TRACE", QFile::encodeName(dir.filePath(QStringLiteral("trace"))));
    qputenv("FAKE_APP_DELAY_MS", "30000");
    QXBundle::appBundle().setResourcePath(dir.filePath(QStringLiteral("resources")));
    // Every console this test started, by pid, from the fake application's trace.
    const auto started = [&] {
        QFile trace(dir.filePath(QStringLiteral("trace")));
        QList<qint64> pids;
        if (trace.open(QIODevice::ReadOnly))
            for (const QByteArray& line : trace.readAll().split('\n'))
                if (line.startsWith("start "))
                    pids << line.split(' ').value(1).toLongLong();
        return pids;
    };
    // Returns 0 for a pid that is not in the trace, which makes the delay check below fail instead
    // of pass by chance.
    const auto startTime = [&](qint64 pid) {
        QFile trace(dir.filePath(QStringLiteral("trace")));
        if (trace.open(QIODevice::ReadOnly))
            for (const QByteArray& line : trace.readAll().split('\n'))
                if (line.startsWith("start " + QByteArray::number(pid) + ' '))
                    return line.split(' ').value(2).toLongLong();
        return qint64(0);
    };

    qint64 first = 0;
    // Started detached so that it is not a child of this process. A child that has quit stays
    // visible until it is waited for, and the later check that the pid is gone would never
    // succeed.
    ASSERT_TRUE(QProcess::startDetached(host, {}, {}, &first));
    // The console has to be up before the install, or there would be nothing to quit and restart.
    ASSERT_TRUE(testsupport::waitUntil([&] { return started().contains(first); }, 5000));
    // Taken before the install as wall-clock time, because it is compared with a time written by
    // another process.
    const qint64 installed = QDateTime::currentMSecsSinceEpoch();
    m_controller->installLoupedeckPlugin();

    // Read without waiting: the files are in place when the install call returns, and only
    // quitting and restarting the console take longer.
    QFile plugin(dir.filePath(QStringLiteral("home/.local/share/Loupedeck/Plugins/Console.dll")));
    ASSERT_TRUE(plugin.open(QIODevice::ReadOnly));
    EXPECT_EQ(plugin.readAll(), QByteArray("new plug-in"));
    EXPECT_FALSE(dir.exists(QStringLiteral("home/.local/share/Loupedeck/Layouts/Zevrane.layout")));
    EXPECT_TRUE(dir.exists(QStringLiteral("home/.local/share/Loupedeck/Layouts/Other.layout")));
    // Signal 0 delivers nothing and only reports whether the process still exists.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ::kill(pid_t(first), 0) != 0; }, 5000)) << "the old console quit";
    EXPECT_TRUE(testsupport::waitUntil([&] { return started().size() == 2; }, 5000)) << "and a new one started";
    const qint64 second = started().value(1);
    // The new console may not start before the restart delay is over; 50 ms are allowed for
    // inexact timers.
    EXPECT_GE(startTime(second) - installed, QXKeyboardPluginController::RestartDelayMs - 50);

    // If no second console was found the pid is 0, and kill with 0 would signal the whole process
    // group, this test included.
    if (second > 0)
        ::kill(pid_t(second), SIGTERM);
    QXBundle::appBundle().setResourcePath({});
    qputenv("HOME", home);
    qputenv("PATH", path);
    qunsetenv("FAKE_APP_TRACE");
    qunsetenv("FAKE_APP_DELAY_MS");
}

} // namespace
