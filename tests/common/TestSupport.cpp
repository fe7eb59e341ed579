/*
 * Gives tests their folders and lets them wait while events are still handled on the calling
 * thread.
 */
#include "TestSupport.h"

#include <QDir>
#include <QThread>

namespace testsupport {

QString sourceDir()
{
    return QStringLiteral(ZEVRANE_SOURCE_DIR);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // `done` is asked once more, so a condition met just as the time ran out still counts.
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void spinEventLoop(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

QString containerFolderTemplate()
{
    const QString container = qEnvironmentVariable("ZEVRANE_CONTAINER");
    // QTemporaryDir replaces the X's with a unique ending; with no container set, the system's
    // temporary folder is used.
    return QDir(container.isEmpty() ? QDir::tempPath() : container).filePath(QStringLiteral("fixture-XXXXXX"));
}

QString screenshotFolder()
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

} // namespace testsupport
