#include "AppShellTestSupport.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Platform/QXUserDefaults.h"
#include "fixtures/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

namespace {

// The window tests need a desktop-sized screen. ctest names it in the environment; a run of the
// program by hand gets the same one here, before main makes the application.
const bool g_desktopScreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZEVRANE_SOURCE_DIR "/tests/AppShell/screen.json");
    return true;
}();

} // namespace

namespace appshelltest {

QString applicationPath()
{
    return QStringLiteral(ZEVRANE_APP_PATH);
}

QString buildDir()
{
    return QStringLiteral(ZEVRANE_BUILD_DIR);
}

QMessageBox* shownAlert()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = dynamic_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

QString screenshotPath(const QString& name)
{
    const QString folder = buildDir() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

void resetWindowDefaults()
{
    auto& defaults = QXUserDefaults::standard();
    for (const QString& key : { QXWindow::kQXCachedWindowSizeKey, QXWindow::kQXWindowSizeBeforeCloseKey,
             QXWindow::kQXFirstLaunchKey })
        defaults.remove(key);
}

QString writeJpeg(const QString& folder, const QString& name, int width, int height)
{
    const QString path = QDir(folder).filePath(name);
    fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height));
    return path;
}

} // namespace appshelltest
