/*
 * Runs a virtual X server for one test, from finding the program to ending the process. start()
 * tries display numbers until a server has its socket and still runs, and otherwise leaves the
 * reason in `error`. The number that worked is kept as the display's name, which environment()
 * passes to a child process.
 */
#include "EchopinDisplay.h"

#include "TestSupport.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

std::unique_ptr<EchopinDisplay> EchopinDisplay::start(QString* error)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *error = QStringLiteral("Xvfb is not installed (Debian package xvfb): the overlay needs a display server");
        return nullptr;
    }
    auto display = std::make_unique<EchopinDisplay>();
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Numbers run from 100 to 899 and start at a place given by the process ID, so parallel
        // test runs seldom meet: process 1234 begins at 100 + 8638 % 800 = 738, then tries 739.
        const int number = 100 + (getpid() * 7 + attempt) % 800;
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            continue;
        display->m_name = QStringLiteral(":%1").arg(number);
        display->m_server.start(xvfb,
            { display->m_name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("%1x%1x24").arg(Side),
                QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset") });
        // A server that exits ends the wait early, and since the socket may belong to another
        // server, the state is checked once more.
        if (testsupport::waitUntil(
                [&] {
                    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
                        || display->m_server.state() == QProcess::NotRunning;
                },
                10000)
            && display->m_server.state() == QProcess::Running)
            return display;
        display->m_server.kill();
        display->m_server.waitForFinished();
    }
    *error = QStringLiteral("Xvfb did not start");
    return nullptr;
}

EchopinDisplay::~EchopinDisplay()
{
    m_server.terminate();
    if (!m_server.waitForFinished(3000))
        m_server.kill();
    m_server.waitForFinished();
}

QProcessEnvironment EchopinDisplay::environment(const QString& trace) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("ECHOPIN_TRACE"), trace);
    return environment;
}
