/*
 * Assembles a document window and connects it to its model. The constructor creates the window,
 * becomes its child and fills the main container; the top bar waits for the first model.
 * setMainModel hands each new model to the top bar, the content and the window, then refreshes the
 * title and follows the new document's name. Events come in from QXWindow and go on to the params
 * syncer and the callbacks set from outside.
 */
#include "Classes/Application/Window/QXWindowController.h"

#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXWindowParamsSyncer.h"
#include "Classes/Document/Base/QXPlatformDocument.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXMainProtocol.h"
#include "Classes/Service/Services/QXTopbarProtocol.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "Frameworks/QXServices/UI/Helpers/QXViewAdditions.h"
#include "QXCore/Helpers/QXWhileAlive.h"

QXWindowController::QXWindowController(bool pluginMode)
    : m_window(new QXWindow)
{
    // The window owns the controller from here on, so deleting the window deletes both.
    setParent(m_window);
    m_window->setWindowController(this);
    m_content = QXInjectorService::shared().makeInstanceByProtocol<QXMainProtocol>();
    if (m_content && m_content->view())
        m_window->mainContainer()->addContentWithFitToSize(m_content->view());
    // Added to the minimum the window set for itself, so the default 1100 becomes 1200.
    if (pluginMode)
        m_window->setMinimumWidth(m_window->minimumWidth() + QXWindow::kPluginModeExtraWidth);
    m_syncer = new QXWindowParamsSyncer(m_window);

    // A popover anywhere keeps pressure events from the views under it.
    QPointer<QXWindow> window = m_window;
    m_observers.emplace_back(kQXSuperPopoverDidShow, nullptr,
        whileAlive(
            window, [](auto* window, const QXNotification&) { window->setInterceptPressureEvents(true); }));
    m_observers.emplace_back(kQXSuperPopoverDidClose, nullptr,
        whileAlive(
            window, [](auto* window, const QXNotification&) { window->setInterceptPressureEvents(false); }));
    // While any window is resized by the pointer, the content keeps what it shows and draws
    // only what comes into view; the end redraws it whole.
    m_observers.emplace_back(QXWindow::kWillStartLiveResizeNotification, nullptr, [this](const QXNotification&) {
        if (m_content)
            qxview::setRecursivelyRedrawPolicy(m_content->view(), 1);
    });
    m_observers.emplace_back(QXWindow::kDidEndLiveResizeNotification, nullptr, [this](const QXNotification&) {
        if (m_content)
            qxview::restoreRedrawPolicies(m_content->view());
    });
}

QXWindowController::~QXWindowController()
{
    // The callbacks capture this controller, so the observers go before any member they use.
    m_titleObserver.reset();
    m_observers.clear();
}

void QXWindowController::setDocument(const std::shared_ptr<QXMainModelProtocol>& document)
{
    // A null document is ignored and the current model stays; setMainModel does accept null.
    if (document)
        setMainModel(document);
}

void QXWindowController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    if (mainModel == m_mainModel.lock())
        return;
    m_mainModel = mainModel;
    // The top bar is built once, with its first model; later models are handed to the same one, so
    // its view stays in place.
    if (!m_topbar) {
        m_topbar = QXInjectorService::shared().makeInstanceByProtocol<QXTopbarProtocol>(mainModel);
        if (m_topbar && m_topbar->view())
            m_window->topbarContainer()->addContentWithFitToSize(m_topbar->view());
    } else {
        m_topbar->setMainModel(mainModel);
    }
    if (m_content)
        m_content->setMainModel(mainModel);
    if (m_window)
        m_window->setMainModel(mainModel);
    updateTitle();
    // The old document's observer is dropped first, and a null model leaves none.
    m_titleObserver.reset();
    if (mainModel)
        m_titleObserver = QXNotificationObserver(QXPlatformDocument::QXDocumentDisplayNameDidChangeNotification,
            mainModel->documentObject(), [this](const QXNotification&) { updateTitle(); });
}

void QXWindowController::updateTitle()
{
    const auto model = mainModel();
    auto* document = model ? dynamic_cast<QXPlatformDocument*>(model->documentObject()) : nullptr;
    // Without a platform document the title is the application's name.
    if (m_window)
        m_window->setWindowTitle(document ? document->displayName() : QXServiceUtils::applicationName());
}

QRect QXWindowController::positionSheet(const QRect& proposed) const
{
    // The top moves up by 1 and the bottom down by 73, so a proposed height of 200 becomes 274.
    return proposed.adjusted(0, -kSheetRaise, 0, kSheetExtraHeight - kSheetRaise);
}

void QXWindowController::windowDidBecomeMain()
{
    // The syncer hears of the activation before the outside callback runs.
    if (m_syncer)
        m_syncer->windowDidBecomeKey();
    if (m_didBecomeMain)
        m_didBecomeMain(*this);
}

bool QXWindowController::windowShouldClose()
{
    // With no callback set, the window may close.
    return !m_shouldClose || m_shouldClose(*this);
}

void QXWindowController::windowWillClose()
{
    // QXWindow calls this only after windowShouldClose has agreed.
    if (m_syncer)
        m_syncer->windowWillClose();
}
