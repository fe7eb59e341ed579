/*
 * Drives a document's editing area: it gives the window a document, listens to that document and
 * its app state, and moves panels, handlers and overlays as notifications arrive. setMainModel
 * stores the document, and reload picks the first mode if none has been chosen yet. A mode change
 * then passes through appTransitPreEscape, appTransitPreEnter and appTransitEnd, which clear,
 * prepare and refill the containers. Panel visibility is kept as offsets that layoutContainers
 * turns into geometry, so code that changes an offset has to call it afterwards. Longer steps hold
 * the transit through qxheldanimation, and their callbacks are wrapped in whileAlive because the
 * controller may go first.
 */
#include "Classes/Application/MainView/Main/QXMainViewController.h"

#include "Classes/Application/MainView/Main/QXHeldAnimation.h"
#include "Classes/Application/MainView/Main/QXTouchBarControllerProtocol.h"
#include "Classes/Application/MainView/RightPanel/QXKeyboardListener.h"
#include "Classes/Application/MainView/StartScreen/QXOnboardingViewController.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Panels/Effects/Catalogue/QXEffectSelectionController.h"
#include "Classes/Service/Models/QXOverlayPixelsManager.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXApplicationDelegateProtocol.h"
#include "Classes/Service/Services/QXDocListProtocol.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Classes/Service/Services/QXOnboardingViewControllerProtocol.h"
#include "Classes/Service/Services/QXOpenImageControllerProtocol.h"
#include "Classes/Service/Services/QXOptionSegmentProtocol.h"
#include "Classes/Service/Services/QXPresetViewModelProtocol.h"
#include "Classes/Service/Services/QXPresetViewProtocol.h"
#include "Classes/Service/Services/QXPreviewProtocol.h"
#include "Classes/Service/Services/QXProperClass.h"
#include "Classes/Service/Services/QXToolbarProtocol.h"
#include "Classes/Service/Services/QXTransitHold.h"
#include "Classes/Service/Settings/QXBrushSettings.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Going to one of these drops the content handlers in appTransitPreEscape, and appTransitEnd then
// leaves the containers unfilled.
const QList<quint64> kClearingModes { QXModeLoad, QXModeHDRMerge, QXModeOnboarding, QXModeUnknown };
// Entering or leaving these keeps the containers as they are: the canvas and its bars carry on.
const QList<quint64> kKeepingModes { QXModeCrop, QXModeBrush, QXModeGradient, QXModeRadial, QXModeVingette,
    QXModeBiColor, QXModeDodgeBurn, QXModeAdjGradient, QXModePipette, QXModeSunLightRays };
// The mask is drawn only while one of these is the current mode; see validateMaskVisibility.
const QList<quint64> kMaskModes { QXModeBrush, QXModeGradient, QXModeRadial };
const QColor kDefaultBackground(0x1e, 0x1e, 0x1e);

QString holdTag(const char* function, int line)
{
    return QStringLiteral("[QXMainViewController %1]:%2").arg(QString::fromLatin1(function)).arg(line);
}

// The strip under the top bar: the top bar's shadow falling on the editing area.
class QXTopbarShadowView : public QWidget {
public:
    explicit QXTopbarShadowView(QWidget* parent)
        : QWidget(parent)
    {
        // layoutContainers raises this strip above its siblings, so without this flag it would
        // swallow clicks on the first few pixels of the option bar and the overlays.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setPattern(bool on)
    {
        m_pattern = on;
        update();
    }
    bool hasPattern() const { return m_pattern; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_pattern)
            return;
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(0, 0, 0, 110));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), gradient);
    }

private:
    bool m_pattern = false;
};

// Tells whether the handler's view is still a direct child of the container. The config methods
// use this to choose between giving the present handler the new document and making a new handler;
// a null handler or a null view counts as not held.
bool holds(const QXContainer* container, QXContainerProtocol* handler)
{
    QWidget* view = handler ? handler->view() : nullptr;
    return view && view->parentWidget() == container;
}

} // namespace

QXMainViewController::QXMainViewController()
{
    // Qt stacks later children above earlier ones, so this order matters: the background lies at
    // the bottom, the filter catalogue above the canvas and option bar, and the shadow strip on
    // top. The controller is the parent of them all and deletes them.
    m_backgroundView = new QXAbstractBackgroundView(this);
    m_documentsNavigationContainer = new QXContainer(this);
    m_previewContainer = new QXContainer(this);
    m_presetContainer = new QXContainer(this);
    m_optionContainer = new QXContainer(this);
    m_filtersCatalogContainer = new QXContainer(this);
    m_toolContainer = new QXContainer(this);
    m_topbarShadowView = new QXTopbarShadowView(this);
    m_filtersCatalogContainer->hide();
    configBackgroundView();

    // The view's loading: the right side panel from the locator; the filter catalogue comes
    // with the first loaded document.
    setToolHandler(QXInjectorService::shared().makeInstanceByProtocol<QXToolbarProtocol>(nullptr));
    configRightToolbar();
    layoutContainers();
}

QXMainViewController::~QXMainViewController()
{
    // Both groups of callbacks capture this, so they are dropped here, before the members they
    // read are destroyed.
    m_historyObservers.clear();
    remNotificationObserversForMainModel();
}

// Null without a document, after the document has gone, or when it has no state; callers test the
// result each time. Callbacks ask again here and don't capture the state, so they neither keep it
// alive nor act on a former document's state.
std::shared_ptr<QXAppStateService> QXMainViewController::appState() const
{
    const auto model = document();
    return model ? model->appState() : nullptr;
}

// ---- the document

void QXMainViewController::setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel)
{
    // Setting the current document again changes nothing, so its handlers and mode stay as they
    // are.
    if (mainModel == document())
        return;
    // The old history's observers go first. m_document is then set before the base class is told,
    // because notificationObserversForMainModel builds its records from document() and would
    // otherwise see the former one.
    m_historyObservers.clear();
    m_document = mainModel;
    QXViewController::setMainModel(mainModel ? mainModel->documentObject() : nullptr);
    observeHistoryManager();
    if (m_presetHandler)
        if (const auto viewModel = m_presetHandler->viewModel())
            viewModel->setMainModel(mainModel);
    // Without a document there is no state, and the preset strip is put away.
    const auto state = appState();
    adjustPresetsVisibility(state && state->isPresetsVisible(), false);
    if (m_toolHandler)
        m_toolHandler->setMainModel(mainModel);
    // This comes after the handlers have the document, because it may start the first transit.
    reload();
    // The touch bar controller belongs to one document: the old one is dropped even when the new
    // document is null, and a new one is made only for a real document.
    m_touchBarController.reset();
    if (mainModel) {
        m_touchBarController = QXProperClass::newInstance<QXTouchBarControllerProtocol>(
            QXTouchBarControllerProtocol::kClassName);
        if (m_touchBarController)
            m_touchBarController->setMainModel(mainModel);
    }
}

// Builds the list of notifications this controller follows for the current document. Each record
// is tied to a sender, so another window's document or state doesn't trigger it; the keyboard
// listener is the exception, being shared by the application.
QList<QXNotificationObserverRecord> QXMainViewController::notificationObserversForMainModel()
{
    QList<QXNotificationObserverRecord> records;
    const auto model = document();
    if (!model)
        return records;
    const void* documentObject = model->documentObject();
    const auto state = model->appState();
    const void* stateObject = state.get();
    const auto add = [&](const QString& name, const void* sender, std::function<void(const QXNotification&)> call) {
        records << QXNotificationObserverRecord::instanceWithTarget(this, std::move(call), name, sender);
    };
    // Loading has begun: the canvas is set up at once, while the option bar and side panel still
    // depend on the image processor being there.
    add(QXDocumentNotification::loadStarted(), documentObject, [this](const QXNotification&) {
        configPreviewContainer();
        configOptionContainer();
        configRightToolbar();
        configPresetsBar();
    });
    // The catalogue waits for the end of loading because configureFiltersCatalog does nothing
    // without an image processor.
    add(QXDocumentNotification::loadCompleted(), documentObject,
        [this](const QXNotification&) { configureFiltersCatalog(); });
    add(QXDocumentNotification::QXMainModelDidChangeHistoryManagerNotification, documentObject,
        [this](const QXNotification&) { mainModelDidChangeHistoryManager(); });
    // A document without a state gets just the three document records above.
    if (!state)
        return records;
    add(QXAppStateService::kQXTopbarPresetsVisibleChangeStateNotification, stateObject,
        [this](const QXNotification& note) { adjustPresetsVisibility(note.userInfo.value("status").toBool(), false); });
    add(QXAppStateService::kQXTopbarAdjustersVisibleChangeStateNotification, stateObject,
        [this](const QXNotification& note) { adjustAdjustersVisibility(note.userInfo.value("status").toBool(), false); });
    add(QXAppStateService::kQXImageFullScreenDidChangeNotification, stateObject,
        [this](const QXNotification&) { imageFullScreenDidChange(); });
    // The next three are the steps of a mode change: clear what the old mode leaves behind,
    // prepare the new one, then refill the containers.
    add(QXAppStateService::kQXTransitPreEscapeNotification, stateObject,
        [this](const QXNotification&) { appTransitPreEscape(); });
    add(QXAppStateService::kQXTransitPreEnterNotification, stateObject,
        [this](const QXNotification&) { appTransitPreEnter(); });
    add(QXAppStateService::kQXTransitEndNotification, stateObject, [this](const QXNotification&) { appTransitEnd(); });
    // The sender is the address of the state's own settings object, so the record matches this
    // state's brush settings and no others.
    add(QXBrushSettings::kQXBrushSettingsShowMaskDidChangeNotification, &state->brushSettings(),
        [this](const QXNotification&) { validateMaskVisibility(); });
    // The clipped-pixel overlays follow the Option key of the whole application.
    add(QXKeyboardListener::QXOptionKeyDidChangeStateNotification, &QXKeyboardListener::sharedInstance(),
        [this](const QXNotification& note) {
            const bool pressed = note.userInfo.value(QXKeyboardListener::QXOptionKeyDidChangeStateKey).toBool();
            if (const auto held = appState()) {
                held->overlayPixelsManager().setOptionKeyPressed(pressed);
                held->optionKeyPressed = pressed;
            }
        });
    // Visibility is read back from the state and not from the notification, so the catalogue
    // follows the state's value at the time of the call.
    add(QXAppStateService::kQXFilterCatalogDidChangeVisibility, stateObject, [this](const QXNotification&) {
        if (const auto held = appState())
            adjustFiltersCatalogVisibility(held->isFilterCatalogVisible());
    });
    return records;
}

// Ties the saved-or-edited mark to the document's present history manager. It runs when the
// document changes and when the document swaps its history manager; the observers are bound to one
// manager's address, so the old ones are cleared first, even if there is no new manager.
void QXMainViewController::observeHistoryManager()
{
    m_historyObservers.clear();
    const auto model = document();
    const auto history = model ? model->historyManager() : nullptr;
    if (!history)
        return;
    // Both levels matter: an undo moves the current level and a save moves the saved one, and
    // either can change whether the document counts as edited.
    for (const QString& name : { kQXHistoryCurrentLevelDidChangeNotification, kQXHistoryLastSavedLevelDidChangeNotification })
        m_historyObservers.emplace_back(name, history.get(), [this](const QXNotification&) { historyManagerDidChangeState(); });
}

void QXMainViewController::mainModelDidChangeHistoryManager()
{
    observeHistoryManager();
}

// Copies the document's edited state to the window's modified mark. Qt warns when the mark is set
// on a title without the "[*]" placeholder, hence the test.
void QXMainViewController::historyManagerDidChangeState()
{
    const auto model = document();
    // The mark shows where the window's title leaves room for it ("[*]").
    if (model && window() && window()->windowTitle().contains(QLatin1String("[*]")))
        window()->setWindowModified(model->isDocumentEdited());
}

// ---- reload and the first mode

bool QXMainViewController::canShowImageHandler() const
{
    // A host that started the editor for one image has no start screen to come back to.
    return !QXSPluginModeManager::sharedManager().isPluginMode();
}

void QXMainViewController::startTransitToMode(quint64 mode)
{
    if (const auto state = appState())
        state->transitStartWithRelease(mode);
}

// Chooses the first mode for a document, in this order: onboarding, the start screen when there is
// no image, otherwise the hand mode. The last two apply only while the target mode is still
// QXModeUnknown, so calling this again doesn't pull a working document out of its mode.
void QXMainViewController::reload()
{
    // Set before the document test, so the shadow shows in an empty window too.
    setShadowImageWithPatternName(kTopbarShadowPatternName);
    const auto model = document();
    if (!model)
        return;
    const QString onboarding
        = QXInjectorService::shared().resolveImplementationClassForProtocol(typeid(QXOnboardingViewControllerProtocol));
    // Onboarding needs all four: a standalone application, a document that asks for it, an
    // implementation known to the locator, and no earlier showing. If one fails, the ordinary
    // start below applies.
    if (canShowImageHandler() && model->isShowUserOboarding() && !onboarding.isEmpty()
        && !QXOnboardingViewController::onboardingAlreadyShown()) {
        startTransitToMode(QXModeOnboarding);
        return;
    }
    const auto state = model->appState();
    if (model->originalImagePath().isEmpty()) {
        // The standalone application shows the start screen for a window without an image.
        if (canShowImageHandler() && state && state->toMode() == QXModeUnknown)
            startTransitToMode(QXModeLoad);
        return;
    }
    if (state && state->toMode() == QXModeUnknown)
        startTransitToMode(QXModeHand);
}

void QXMainViewController::setShadowImageWithPatternName(const QString& name)
{
    // The pattern is drawn, not loaded: the one name it knows is the top bar's shadow.
    static_cast<QXTopbarShadowView*>(m_topbarShadowView)->setPattern(name == kTopbarShadowPatternName);
}

// Fades five containers together, to opacity 0 or 1, and runs the completion once after the last
// has ended. The fades get a null state, so they don't hold a transit. The filter catalogue is
// left out because its visibility is handled by adjustFiltersCatalogVisibility.
void QXMainViewController::setContainersHidden(bool hidden, std::function<void()> completion)
{
    const double target = hidden ? 0.0 : 1.0;
    QWidget* views[] = { m_optionContainer, m_toolContainer, m_previewContainer, m_presetContainer,
        m_documentsNavigationContainer };
    // Counts the fades still running, from 5 down to 0. It is shared because the callbacks outlive
    // this call.
    auto remaining = std::make_shared<int>(int(std::size(views)));
    for (QWidget* view : views)
        qxheldanimation::fade(view, target, nullptr, QString(), [remaining, completion] {
            if (--*remaining == 0 && completion)
                completion();
        });
}

// ---- filling the containers

void QXMainViewController::configBackgroundView()
{
    const QColor saved = KRCommon::uiPropertiesColorForKey(kBackgroundColorKey);
    m_backgroundView->setBackgroundColor(saved.isValid() ? saved : kDefaultBackground);
}

// Swaps the side panel. The old view is taken out of the container before the new one goes in, so
// two panels never share it; a null handler leaves the container empty.
void QXMainViewController::setToolHandler(std::shared_ptr<QXToolbarProtocol> handler)
{
    if (handler == m_toolHandler)
        return;
    if (m_toolHandler && m_toolHandler->view())
        m_toolHandler->view()->setParent(nullptr);
    m_toolHandler = std::move(handler);
    if (m_toolHandler)
        m_toolContainer->addContentWithFitToSize(m_toolHandler->view());
}

// Works like setToolHandler, for the preset strip. configPresetsBar passes null here when the
// locator makes no panel, which also removes the old one.
void QXMainViewController::setPresetHandler(std::shared_ptr<QXPresetViewProtocol> handler)
{
    if (handler == m_presetHandler)
        return;
    if (m_presetHandler && m_presetHandler->view())
        m_presetHandler->view()->setParent(nullptr);
    m_presetHandler = std::move(handler);
    if (m_presetHandler)
        m_presetContainer->addContentWithFitToSize(m_presetHandler->view());
}

void QXMainViewController::configOptionContainer()
{
    const auto model = document();
    // The option bar needs an image processor, so a call made before one exists changes nothing;
    // configContainer calls again at the end of a transit.
    if (!model || !model->imageProcessor())
        return;
    if (holds(m_optionContainer, m_optionHandler.get())) {
        m_optionHandler->setMainModel(model);
        return;
    }
    m_optionHandler = QXInjectorService::shared().makeInstanceByProtocol<QXOptionSegmentProtocol>(model);
    if (m_optionHandler)
        m_optionContainer->addContentWithFitToSize(m_optionHandler->view());
}

// Unlike the option bar, the canvas doesn't wait for an image processor. An existing canvas is
// given the current document; after clearAllContainers the handler is null, so a new one is made.
void QXMainViewController::configPreviewContainer()
{
    const auto model = document();
    if (holds(m_previewContainer, m_previewHandler.get())) {
        m_previewHandler->setMainModel(model);
        return;
    }
    m_previewHandler = QXInjectorService::shared().makeInstanceByProtocol<QXPreviewProtocol>(model);
    if (m_previewHandler) {
        m_previewContainer->addContentWithFitToSize(m_previewHandler->view());
        // Tells the canvas how much of its top the option bar covers, since both start at the top
        // edge of the window.
        m_previewHandler->setTopOverlayHeight(kOptionBarHeight);
    }
}

// The list is made without a document and is not given one later, so an existing list is simply
// kept.
void QXMainViewController::configDocListContainer()
{
    if (holds(m_documentsNavigationContainer, m_docListHandler.get()))
        return;
    m_docListHandler = QXInjectorService::shared().makeInstanceByProtocol<QXDocListProtocol>();
    if (m_docListHandler)
        m_documentsNavigationContainer->addContentWithFitToSize(m_docListHandler->view());
}

void QXMainViewController::configPresetsBar()
{
    const auto model = document();
    const auto state = appState();
    // Three cases follow. With an image processor the strip is built or given the document, and
    // the state decides if it shows. Without a document or an image path it is hidden. With a path
    // but no processor yet, the state's wish stands, so the strip keeps its place while the image
    // loads.
    bool visible = state && state->isPresetsVisible();
    if (model && model->imageProcessor()) {
        if (holds(m_presetContainer, m_presetHandler.get())) {
            if (const auto viewModel = m_presetHandler->viewModel())
                viewModel->setMainModel(model);
        } else {
            auto& locator = QXInjectorService::shared();
            // The view model gets the document before the panel gets the view model, and the panel
            // enters the container last, so it is never shown half connected.
            const auto viewModel = locator.makeInstanceByProtocol<QXPresetViewModelProtocol>();
            if (viewModel)
                viewModel->setMainModel(model);
            auto panel = locator.makeInstanceByProtocol<QXPresetViewProtocol>();
            if (panel)
                panel->setViewModel(viewModel);
            setPresetHandler(std::move(panel));
        }
    } else if (!model || model->originalImagePath().isEmpty()) {
        visible = false;
    }
    adjustPresetsVisibility(visible, false);
}

// Shows the side panel only when the image processor exists and the state wants it; in other cases
// it is moved out. Through adjustAdjustersVisibility this also updates the filter catalogue and
// announces the panel.
void QXMainViewController::configRightToolbar()
{
    const auto model = document();
    const auto state = appState();
    const bool processor = model && model->imageProcessor();
    adjustAdjustersVisibility(processor && state && state->isAdjustersVisible(), false);
}

// Defined here because turning the QPointer into a plain pointer needs the full class, which the
// header only declares. Null before the first catalogue is made and after it has been deleted.
QXEffectSelectionController* QXMainViewController::filtersCatalogController() const
{
    return m_filtersCatalogController.data();
}

// Runs after loading and again from configContainer, so refilling the containers always closes an
// open catalogue.
void QXMainViewController::configureFiltersCatalog()
{
    const auto model = document();
    if (!model || !model->imageProcessor())
        return;
    // One catalogue per window, following the window's document; it starts closed.
    if (!m_filtersCatalogController) {
        m_filtersCatalogController = new QXEffectSelectionController;
        m_filtersCatalogContainer->addContentWithFitToSize(m_filtersCatalogController);
    }
    // Sets the document only when it differs, so the catalogue isn't set up again for the one it
    // already shows.
    if (m_filtersCatalogController->mainModel() != model->documentObject())
        m_filtersCatalogController->setMainModel(model->documentObject());
    // Controller, state and container are all set to closed; if the state kept its flag, the next
    // adjustAdjustersVisibility(true) would open the catalogue again.
    m_filtersCatalogController->setHidden(true);
    if (const auto state = appState())
        state->setFilterCatalogVisible(false);
    m_filtersCatalogContainer->hide();
}

// Refills the editing area after a transit. Each step keeps content that is still in place, so
// running this twice doesn't build it twice. The fade at the end brings back containers that
// setContainersHidden had made transparent.
void QXMainViewController::configContainer()
{
    configOptionContainer();
    configPreviewContainer();
    configRightToolbar();
    configPresetsBar();
    configDocListContainer();
    configureFiltersCatalog();
    if (m_openImageHandler)
        m_openImageHandler->setMainModel(document());
    setContainersHidden(false);
}

// Drops the option bar, canvas, preset strip and document list. The side panel and the filter
// catalogue stay, as they are made once and follow the window's document. With the handlers null,
// holds() fails and configContainer builds anew.
void QXMainViewController::clearAllContainers()
{
    configBackgroundView();
    // The children go with their views: the next configuration makes new ones. (The
    // original kept the objects and dropped only the views; nothing reads them in between.)
    m_optionHandler.reset();
    m_previewHandler.reset();
    m_presetHandler.reset();
    m_docListHandler.reset();
}

// ---- overlays

void QXMainViewController::embedOverlay(QWidget* overlay)
{
    // An overlay is a child of the controller and not of a container, so it covers the whole area;
    // layoutContainers keeps it at that size.
    if (!overlay)
        return;
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlay->raise();
    // Needed even for a view that was visible before, because setParent hides a widget.
    overlay->show();
}

// Shows the start screen at once but removes it later. Showing reuses an existing screen, and
// makes none in plugin mode; hiding without a screen does nothing, so appTransitPreEscape may ask
// for it freely.
void QXMainViewController::openImageShow(bool show)
{
    const auto state = appState();
    if (show) {
        if (!m_openImageHandler && canShowImageHandler()) {
            m_openImageHandler = QXInjectorService::shared().makeInstanceByProtocol<QXOpenImageControllerProtocol>(document());
            if (m_openImageHandler)
                embedOverlay(m_openImageHandler->contentView());
        }
        if (m_openImageHandler && state) {
            // The hold lasts to the end of this block, so the transit can't end before the start
            // screen is fully opaque.
            QXTransitHold hold(*state, holdTag(__func__, __LINE__));
            qxheldanimation::setAlpha(m_openImageHandler->contentView(), 1.0);
        }
        return;
    }
    if (!m_openImageHandler)
        return;
    // The transit waits until the start screen has gone (on the next turn, as an animation's end).
    QPointer<QXMainViewController> self(this);
    qxheldanimation::later(this, state, holdTag(__func__, __LINE__), whileAlive(self, [](auto* self) {
        // Checked again because an earlier deferred call may already have dropped the screen.
        if (!self->m_openImageHandler)
            return;
        if (QWidget* view = self->m_openImageHandler->contentView())
            view->hide();
        self->m_openImageHandler.reset();
    }));
}

// Keeps a running onboarding, so a second transit to this mode doesn't lay another one over it.
void QXMainViewController::startOnboarding()
{
    if (m_onboardingController)
        return;
    m_onboardingController
        = QXInjectorService::shared().makeInstanceByProtocol<QXOnboardingViewControllerProtocol>(document());
    if (m_onboardingController)
        embedOverlay(m_onboardingController->contentView());
}

// Takes effect at once, with no hold, unlike the removal of the start screen.
void QXMainViewController::hideOnboarding()
{
    if (!m_onboardingController)
        return;
    if (QWidget* view = m_onboardingController->contentView())
        view->hide();
    m_onboardingController.reset();
}

// ---- mode transitions

void QXMainViewController::appTransitPreEscape()
{
    const auto state = appState();
    if (!state)
        return;
    // The screens to remove depend on the mode being left. The start screen may still lie under
    // the onboarding, so leaving onboarding removes both.
    if (state->fromMode() == QXModeOnboarding) {
        hideOnboarding();
        openImageShow(false);
    } else if (state->fromMode() == QXModeUnknown || state->fromMode() == QXModeLoad) {
        openImageShow(false);
    }
    // This looks at the mode being entered, not the one being left: the old content goes before
    // the start screen, onboarding or HDR merge appears.
    if (state->isToMode(kClearingModes))
        clearAllContainers();
}

void QXMainViewController::appTransitPreEnter()
{
    const auto state = appState();
    if (!state)
        return;
    const quint64 to = state->toMode();
    // These priorities decide where the filter catalogue begins. In hand and pipette mode the top
    // edge wins, 750 against 250, so filtersCatalogOnTop() is true and it starts at 0; in the last
    // branch the option bar wins and it starts at 44. The start screen and onboarding leave the
    // priorities alone.
    if (to == QXModeHand || to == QXModePipette) {
        m_catalogTopToOptionPriority = kLowPriority;
        m_catalogTopToSuperviewPriority = kHighPriority;
    } else if (to == QXModeLoad) {
        openImageShow(true);
    } else if (to == QXModeOnboarding) {
        startOnboarding();
    } else {
        m_catalogTopToSuperviewPriority = kLowPriority;
        m_catalogTopToOptionPriority = kHighPriority;
    }
    // Applies the new priorities and fits an overlay that was just added.
    layoutContainers();
}

void QXMainViewController::appTransitEnd()
{
    const auto state = appState();
    if (!state)
        return;
    // Refills only when neither end of the change is a keeping mode and the target isn't a
    // clearing one. Load to Hand refills; Hand to Brush and Brush to Hand don't, so the canvas
    // survives the trip into the tool and back.
    if (!state->isToMode(kClearingModes) && !state->isToMode(kKeepingModes) && !state->isFromMode(kKeepingModes))
        configContainer();
    // Done for every transit, refilled or not, since the change of mode alone can turn the mask on
    // or off.
    validateMaskVisibility();
    invalidateTouchBar();
}

void QXMainViewController::invalidateTouchBar()
{
    if (m_touchBarController)
        m_touchBarController->invalidateTouchBar();
}

// The mask shows when the brush settings ask for it and the current mode is a mask mode. Either
// can change by itself, so this runs both on the settings notification and at the end of a
// transit.
void QXMainViewController::validateMaskVisibility()
{
    const auto model = document();
    const auto processor = model ? model->imageProcessor() : nullptr;
    const auto state = model ? model->appState() : nullptr;
    if (!processor || !state)
        return;
    processor->setShowMask(state->brushSettings().showMask() && state->isCurrentMode(kMaskModes));
}

void QXMainViewController::imageFullScreenDidChange()
{
    const auto state = appState();
    if (!state)
        return;
    if (auto* application = QXApplicationDelegateProtocol::shared())
        application->switchImageFullScreen(window());
    // Both panels move without animation, so the canvas already has its new size when the zoom is
    // set on the next line.
    allToolVisibility(!state->isImageFullScreen());
    state->zoomWithType(3, false);
}

// Hides both panels, or brings back those the state wants. The state's own flags aren't changed,
// which is how leaving full screen finds the earlier arrangement.
void QXMainViewController::allToolVisibility(bool show)
{
    const auto state = appState();
    adjustPresetsVisibility(show && state && state->isPresetsVisible(), false);
    adjustAdjustersVisibility(show && state && state->isAdjustersVisible(), false);
}

// ---- panels

void QXMainViewController::adjustPresetsVisibility(bool visible, bool animated)
{
    // The space under the strip: 0 when shown, minus its height when hidden. At a height of 128,
    // hidden gives -128, and layoutContainers puts the top at h - 128 + 128 = h, just below the
    // window.
    const double target = visible ? 0.0 : -double(m_presetContainer->height() > 0 ? m_presetContainer->height()
                                                                                   : kPresetStripHeight);
    // An exact comparison works here because a finished change stores the target itself, not a
    // computed step.
    if (m_presetsBottomSpace == target)
        return;
    const auto state = appState();
    // Without a state there is nothing to hold, so the strip jumps to its place.
    if (!animated || !state) {
        m_presetsBottomSpace = target;
        layoutContainers();
        return;
    }
    state->setAnimating(true);
    // A count and not a flag, because a second slide can start before the first has ended.
    ++m_presetsPanelAnimating;
    const double from = m_presetsBottomSpace;
    QPointer<QXMainViewController> self(this);
    qxheldanimation::run(this, state, holdTag(__func__, __LINE__), qxheldanimation::kDefaultDurationMs,
        whileAlive(self,
            [from, target](auto* self, double progress) {
                // Going from -128 to 0, a progress of 0.25 gives -96: a quarter of the strip is in
                // view.
                self->m_presetsBottomSpace = from + (target - from) * progress;
                self->layoutContainers();
            }),
        whileAlive(self, [target](auto* self) {
            // Also reached when the animation is stopped early, so the strip lands on its target
            // and not part of the way.
            self->m_presetsBottomSpace = target;
            // Must come before panelAnimationEnded, which reads the count to decide whether the
            // state is still animating.
            --self->m_presetsPanelAnimating;
            self->panelAnimationEnded();
            // Posted only after an animated change; a jump makes no announcement.
            if (const auto model = self->document())
                QXNotificationCenter::defaultCenter().post(QXPresetsPanelDidChangeVisibilityNotification, model->documentObject());
        }));
}

void QXMainViewController::adjustAdjustersVisibility(bool visible, bool animated)
{
    // The side panel's offset works like the strip's: 0 shown, minus the width hidden. At 300,
    // hidden puts its left edge at w - 300 + 300 = w. presetRight is the room the preset strip
    // leaves for it, 300 or 0.
    const double width = m_toolContainer->width() > 0 ? m_toolContainer->width() : kToolbarWidth;
    const double target = visible ? 0.0 : -width;
    const double presetRight = visible ? width : 0.0;
    const auto state = appState();
    // The document is the sender, so listeners can follow one window; without a document nothing
    // is posted.
    const auto announce = [this] {
        if (const auto model = document())
            QXNotificationCenter::defaultCenter().post(QXAdjustPanelDidChangeVisibilityNotification, model->documentObject());
    };
    // The catalogue goes away with the side panel and comes back with it only if the state still
    // marks it visible.
    adjustFiltersCatalogVisibility(visible && state && state->isFilterCatalogVisible());
    if (!animated || !state) {
        m_adjustersRightSpace = target;
        m_presetContainerRight = presetRight;
        layoutContainers();
        announce();
        return;
    }
    state->setAnimating(true);
    ++m_adjustPanelAnimating;
    const double from = m_adjustersRightSpace;
    const double presetFrom = m_presetContainerRight;
    QPointer<QXMainViewController> self(this);
    qxheldanimation::run(this, state, holdTag(__func__, __LINE__), qxheldanimation::kDefaultDurationMs,
        whileAlive(self,
            [from, target, presetFrom, presetRight](auto* self, double progress) {
                // The two values move in step, so the strip's right end stays at the panel's left
                // edge. Hiding in a 1000 wide window, halfway gives -150 and 150: the panel starts
                // at 1000 - 300 + 150 = 850 and the strip ends at 1000 - 150 = 850.
                self->m_adjustersRightSpace = from + (target - from) * progress;
                self->m_presetContainerRight = presetFrom + (presetRight - presetFrom) * progress;
                self->layoutContainers();
            }),
        whileAlive(self, [target](auto* self) {
            // Only the panel's own offset is settled here; panelAnimationEnded settles the strip's
            // right end.
            self->m_adjustersRightSpace = target;
            --self->m_adjustPanelAnimating;
            self->panelAnimationEnded();
        }));
    // Unlike the preset strip's notification, this one goes out as the slide starts, not when it
    // ends.
    announce();
}

// Shared end of both slides. If one panel is still moving, the state stays animating and the
// strip's right end is left to that slide; when both counts are 0, it is set from the state's own
// flag.
void QXMainViewController::panelAnimationEnded()
{
    const auto state = appState();
    if (!state)
        return;
    state->setAnimating(m_presetsPanelAnimating > 0 || m_adjustPanelAnimating > 0);
    if (!state->isAnimating())
        m_presetContainerRight = state->isAdjustersVisible() ? m_toolContainer->width() : 0.0;
    layoutContainers();
}

void QXMainViewController::adjustFiltersCatalogVisibility(bool visible)
{
    m_filtersCatalogContainer->setVisible(visible);
    if (m_filtersCatalogController)
        m_filtersCatalogController->setHidden(!visible);
    // If the application's focus widget still lies inside the hidden catalogue, the controller
    // takes the focus, so keys don't go to something that can't be seen.
    if (!visible && window() && m_filtersCatalogContainer->isAncestorOf(QApplication::focusWidget()))
        setFocus();
}

// ---- layout (the interface file's constraints)

void QXMainViewController::resizeEvent(QResizeEvent* event)
{
    QXViewController::resizeEvent(event);
    layoutContainers();
}

void QXMainViewController::showEvent(QShowEvent* event)
{
    QXViewController::showEvent(event);
    const auto state = appState();
    // Brings the strip in line with the state when the window appears, without a slide.
    adjustPresetsVisibility(state && state->isPresetsVisible(), false);
}

// Computes every position anew from the window size and the stored offsets, so it can run at each
// animation step. With both panels shown at 1200 by 800, the side panel starts at x 900 and the
// strip at y 672, which leaves a canvas of 900 by 672 with the option bar over its top 44.
void QXMainViewController::layoutContainers()
{
    const int w = width();
    const int h = height();
    m_backgroundView->setGeometry(rect());
    const int toolLeft = w - kToolbarWidth - int(m_adjustersRightSpace);
    m_toolContainer->setGeometry(toolLeft, 0, kToolbarWidth, h);
    const int presetTop = h - kPresetStripHeight - int(m_presetsBottomSpace);
    const int presetRight = w - int(m_presetContainerRight);
    m_presetContainer->setGeometry(0, presetTop, std::max(0, presetRight), kPresetStripHeight);
    // A panel that is pushed out must not widen the canvas past the window. The max(0, ...) calls
    // below cover the other end: a window 200 wide gives a left edge of -100 and a canvas width of
    // 0.
    const int canvasRight = std::min(toolLeft, w);
    const int canvasBottom = std::min(presetTop, h);
    m_documentsNavigationContainer->setGeometry(0, 0, 0, std::max(0, canvasBottom));
    m_previewContainer->setGeometry(0, 0, std::max(0, canvasRight), std::max(0, canvasBottom));
    m_optionContainer->setGeometry(0, 0, std::max(0, canvasRight), kOptionBarHeight);
    if (m_previewHandler)
        m_previewHandler->setTopOverlayHeight(kOptionBarHeight);
    const int catalogTop = filtersCatalogOnTop() ? 0 : kOptionBarHeight;
    // The catalogue hugs the canvas's right edge. A canvas of 900 by 672 puts it at x 620, 280
    // wide and, below the option bar, 672 - 44 = 628 high; a canvas only 200 wide gives x 0 and
    // width 200.
    m_filtersCatalogContainer->setGeometry(std::max(0, canvasRight - kFiltersCatalogWidth), catalogTop,
        std::min(kFiltersCatalogWidth, std::max(0, canvasRight)), std::max(0, canvasBottom - catalogTop));
    m_topbarShadowView->setGeometry(0, 0, w, kTopbarShadowHeight);
    // Raised at each layout, because embedOverlay puts its overlay on top of everything.
    m_topbarShadowView->raise();
    // Only overlays that are direct children of the controller are fitted; one that sits elsewhere
    // keeps its own geometry.
    for (QWidget* overlay : { m_openImageHandler ? m_openImageHandler->contentView() : nullptr,
             m_onboardingController ? m_onboardingController->contentView() : nullptr })
        if (overlay && overlay->parentWidget() == this)
            overlay->setGeometry(rect());
}
