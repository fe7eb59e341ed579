#include "MainViewTestSupport.h"

#include "Classes/Application/MainView/Main/QXMainViewController.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Platform/QXNotificationObserver.h"
#include "Platform/QXUserDefaults.h"
#include "TestSupport.h"
#include "fixtures/Fixtures.h"

#include <QDir>

namespace mainviewtest {

QString writeGradientJpeg(const QString& folder, const QString& name, int width, int height)
{
    const QString path = QDir(folder).filePath(name);
    fixtures::writeJpeg(path.toStdString(), width, height, fixtures::gradient(width, height));
    return path;
}

QString screenshotPath(const QString& name)
{
    return testsupport::screenshotFolder() + QLatin1Char('/') + name;
}

bool waitForMode(QXAppStateService& state, quint64 mode, int timeoutMs)
{
    return testsupport::waitUntil([&] { return state.currentMode() == mode; }, timeoutMs);
}

void DocumentWindowTest::SetUp()
{
    for (const QString& key : { QXWindow::kQXCachedWindowSizeKey, QXWindow::kQXWindowSizeBeforeCloseKey,
             QXWindow::kQXFirstLaunchKey })
        QXUserDefaults::standard().remove(key);
    controller = std::make_unique<QXZevDocumentController>();
    controller->setPluginMode(false);
    controller->setQuitApplication([] {});
}

void DocumentWindowTest::TearDown()
{
    for (const auto& document : std::vector(controller->documents()))
        document->close();
    testsupport::spinEventLoop(20);
    controller.reset();
    testsupport::spinEventLoop(20);
}

std::shared_ptr<QXDocument> DocumentWindowTest::openStartScreen()
{
    const auto document = controller->openUntitledDocumentAndDisplay(true, nullptr);
    if (document)
        waitForMode(*document->appState(), QXModeLoad);
    return document;
}

std::shared_ptr<QXDocument> DocumentWindowTest::openImage(int width, int height)
{
    const auto document = openStartScreen();
    if (!document)
        return nullptr;
    bool loaded = false;
    QXNotificationObserver didLoad(QStringLiteral("kQXDocumentDidLoad"), document->documentObject(),
        [&](const QXNotification&) { loaded = true; });
    controller->applicationOpenFiles({ writeGradientJpeg(folder.path(), QStringLiteral("gradient.jpg"), width, height) });
    if (!testsupport::waitUntil([&] { return loaded; }, 20000))
        return nullptr;
    waitForMode(*document->appState(), QXModeHand);
    return document;
}

QXMainViewController* DocumentWindowTest::mainViewOf(const std::shared_ptr<QXDocument>& document)
{
    return document ? dynamic_cast<QXMainViewController*>(document->mainViewController()) : nullptr;
}

QXWindow* DocumentWindowTest::windowOf(const std::shared_ptr<QXDocument>& document)
{
    return document ? dynamic_cast<QXWindow*>(document->windowForSheet()) : nullptr;
}

} // namespace mainviewtest
