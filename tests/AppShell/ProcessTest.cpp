#include "AppShellTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// The program as scripts/run starts it, on a bundled sample.
struct Application {
    explicit Application(bool quitSignalsBlocked = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEVRANE_CONTAINER"), container.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (quitSignalsBlocked)
            // As a launcher that blocks them would start it: a request sent at once is held
            // until the program itself takes the requests.
            process.setChildProcessModifier([] {
                sigset_t quit;
                sigemptyset(&quit);
                sigaddset(&quit, SIGTERM);
                ::sigprocmask(SIG_BLOCK, &quit, nullptr);
            });
        const QString sample = appshelltest::buildDir() + QStringLiteral("/bin/Resources/Sample Image/Sunset Ridge.jpg");
        process.start(appshelltest::applicationPath(), { sample });
    }
    // The session's quit request.
    void quit() { ::kill(pid_t(process.processId()), SIGTERM); }

    QTemporaryDir container;
    QProcess process;
};

TEST(ProcessTest, RunsOnASampleUntilItIsAskedToQuit)
{
    Application app;
    ASSERT_TRUE(app.process.waitForStarted(5000));
    EXPECT_FALSE(app.process.waitForFinished(10000)) << app.process.readAll().toStdString();
    ASSERT_EQ(app.process.state(), QProcess::Running);
    app.quit();
    ASSERT_TRUE(app.process.waitForFinished(10000));
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0) << app.process.readAll().toStdString();
}

// A quit request while the program is still starting (on a loaded machine, start-up is long)
// takes the quit road too, once the program can: a clean exit, not one killed by the signal.
TEST(ProcessTest, AQuitRequestDuringStartUpEndsItCleanly)
{
    Application app(true);
    ASSERT_TRUE(app.process.waitForStarted(5000));
    app.quit();
    ASSERT_TRUE(app.process.waitForFinished(30000)) << "the request was never taken";
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0) << app.process.readAll().toStdString();
}

} // namespace
