/*
 * Runs the install window's update check once after an ordinary document load.
 * registerWithDocuments installs one observer, which finds the loaded document by its sender
 * address; scheduleAfterLoad starts the first delay, and attempt does the work, putting itself off
 * while a progress is shown. The delayed calls of one load share one pending flag.
 */
#include "Classes/PluginMode/Install/QXPluginsReinstallCheck.h"

#include "Classes/Document/QXDocument.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/PluginMode/Install/QXZevranePluginsInstallWindow.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationObserver.h"
#include "QXCore/Helpers/QXWhileAlive.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>

namespace {

int& runCount()
{
    static int count = 0;
    return count;
}

// One load's check: waits while its window shows a progress, then runs once.
void attempt(const std::shared_ptr<QXDocument>& document, const std::shared_ptr<bool>& pending)
{
    if (!*pending)
        return;
    const auto state = document->appState();
    QWidget* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    if (window && QXProgress::isProgressActive(window)) {
        // With a progress showing at 400 and 600 ms and gone by 800, the check runs at about 800
        // ms. The flag stays true meanwhile.
        qxdispatch::afterMs(QXPluginsReinstallCheck::kRepeatDelayMs,
            whileAlive(document, [pending](const auto& again) { attempt(again, pending); }));
        return;
    }
    *pending = false;
    ++runCount();
    auto* installWindow = new QXZevranePluginsInstallWindow;
    // The window has no parent, so the completion has to delete it; deleteLater lets a method of
    // the window that is still running finish first.
    QPointer<QXZevranePluginsInstallWindow> held(installWindow);
    installWindow->chekAndReinstallPluginsIfNeedsForWindow(
        window, whileAlive(held, [](auto* held) { held->deleteLater(); }));
}

} // namespace

void QXPluginsReinstallCheck::registerWithDocuments()
{
    // A second observer would start a second check for the same load.
    static std::once_flag once;
    std::call_once(once, [] {
        // Lives as long as the process, like the documents it watches.
        static QXNotificationObserver loads(QXDocumentNotification::loadCompleted(), nullptr, [](const QXNotification& n) {
            for (const auto& document : QXDocument::openDocuments())
                if (static_cast<const void*>(document->documentObject()) == n.sender) {
                    scheduleAfterLoad(*document);
                    return;
                }
        });
    });
}

void QXPluginsReinstallCheck::scheduleAfterLoad(QXDocument& document)
{
    if (QXSPluginModeManager::sharedManager().isPluginMode())
        return;
    // The document must be owned by a shared_ptr, otherwise weak_from_this gives an empty pointer.
    const std::weak_ptr<QXDocument> weak = document.weak_from_this();
    auto pending = std::make_shared<bool>(true);
    qxdispatch::afterMs(
        kFirstDelayMs, whileAlive(weak, [pending](const auto& loaded) { attempt(loaded, pending); }));
}

int QXPluginsReinstallCheck::checksRun()
{
    return runCount();
}
