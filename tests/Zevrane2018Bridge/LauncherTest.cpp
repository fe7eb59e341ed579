/*
 * Runs the launcher program against a fake editor and checks what it starts, with which arguments,
 * in what order and whether it waits. SetUp names the fake editor and a trace file in environment
 * variables, and runLauncher hands the test's environment on to the launcher process. What the
 * editor did comes back only through the trace, which readTrace parses and launches() polls,
 * because an editor may outlive the launcher. A test that launches in several rounds removes the
 * trace between them. The last tests work in-process instead, on qxbridge::run with callbacks of
 * their own and on the alert's window.
 */
#include "Companions/Zevrane2018Bridge/QXAlert.h"
#include "Companions/Zevrane2018Bridge/QXBridgeMain.h"
#include "Companions/Zevrane2018Bridge/QXLauncher.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One launch of the fake application as its trace file tells it.
struct Launch {
    QStringList arguments;
    qint64 start = 0;
    // Stays 0 until the trace has an "end" line for this launch, so 0 means that it is still
    // running. Both times are compared with Run::ended and therefore have to come from the same
    // clock, in milliseconds since the epoch.
    qint64 end = 0;
};

// The launcher as a process, with the fake application installed as the editor in a
// folder of the test's own.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp here, before any path is built on a folder that does not
        // exist.
        ASSERT_TRUE(m_dir.isValid());
        m_application = installApplication(QStringLiteral("app"), QXLauncher::targetedAppId());
        qputenv(QXLauncher::ApplicationEnvironmentKey, QFile::encodeName(m_application));
        qputenv("FAKE_APP_TRACE", QFile::encodeName(tracePath()));
        // Values left in the environment the tests were started from would change the timing; a
        // test that needs a slow editor sets its own delay after this.
        qunsetenv("FAKE_APP_DELAY_MS");
        qunsetenv("FAKE_APP_LOG");
    }
    void TearDown() override
    {
        // These variables belong to the whole test process, so they would otherwise reach the
        // tests that run later.
        qunsetenv(QXLauncher::ApplicationEnvironmentKey);
        qunsetenv("FAKE_APP_TRACE");
        qunsetenv("FAKE_APP_DELAY_MS");
    }

    // A folder holding the fake application as our executable and an identity file.
    QString installApplication(const QString& folder, const QString& identity)
    {
        const QString path = m_dir.filePath(folder);
        QDir().mkpath(path);
        const QString executable = QDir(path).filePath(QXLauncher::ExecutableName);
        // QFile::copy does not overwrite, so each call within a test needs a folder name of its
        // own.
        QFile::copy(QStringLiteral(FAKE_APP), executable);
        // Sets the execute bit explicitly, so the copy can be started whatever permissions it was
        // created with.
        QFile(executable).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(QDir(path).filePath(QXLauncher::IdentityFileName));
        file.open(QIODevice::WriteOnly);
        // The line end is part of the file, not of the identity. The file is closed when `file`
        // goes out of scope, so its content is written before a launcher can read it.
        file.write(identity.toUtf8() + '\n');
        return executable;
    }
    QString tracePath() const { return m_dir.filePath(QStringLiteral("trace.txt")); }
    QString existingFile(const QString& name)
    {
        // The path has to exist on disk: the tests tell an existing file from a missing path, and
        // the two are launched differently.
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("image");
        return path;
    }

    struct Run {
        int status = -1;
        QByteArray output;
        // Taken after the process was seen to end, so it is never earlier than the real end. A
        // check that it lies before an editor's end is therefore on the strict side.
        qint64 ended = 0;
    };
    Run runLauncher(const QStringList& arguments)
    {
        QProcess process;
        process.setProgram(QStringLiteral(LAUNCHER));
        process.setArguments(arguments);
        // No display: a not-found alert would only be logged.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* key : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
            environment.remove(QString::fromLatin1(key));
        // The copy of the system environment includes what the tests set with qputenv, which is
        // how the editor's path, the trace and the delay get to the launcher.
        process.setProcessEnvironment(environment);
        process.start();
        // Waits for the launcher alone; an editor it did not wait for may still be running when
        // this returns.
        EXPECT_TRUE(process.waitForFinished(30000));
        return { process.exitCode(), process.readAllStandardOutput(), QDateTime::currentMSecsSinceEpoch() };
    }

    // The launches traced so far, once `count` of them have ended.
    QList<Launch> launches(int count)
    {
        QList<Launch> found;
        // Polls for up to 15 seconds and rereads the whole trace each time. A timeout is not
        // reported here: the last reading is returned, so callers check its size before they index
        // into it.
        testsupport::waitUntil([&] {
            found = readTrace();
            return std::count_if(found.begin(), found.end(), [](const Launch& l) { return l.end; }) >= count;
        }, 15000);
        return found;
    }
    QList<Launch> readTrace() const
    {
        QFile file(tracePath());
        QList<Launch> found;
        if (!file.open(QIODevice::ReadOnly))
            return found;
        // Maps a process id to an index in `found`, so an end line finds its launch even when
        // other launches were traced in between. An index stays valid when the list grows, which a
        // pointer would not.
        QMap<QByteArray, qsizetype> byPid;
        Launch* current = nullptr;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.first() == "start") {
                found.append({ {}, words.value(2).toLongLong(), 0 });
                byPid[words.value(1)] = found.size() - 1;
                // Taken anew after every append, since appending may move the elements. The "arg"
                // lines that follow belong to this launch until the next "start".
                current = &found.last();
            } else if (words.first() == "arg" && current) {
                // Cuts off "arg " (4 characters) from the whole line instead of using `words`, so
                // an argument with spaces stays in one piece: "arg /tmp/a b.tif" gives "/tmp/a
                // b.tif".
                current->arguments << QString::fromLocal8Bit(line.mid(4));
            } else if (words.first() == "end" && byPid.contains(words.value(1))) {
                found[byPid[words.value(1)]].end = words.value(2).toLongLong();
            }
        }
        return found;
    }

    QTemporaryDir m_dir;
    QString m_application;
};

// Expected at the end of every launch's arguments, in this order; the tests compare whole lists,
// so a changed order fails them.
const QStringList kOwnerFlags { qxbridge::LightroomPluginOwnerArgument, qxbridge::PluginModeArgument };

TEST_F(LauncherTest, VersionAnywherePrintsItAloneAndLaunchesNothing)
{
    // In the second case an existing file and the wait flag come first, and the version must still
    // win over both.
    const QString file = existingFile(QStringLiteral("a.tif"));
    for (const QStringList& arguments : { QStringList { qxbridge::VersionArgument },
             QStringList { file, qxbridge::WaitArgument, qxbridge::VersionArgument } }) {
        const Run run = runLauncher(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, QByteArray("1.0.11")) << "no line end";
    }
    // Gives an editor launched by mistake time to write its trace before the trace is checked for
    // being empty.
    testsupport::spinEventLoop(200);
    EXPECT_TRUE(readTrace().isEmpty());
}

TEST_F(LauncherTest, NoArgumentsLaunchesOnceWithTheOwnerFlagsAndDoesNotWait)
{
    // Keeps the editor alive well past the launcher's own end, so that the two times compared
    // below are clearly apart.
    qputenv("FAKE_APP_DELAY_MS", "800");
    const Run run = runLauncher({});
    EXPECT_EQ(run.status, 0);
    const QList<Launch> found = launches(1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].arguments, kOwnerFlags);
    EXPECT_LT(run.ended, found[0].end) << "the launcher ended while the editor ran";
}

TEST_F(LauncherTest, FilesLaunchOneEditorEachTheNextAfterThePreviousEnded)
{
    // With 500 ms per editor and the first starting at 0, the second starts at 500 or later and
    // ends at 1000 or later, while the launcher is gone soon after the second start.
    qputenv("FAKE_APP_DELAY_MS", "500");
    const QString first = existingFile(QStringLiteral("first.tif"));
    const QString second = existingFile(QStringLiteral("second.tif"));
    const Run run = runLauncher({ first, second });
    EXPECT_EQ(run.status, 0);
    const QList<Launch> found = launches(2);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].arguments, QStringList { first } + kOwnerFlags);
    EXPECT_EQ(found[1].arguments, QStringList { second } + kOwnerFlags);
    EXPECT_GE(found[1].start, found[0].end) << "the first was waited for";
    EXPECT_LT(run.ended, found[1].end) << "the last was not";
}

TEST_F(LauncherTest, AFileWithAFlagOrAMissingPathIsForwardedInOneLaunch)
{
    const QString file = existingFile(QStringLiteral("a.tif"));
    const QString missing = m_dir.filePath(QStringLiteral("missing.tif"));
    // Each case has something besides existing files, which turns one launch per file into a
    // single launch with the arguments kept in order. The wait flag is for the launcher itself and
    // is not passed on.
    const struct {
        QStringList arguments;
        QStringList forwarded;
    } cases[] = {
        { { file, qxbridge::WaitArgument }, { file } },
        { { file, missing }, { file, missing } },
        { { file, QStringLiteral("-QXSomething") }, { file, QStringLiteral("-QXSomething") } },
    };
    int expected = 0;
    for (const auto& entry : cases) {
        // Without this, launches(1) would be satisfied by the previous case's launch and return
        // before the new one had ended.
        QFile::remove(tracePath());
        EXPECT_EQ(runLauncher(entry.arguments).status, 0);
        const QList<Launch> found = launches(1);
        ASSERT_EQ(found.size(), 1) << ++expected;
        EXPECT_EQ(found[0].arguments, entry.forwarded + kOwnerFlags);
    }
}

TEST_F(LauncherTest, BundlePathIsUsedNotForwardedAndItsIdentityIsComparedWithoutCase)
{
    const QString other = installApplication(QStringLiteral("other"), QStringLiteral("COM.QuorBeck.ZEVRANE2018"));
    // The configured editor is gone, so only the named installation can run.
    qputenv(QXLauncher::ApplicationEnvironmentKey, QFile::encodeName(m_dir.filePath(QStringLiteral("nowhere"))));
    // The value is the folder that holds the executable, not the executable itself. Neither the
    // flag nor the folder may show up among the editor's arguments.
    EXPECT_EQ(runLauncher({ QStringLiteral("-x"), qxbridge::AppBundlePathArgument, QFileInfo(other).absolutePath() })
                  .status,
        0);
    QList<Launch> found = launches(1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].arguments, QStringList { QStringLiteral("-x") } + kOwnerFlags);

    // Last, it has no value: dropped, and the configured editor is looked up.
    QFile::remove(tracePath());
    qputenv(QXLauncher::ApplicationEnvironmentKey, QFile::encodeName(m_application));
    EXPECT_EQ(runLauncher({ QStringLiteral("-x"), qxbridge::AppBundlePathArgument }).status, 0);
    found = launches(1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].arguments, QStringList { QStringLiteral("-x") } + kOwnerFlags);
}

TEST_F(LauncherTest, ExportModeWithWaitEndsAfterTheChild)
{
    qputenv("FAKE_APP_DELAY_MS", "600");
    // The wait flag is taken out, while the export flag and its folder are forwarded.
    const Run run = runLauncher({ qxbridge::ExportPresetsArgument, QStringLiteral("/tmp/out"), qxbridge::WaitArgument });
    EXPECT_EQ(run.status, 0);
    const QList<Launch> found = launches(1);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].arguments,
        QStringList({ qxbridge::ExportPresetsArgument, QStringLiteral("/tmp/out") }) + kOwnerFlags);
    // The reverse of the launches without the wait flag: here the launcher may not end before its
    // editor.
    EXPECT_GE(run.ended, found[0].end);
}

TEST_F(LauncherTest, NotFoundOrAnotherIdentityEndsWithAFailureAndLaunchesNothing)
{
    const QString stranger = installApplication(QStringLiteral("stranger"), QStringLiteral("org.example.other"));
    const QString file = existingFile(QStringLiteral("a.tif"));
    const struct {
        const char* what;
        QByteArray configured;
        QStringList arguments;
    } cases[] = {
        { "export mode, nothing installed", "nowhere", { qxbridge::ExportPresetsArgument, QStringLiteral("/tmp/x") } },
        { "export mode, another identity", QFile::encodeName(stranger), { qxbridge::ExportPresetsArgument } },
        { "forward mode, alert logged", "nowhere", {} },
        { "file mode, nothing installed", "nowhere", { file } },
    };
    for (const auto& entry : cases) {
        // "nowhere" is a marker, replaced by a path in the test's folder where nothing was
        // installed; the other value is used as it is.
        qputenv(QXLauncher::ApplicationEnvironmentKey,
            entry.configured == "nowhere" ? QFile::encodeName(m_dir.filePath(QStringLiteral("nowhere")))
                                          : entry.configured);
        EXPECT_EQ(runLauncher(entry.arguments).status, qxbridge::ExitNotLaunched) << entry.what;
    }
    testsupport::spinEventLoop(200);
    EXPECT_TRUE(readTrace().isEmpty());
}

TEST_F(LauncherTest, NotFoundShowsTheAlertOnlyOutsideExportMode)
{
    qputenv(QXLauncher::ApplicationEnvironmentKey, QFile::encodeName(m_dir.filePath(QStringLiteral("nowhere"))));
    QStringList shown;
    // Stands in for the alert and records title and message as two entries, so one alert makes a
    // list of two.
    const auto present = [&](const QString& title, const QString& message) { shown << title << message; };
    const auto output = [](const QByteArray&) { };
    EXPECT_EQ(qxbridge::run({ QStringLiteral("-x") }, present, output), qxbridge::ExitNotLaunched);
    EXPECT_EQ(shown, QStringList({ QStringLiteral("Error"), QStringLiteral("Could not find Zevrane 2018 on your computer.") }));
    shown.clear();
    EXPECT_EQ(qxbridge::run({ qxbridge::ExportPresetsArgument }, present, output), qxbridge::ExitNotLaunched);
    EXPECT_TRUE(shown.isEmpty());
}

TEST(LauncherAlert, IsLaidOutAsTheLauncherShowsItAndOKEndsIt)
{
    QXAlert alert;
    alert.title = qxbridge::NotFoundTitle;
    alert.message = qxbridge::NotFoundMessage.arg(QXLauncher::ApplicationName);
    // The geometry is checked before the window is shown, so makeWindow has to lay everything out
    // itself.
    const auto window = alert.makeWindow();
    EXPECT_EQ(window->size(), QSize(450, 140));
    auto* ok = window->findChild<QPushButton*>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->width(), 80);
    // QRect::right() is left + width - 1, hence the + 1. The button's outer edge is at 430, so
    // with a width of 80 it starts at 350.
    EXPECT_EQ(ok->geometry().right() + 1, 450 - 20);
    EXPECT_EQ(ok->geometry().bottom() + 1, 140 - 20);
    const auto* icon = window->findChild<QLabel*>(QStringLiteral("icon"));
    const auto* title = window->findChild<QLabel*>(QStringLiteral("title"));
    const auto* message = window->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_TRUE(icon && title && message);
    EXPECT_EQ(icon->pos(), QPoint(20, 20));
    // A margin of 20, the icon's width and a gap of 8.
    EXPECT_EQ(title->x(), icon->width() + 28);
    EXPECT_EQ(title->y(), 20);
    EXPECT_EQ(message->y(), title->geometry().bottom() + 1 + 8);
    EXPECT_TRUE(title->font().bold());

    window->show();
    // Only a picture for people to look at; whether it was saved is not checked.
    window->grab().save(QDir(testsupport::screenshotFolder()).filePath(QStringLiteral("launcher-alert.png")));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
