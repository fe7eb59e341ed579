/*
 * Keeps a single debug window and points it at whichever document it is opened for. Showing it
 * sets the main model, which builds a fresh view model from that document's app state and image
 * processor and hands it to the view controller.
 */
#include "Classes/Document/Periphery/Debug/QXZevDebugWindowController.h"

#include "Classes/Document/Periphery/Debug/QXZevDebugViewController.h"
#include "Classes/Document/Periphery/Debug/QXZevDebugViewModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"

#include <QVBoxLayout>

QXZevDebugWindowController::QXZevDebugWindowController()
{
    setObjectName(QStringLiteral("QXZevDebugWindowController"));
    setWindowTitle(tr("Debug"));
    auto* layout = new QVBoxLayout(this);
    // Creates the view controller while no document is set, so its first binding attaches a null
    // view model.
    layout->addWidget(debugViewController());
}

QXZevDebugWindowController& QXZevDebugWindowController::sharedInstance()
{
    // Lives for the process, as the application's windows do.
    static auto* shared = new QXZevDebugWindowController();
    return *shared;
}

void QXZevDebugWindowController::showDebugWindowWithMainModel(QXMainModelProtocol* mainModel)
{
    QXZevDebugWindowController& window = sharedInstance();
    window.setMainModel(mainModel);
    window.show();
    window.raise();
    window.activateWindow();
}

void QXZevDebugWindowController::setMainModel(QXMainModelProtocol* mainModel)
{
    // mainModel() returns null once the old document is destroyed, so a new document that happens
    // to get the same address is still bound.
    if (mainModel == this->mainModel())
        return;
    m_mainModel = mainModel;
    // The model pointer does not track lifetime; this guarded pointer to its QObject does, and
    // mainModel() relies on it.
    m_mainObject = mainModel ? mainModel->documentObject() : nullptr;
    bindViewController();
}

QXZevDebugViewController* QXZevDebugWindowController::debugViewController()
{
    if (!m_debugViewController) {
        m_debugViewController = new QXZevDebugViewController(this);
        m_debugViewController->loadViewIfNeeded();
        bindViewController();
    }
    return m_debugViewController;
}

void QXZevDebugWindowController::bindViewController()
{
    if (!m_debugViewController)
        return;
    QXMainModelProtocol* model = mainModel();
    const std::shared_ptr<QXAppStateService> appState = model ? model->appState() : nullptr;
    if (!appState) {
        m_debugViewController->setViewModel(nullptr);
        return;
    }
    // The view model takes the app state weakly, and the settings reference points into that app
    // state, so the two must come from the same object.
    auto viewModel = std::make_shared<QXZevDebugViewModel>(appState, &appState->debugModel());
    viewModel->setLcpModel(std::make_shared<QXLcpModel>(model->imageProcessor()));
    m_debugViewController->setViewModel(viewModel);
    m_debugViewController->reloadUI();
}
