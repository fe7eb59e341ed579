/*
 * Restores a window's frame from the user defaults at construction and writes it back on close.
 * Saving on key changes waits for the first document load: the notification calls
 * documentDidLoad(), which sets the flag that windowDidBecomeKey() checks. The window is held
 * through a QPointer, so the methods test it before use.
 */
#include "Classes/Application/Window/QXWindowParamsSyncer.h"

#include "Classes/Application/Window/QXRectString.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Platform/QXUserDefaults.h"

QXWindowParamsSyncer::QXWindowParamsSyncer(QXWindow* window)
    : QObject(window)
    , m_window(window)
{
    m_loadObserver = QXNotificationObserver(kQXDocumentDidLoad, nullptr, [this](const QXNotification&) {
        documentDidLoad();
    });
    restoreWindowState();
}

void QXWindowParamsSyncer::restoreWindowState()
{
    if (!m_window)
        return;
    auto& defaults = QXUserDefaults::standard();
    // False selects the first-launch placement; true is stored straight after, so later windows
    // take the saved frame.
    if (!defaults.boolForKey(QXWindow::kQXFirstLaunchKey)) {
        m_window->locateDefault();
        defaults.setValue(QXWindow::kQXFirstLaunchKey, true);
        defaults.synchronize();
        return;
    }
    // When the string gives no frame, the default placement is used.
    if (const auto frame = qxrect::fromString(defaults.stringForKey(QXWindow::kQXWindowSizeBeforeCloseKey)))
        m_window->setGeometry(*frame);
    else
        m_window->locateDefault();
}

void QXWindowParamsSyncer::documentDidLoad()
{
    // The first load of any document; from then on the frame follows the key window.
    m_loadObserver.reset();
    m_observeKey = true;
}

void QXWindowParamsSyncer::windowDidBecomeKey()
{
    if (m_observeKey && m_window)
        m_window->saveInfo();
}

void QXWindowParamsSyncer::windowWillClose()
{
    if (!m_window)
        return;
    auto& defaults = QXUserDefaults::standard();
    defaults.setValue(QXWindow::kQXWindowSizeBeforeCloseKey, qxrect::toString(m_window->geometry()));
    defaults.synchronize();
}
