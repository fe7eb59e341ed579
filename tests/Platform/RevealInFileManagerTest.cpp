#include "Platform/QXFileManager.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <mutex>

namespace {

// Stands in for the desktop's file manager: remembers what it was asked to show.
class FakeFileManager : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false reports any other call as not handled.
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        {
            std::lock_guard lock(mutex);
            shown = message.arguments().value(0).toStringList();
        }
        // The caller may be blocked until this reply arrives. The list is stored first, so it is
        // complete by then.
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::mutex mutex;
    QStringList shown;
};

} // namespace

TEST(QXFileManager, RevealAsksTheDesktopFileManagerToSelectTheFile)
{
    // A bus of the test's own, so the answer does not depend on the machine's desktop.
    QProcess daemon;
    // Without forking, the daemon stays this QProcess's own child and can be killed at the end. It
    // prints its address on standard output, where it is read below.
    daemon.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address=1" });
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    // Set before the reveal call, so that a session bus opened from then on is the private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    QThread thread; // the stand-in answers on its own thread while the caller blocks
    thread.start();
    FakeFileManager fake;
    fake.moveToThread(&thread);
    QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("fake-desktop"));
    ASSERT_TRUE(desktop.isConnected());
    ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(desktop.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));

    QTemporaryDir dir;
    const QString preset = dir.filePath(QStringLiteral("Warm.zvp"));
    QFile file(preset);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(qxfile::revealInFileManager(preset));
    {
        std::lock_guard lock(fake.mutex);
        EXPECT_EQ(fake.shown, QStringList { QUrl::fromLocalFile(preset).toString() });
    }
    EXPECT_FALSE(qxfile::revealInFileManager(dir.filePath(QStringLiteral("gone.zvp"))));
    EXPECT_FALSE(qxfile::revealInFileManager(QString()));

    desktop.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
    QThread* const home = QThread::currentThread();
    QMetaObject::invokeMethod(&fake, [&] { fake.moveToThread(home); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    daemon.kill();
    daemon.waitForFinished();
}
