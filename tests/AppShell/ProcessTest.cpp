#include "AppShellTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// The program as scripts/run starts it: on a bundled sample, until the user quits.
TEST(ProcessTest, RunsOnASampleUntilItIsAskedToQuit)
{
    QTemporaryDir container;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEVRANE_CONTAINER"), container.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString sample = appshelltest::buildDir() + QStringLiteral("/bin/Resources/Sample Image/Sunset Ridge.jpg");
    process.start(appshelltest::applicationPath(), { sample });
    ASSERT_TRUE(process.waitForStarted(5000));
    EXPECT_FALSE(process.waitForFinished(10000)) << process.readAll().toStdString();
    ASSERT_EQ(process.state(), QProcess::Running);
    // The session's quit request.
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

} // namespace
