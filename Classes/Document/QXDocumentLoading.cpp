/*
 * Takes a document from a file path to an image ready for editing, and ends each failed read with
 * an alert and a planned way out. loadModel asks the app state for a transit into hand mode; while
 * that transit is held at its post-escape step, the image is read asynchronously, and the read's
 * completion gives the hold back. The flags for a loaded document, a taken hold and a shown
 * progress keep those steps from running twice. The processor is made on the first load and then
 * kept, so the merge options have to be set before it. Handlers for mode changes, presets and
 * failure endings are shared by all documents of the process.
 */
#include "QXDocument.h"

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Debug/QXDevelopSettingsManager.h"
#include "Classes/Document/Periphery/Debug/QXZevDebugWindowController.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Document/Validation/QXContentValidationService.h"
#include "Classes/Service/Models/QXImageOrientationModel.h"
#include "Classes/Service/Models/QXZevDebugModel.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Classes/Service/Services/QXInjectorService.h"
#include "Frameworks/QXClasses/QXWindowsPath.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Progress/QXProgress.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/HDR/QXHDRImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/QXIPImage.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/ImageProcessing/QXZev18ImageProcessorProtocol.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/ImageIO/HDRBracket.h"
#include "QXCore/Services/ImageIO/QXImageUtils.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetService.h"
#include "QXCore/Services/Workspaces/QXWorkspaceService.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The function-local static is built on first use, so a handler can be set at any point of
// start-up. Returning a reference lets the setter and loadFailedWithMessage work on the same slot.
QXDocument::LoadFailureEnding& loadFailureEnding()
{
    static QXDocument::LoadFailureEnding ending;
    return ending;
}

// While this is empty, a failed load that leaves no document open ends through
// QCoreApplication::exit.
QXDocument::ApplicationExit& applicationExit()
{
    static QXDocument::ApplicationExit exit;
    return exit;
}

QXDocument::ModeDidChange& modeDidChange()
{
    static QXDocument::ModeDidChange handler;
    return handler;
}

// Called at the start and at the end of a transit, so the handler hears of both; with no handler
// set the call does nothing.
void tellModeDidChange()
{
    if (modeDidChange())
        modeDidChange()();
}

// While no installer is set, appTransitEnd and applyHostPresetIfNeeded both return before they
// touch the history.
QXDocument::PresetInstaller& presetInstaller()
{
    static QXDocument::PresetInstaller installer;
    return installer;
}

// Group and name are compared as exact text with the presets on hand. If either is renamed there,
// appTransitEnd finds no match and applies nothing.
const QString kOnboardingPresetGroup = QStringLiteral("Basic");
const QString kOnboardingPresetName = QStringLiteral("Image Enhancer");
// The preset's name replaces %1, so the history step for the preset above reads "Preset Image
// Enhancer: Activated".
const QString kPresetActivatedFormat = QStringLiteral("Preset %1: Activated");

// Modes whose tool edits the active layer's mask.
const QList<quint64> kEditingToolModes = { QXModeBrush, QXModeCrop, QXModeGradient, QXModeRadial, QXModeVingette,
    QXModeBiColor, QXModeDodgeBurn, QXModeAdjGradient, QXModePipette, QXModeSunLightRays };

// History registration switched off for a load, given back exactly once: on success at its
// place in the road, and on every other road (cancel, failure, a callback that never came)
// when the last holder lets go.
class RegistrationPause {
public:
    // A null history is accepted and makes the whole pause do nothing.
    explicit RegistrationPause(std::shared_ptr<QXHistoryManagerProtocol> history)
        : m_history(std::move(history))
    {
        if (m_history)
            m_history->setDisableHistoryRegistration(true);
    }
    ~RegistrationPause() { resume(); }
    // A copy would send a second "false" for a single "true", so the pause is shared through a
    // shared_ptr instead.
    RegistrationPause(const RegistrationPause&) = delete;
    RegistrationPause& operator=(const RegistrationPause&) = delete;
    void resume()
    {
        // The member is emptied before the call, so a second resume, or the destructor after an
        // explicit resume, finds null and sends nothing.
        if (const auto history = std::exchange(m_history, nullptr))
            history->setDisableHistoryRegistration(false);
    }

private:
    std::shared_ptr<QXHistoryManagerProtocol> m_history;
};

} // namespace

void QXDocument::setLoadFailureEnding(LoadFailureEnding ending)
{
    // Setting an empty function brings back the built-in ending, because loadFailedWithMessage
    // tests the slot before it calls it.
    loadFailureEnding() = std::move(ending);
}

void QXDocument::setApplicationExitForTesting(ApplicationExit exit)
{
    applicationExit() = std::move(exit);
}

void QXDocument::setModeDidChange(ModeDidChange handler)
{
    modeDidChange() = std::move(handler);
}

void QXDocument::setPresetInstaller(PresetInstaller installer)
{
    presetInstaller() = std::move(installer);
}

// ---- the location

void QXDocument::setURL(const QUrl& url, const QString& typeName)
{
    if (m_originalImagePath.isEmpty()) {
        setOriginalImagePath(url.toLocalFile());
        setOriginalImageName(QFileInfo(m_originalImagePath).fileName());
    }
    // The bookmark is for the original path, which differs from the URL passed in when the path
    // had been set earlier.
    historyManager()->saveBookmarkForPath(m_originalImagePath);
    const auto state = appState();
    // During onboarding the image is not loaded here; the notification passes on the type name and
    // the method stops.
    if (state && state->currentMode() == QXModeOnboarding) {
        QXNotificationCenter::defaultCenter().post(QXDocumentNotification::kQXOnboardingAutoCompleteNotification,
            state.get(), { { QXDocumentNotification::kQXTypeNameKey, typeName } });
        return;
    }
    // Without a window the load waits, and addWindowController starts it once a window is there.
    if (!windowControllers().isEmpty())
        loadModel();
}

void QXDocument::addWindowController(QWidget* window)
{
    if (const auto state = appState())
        state->currentWindow = window;
    QXPlatformDocument::addWindowController(window);
    auto& defaults = QXUserDefaults::standard();
    // The key is set only when there is a window to maximize, so a null window does not use up the
    // first-launch treatment.
    if (!defaults.boolForKey(kQXHasLaunchedOnceKey) && window) {
        if (const auto state = appState())
            state->fitToScreen = true;
        // Adding the flag to the present state keeps the window's other state bits.
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        defaults.setValue(kQXHasLaunchedOnceKey, true);
    }
    if (m_originalImagePath.isEmpty())
        return;
    // On a first run the main view has moved the window to the onboarding already, and the
    // onboarding loads the image when it ends: a load started here too would race that move.
    const auto onboarding = [](const QXAppStateService& state) {
        return state.currentMode() == QXModeOnboarding
            || (state.currentMode() == QXModeTransit && state.toMode() == QXModeOnboarding);
    };
    if (const auto state = appState(); state && onboarding(*state))
        return;
    // The load is put off to a later turn of the main loop. The document may be closed or the
    // onboarding begun in the meantime, so both are checked again there, and the weak pointer
    // keeps the queued call from prolonging the document's life.
    qxdispatch::asyncMain(whileAlive(weak_from_this(), [onboarding](const auto& self) {
        if (self->isClosed())
            return;
        if (const auto state = self->appState(); state && onboarding(*state))
            return;
        self->loadModel();
    }));
}

// ---- editing mode

void QXDocument::loadModel()
{
    const auto state = appState();
    if (!state)
        return;
    const void* sender = state.get();
    const std::weak_ptr<QXDocument> weak = weak_from_this();
    // In hand mode no transit is needed, so the image is loaded directly and no hold is taken; the
    // completion in loadDocument therefore releases only when m_loadHoldTaken is set.
    if (state->currentMode() == QXModeHand) {
        // Already editing: no transit to wait for, but the console still follows every later one.
        if (m_transitObservers.empty())
            m_transitObservers.emplace_back(QXAppStateService::kQXTransitEndNotification, sender,
                [](const QXNotification&) { tellModeDidChange(); });
        // The observer is added only if none is active, so calling loadModel again does not report
        // the same transit start twice.
        if (!m_transitStartObserver.isActive())
            m_transitStartObserver = QXNotificationObserver(QXAppStateService::kQXTransitStartNotification, sender,
                [](const QXNotification&) { tellModeDidChange(); });
        loadDocument();
        return;
    }
    // The old observers go first, otherwise a repeated loadModel would handle each transit end
    // twice.
    m_transitObservers.clear();
    m_transitObservers.emplace_back(QXAppStateService::kQXTransitPostEscapeNotification, sender,
        whileAlive(weak, [](const auto& self, const QXNotification&) { self->appTransitPostEscape(); }));
    m_transitObservers.emplace_back(QXAppStateService::kQXTransitEndNotification, sender,
        whileAlive(weak, [](const auto& self, const QXNotification&) { self->appTransitEnd(); }));
    m_transitStartObserver = QXNotificationObserver(QXAppStateService::kQXTransitStartNotification, sender,
        whileAlive(weak, [](const auto& self, const QXNotification&) { self->appTransitStart(); }));
    // The observers must be registered before this call, or a step reached early in the transit
    // would be missed, and with it the load that hangs on the post-escape step.
    state->transitStart(QXModeHand);
    state->transitRelease(transitToken("loadModel", __LINE__));
}

void QXDocument::unloadModel()
{
    const auto state = appState();
    if (!state)
        return;
    // Posted while the start observer is still active, so a transit that this notification sets
    // off is still reported to the mode handler.
    QXNotificationCenter::defaultCenter().post(
        QXAppStateService::kQXTransitChangeCheckNotification, state.get(), { { QXAppStateService::kQXApplyMode, true } });
    m_transitStartObserver.reset();
    // From here on progressWindow returns null, and the methods that show progress do nothing.
    state->currentWindow = nullptr;
}

void QXDocument::appTransitStart() { tellModeDidChange(); }

void QXDocument::appTransitPostEscape()
{
    // The image is read while the transit into editing waits at this step: the load's
    // completion gives the hold back, so the editing mode starts with the image there.
    const auto state = appState();
    // Each test guards the hold: a transit to another mode needs no image, a loaded document or a
    // hold already taken must not add a second one, and with an empty path loadDocument would
    // return without a completion to give the hold back.
    if (!state || state->toMode() != QXModeHand || m_documentLoaded || m_loadHoldTaken || m_originalImagePath.isEmpty())
        return;
    // Set before loadDocument, because load runs its completion at once when no processor can be
    // made, and that completion must already see the hold in order to release it.
    m_loadHoldTaken = true;
    state->transitRetain(transitToken("appTransitPostEscape", __LINE__));
    loadDocument();
}

void QXDocument::appTransitEnd()
{
    tellModeDidChange();
    const auto state = appState();
    // The preset goes on once per document, only in hand mode, for a user level other than zero,
    // and only when there is a processor to put it on.
    if (!state || state->currentMode() != QXModeHand || state->userLevel() == 0 || !m_imageProcessor
        || !presetInstaller() || m_onboardingPresetApplied)
        return;
    std::shared_ptr<QXPreset> enhancer;
    for (const auto& preset : QXPresetService::loadPresetsFromGroupIdentifier(kOnboardingPresetGroup)) {
        if (preset && preset->name() == kOnboardingPresetName) {
            enhancer = preset;
            break;
        }
    }
    if (!enhancer)
        return;
    // Marked only after the preset was found, so a document that did not find it looks again at
    // the next transit end.
    m_onboardingPresetApplied = true;
    const auto history = historyManager();
    // The step has to be registered before the pause begins, since the pause switches registration
    // off. The changes the installer makes then add no steps of their own.
    history->registerHistoryWithActionName(kPresetActivatedFormat.arg(enhancer->name()));
    // The one step is registered here; the count taken now is given back when the preset is on.
    auto pause = std::make_shared<RegistrationPause>(history);
    presetInstaller()(enhancer, m_imageProcessor, [pause] { pause->resume(); });
}

// The preset the host asked for (only the Lightroom launcher hands one over, by name and id)
// goes onto the loaded image as one undoable step. A preset the user no longer has is ignored.
void QXDocument::applyHostPresetIfNeeded(const QXSPluginModeManager& host)
{
    // Name and id must both be present, although the lookup below uses the id alone.
    if (!host.isPluginMode() || host.pluginOwner() != QXSPluginModeManager::Lightroom || host.presetName().isEmpty()
        || host.presetID().isEmpty() || !m_imageProcessor || !presetInstaller())
        return;
    const auto preset = QXPresetService::extractPresetWithUUID(host.presetID());
    if (!preset)
        return;
    const auto state = appState();
    if (state)
        state->needValidatePresetGroup = true;
    const auto history = historyManager();
    history->registerHistoryWithActionName(kPresetActivatedFormat.arg(preset->name()));
    auto pause = std::make_shared<RegistrationPause>(history);
    presetInstaller()(preset, m_imageProcessor, [pause] { pause->resume(); });
    if (state)
        state->needValidatePresetGroup = false;
}

// ---- loading

void QXDocument::loadDocument()
{
    if (m_originalImagePath.isEmpty())
        return;
    const auto state = appState();
    // A document that is already loaded is not read again: the app state gets the existing
    // processor back and the history is restored.
    if (m_documentLoaded) {
        if (state)
            state->setWorkingProcessor(m_imageProcessor);
        historyManager()->restoreHistory();
        return;
    }
    // Each load gets its own flag, shared with the delayed call below. When the completion clears
    // it first, a quick load in full screen never shows progress, and a later load cannot switch
    // an earlier call back on.
    m_progressWanted = std::make_shared<bool>(true);
    QWidget* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    if (window && window->isFullScreen()) {
        qxdispatch::afterMs(kFullScreenProgressDelayMs,
            whileAlive(weak_from_this(), [wanted = m_progressWanted](const auto& self) {
                if (*wanted)
                    self->showLoadingProgress();
            }));
    } else {
        showLoadingProgress();
    }
    const bool isRaw = QXImageUtils::isRawImage(m_originalImagePath);
    // The number ties the delayed title change to this load. If it is 1 here, the completion
    // raises it to 2, and a timer that fires afterwards compares 2 with 1 and leaves the title
    // alone.
    const quint64 generation = ++m_denoisingGeneration;
    if (isRaw && fileURL().isEmpty()) {
        qxdispatch::afterMs(kRawRetitleDelayMs, whileAlive(weak_from_this(), [generation](const auto& self) {
            if (self->m_denoisingGeneration == generation)
                self->showDenoisingProgress();
        }));
    }
    fireEvent(QXGenericAction::openImageInRAW(isRaw));
    load(whileAlive(weak_from_this(), [wanted = m_progressWanted](const auto& self) {
        self->m_documentLoaded = true;
        ++self->m_denoisingGeneration;
        *wanted = false;
        self->hideProgress();
        // The flag is cleared before the release, so whatever the release sets off already sees
        // that no hold is left.
        if (self->m_loadHoldTaken) {
            self->m_loadHoldTaken = false;
            if (const auto state = self->appState())
                state->transitRelease(transitToken("loadDocument", __LINE__));
        }
    }));
}

void QXDocument::load(std::function<void()> completion)
{
    makeImageProcessor();
    const auto processor = m_imageProcessor;
    // The completion still runs, so that a transit held for this load goes on and the progress
    // closes; only then do listeners hear that the load was cancelled.
    if (!processor) {
        if (completion)
            completion();
        post(QXDocumentNotification::loadCancelled());
        return;
    }
    // A merge listed in a package goes through the bracket checks of a merge made anew; the
    // alert names the exposure at fault.
    if (const std::optional<QString> damaged = unusableBracket()) {
        loadFailedWithMessage(QXSLocalization::localizedStringForKey(kCouldNotBeOpenedFormat).arg(*damaged),
            QXSLocalization::localizedStringForKey(kMayBeDamagedFormat).arg(applicationName()));
        return;
    }
    // The read's callback shares this pause. If the callback is dropped without being called, its
    // copy goes with it and registration comes back on.
    auto pause = std::make_shared<RegistrationPause>(historyManager());
    post(QXDocumentNotification::loadStarted());
    QStringList paths;
    for (const QUrl& url : urlsToLoad())
        paths.append(url.toLocalFile());
    // The read holds its processor until it answered, so a replaced processor still answers
    // and the load ends as cancelled instead of never.
    processor->loadImageFromURLs(paths, [weak = weak_from_this(), processor, completion, pause](
                                            std::shared_ptr<QXIPImage> original, std::shared_ptr<QXIPImage> thumbnail,
                                            auto, auto, auto, auto) {
        const auto self = weak.lock();
        // The answer may come late: the document may be gone or closed, or its processor replaced
        // or invalid. Nothing of the result is used then, and the load ends as cancelled.
        if (!self || self->isClosed() || self->m_imageProcessor != processor || processor->isInvalid()) {
            pause->resume();
            if (completion)
                completion();
            if (self)
                self->post(QXDocumentNotification::loadCancelled());
            return;
        }
        // The size comes from the processor's canvas after the read, so for a merge it is the
        // canvas that is checked and not a single exposure.
        const QSizeF size = processor->canvasSize();
        // Two failures share this branch: no image at all is reported as a file that could not be
        // opened, while an image whose canvas size is refused gets the too-small alert.
        if (!original || !QXContentValidationService::isValidImageSize(size)) {
            pause->resume();
            if (!original) {
                self->loadFailedWithMessage(
                    QXSLocalization::localizedStringForKey(kCouldNotBeOpenedFormat)
                        .arg(QFileInfo(self->m_originalImagePath).fileName()),
                    QXSLocalization::localizedStringForKey(kMayBeDamagedFormat).arg(applicationName()));
            } else {
                self->loadFailedWithMessage(
                    KRCommon::messageTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString()),
                    KRCommon::informativeTextForAlertType(KRCommon::kImageTooSmallAlert).value_or(QString()));
            }
            return;
        }
        QXStatistics::record(QStringLiteral("imageDidLoad"));
        self->setProcessedThumbnail(thumbnail);
        const auto history = self->historyManager();
        // Decided once, before anything is restored, because the workspace branch below must
        // follow the same answer. Any level other than the unset one means there are stored edits
        // to bring back.
        const bool restoresHistory = history->levelOfHistoryNeededToApply() != kQXHistoryUnsetLevel;
        if (restoresHistory)
            history->restoreHistory();
        if (const auto state = self->appState()) {
            state->configureWithOriginalImage(QVariant::fromValue(original));
            state->setWorkingProcessor(processor);
        }
        // Only a picture without stored edits gets the default workspace; resetting the layer
        // after a restore would overwrite what the restore had just brought back.
        if (!restoresHistory) {
            QXWorkspaceService::resetActiveLayerToDefaultWorkspaceInProcessor(processor.get());
            // A RAW picture is developed in its develop filter: it shows whatever the workspace.
            if (const auto initial = processor->initialLayer(); initial && initial->isRaw())
                if (const auto develop = initial->developLayer())
                    develop->setHidden(false);
        }
        // Registration returns after the set-up above, which is thus no undo step, and before the
        // host's preset, which must be registered as one.
        pause->resume();
        self->applyHostPresetIfNeeded(QXSPluginModeManager::sharedManager());
        const auto initial = processor->initialLayer();
        // A name that is already there, such as a restored one, is kept. Naming runs without
        // registration, so that the user's first undo does not merely take the name away.
        if (initial && initial->name().isEmpty()) {
            self->runBlockWithoutHistoryRegistration([&] {
                initial->setName(self->m_originalImageName);
                const auto layers = processor->layers();
                if (!layers.isEmpty())
                    layers.first()->setName(self->m_originalImageName);
            });
        }
        if (completion)
            completion();
        // The modes are read after the completion, which may have let the transit move on. Testing
        // the target as well as the current mode covers a transit that is still under way.
        if (const auto state = self->appState();
            state && (kEditingToolModes.contains(state->currentMode()) || kEditingToolModes.contains(state->toMode())))
            processor->setEditedLayer(processor->activeIPLayer());
        if (QXDevelopSettingsManager::sharedInstance().showDebugWindow())
            QXZevDebugWindowController::showDebugWindowWithMainModel(self.get());
        self->post(QXDocumentNotification::loadCompleted());
        self->recordStartEditing();
    });
}

void QXDocument::recordStartEditing()
{
    fireEvent(QXEditImageScreenAction::startEditing());
    QXGenericAction::reportUnderScreenOf(QXEditImageScreenAction::cropToolApply());
}

void QXDocument::loadFailedWithMessage(const QString& message, const QString& informativeText)
{
    const auto state = appState();
    QWidget* window = state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
    // The progress is taken down first, so that the alert sheet does not share the window with it.
    hideProgress();
    QXAlert::beginSheetModalForWindow(window, message, informativeText,
        { QXSLocalization::localizedStringForKey(kOKButtonTitle) },
        whileAlive(weak_from_this(), [](const auto& self, int) {
            // Only this document closes; what happens next waits until the alert has gone.
            self->close();
            // The lambda holds the document strongly, so it outlives its own closing until the
            // ending has run; the handler receives it by reference. The endings are tried in
            // order: the handler, then the plugin host, then leaving the application.
            qxdispatch::afterMs(kFailureEndingDelayMs, [self] {
                if (loadFailureEnding()) {
                    loadFailureEnding()(*self);
                    return;
                }
                // The host gets no result: its round trip ends here.
                if (auto& host = QXSPluginModeManager::sharedManager(); host.isPluginMode()) {
                    host.cancelEditImage();
                    return;
                }
                // Other open documents keep the application running; it exits only when the failed
                // document was the last one.
                if (!openDocuments().empty())
                    return;
                if (applicationExit())
                    applicationExit()(kLoadFailedExitStatus);
                else
                    QCoreApplication::exit(kLoadFailedExitStatus);
            });
        }));
}

void QXDocument::makeImageProcessor()
{
    // A second load keeps the processor it finds, together with its observers and settings.
    if (m_imageProcessor)
        return;
    const auto& locator = QXInjectorService::shared();
    std::shared_ptr<QXImageProcessorProtocol> made;
    if (imageProcessorConcreteProtocol() == std::type_index(typeid(QXZev18ImageProcessorProtocol)))
        made = locator.makeInstanceByProtocol<QXZev18ImageProcessorProtocol>();
    else if (imageProcessorConcreteProtocol() == std::type_index(typeid(QXHDRImageProcessorProtocol)))
        made = std::dynamic_pointer_cast<QXImageProcessorProtocol>(locator.makeInstanceByProtocol<QXHDRImageProcessorProtocol>());
    else
        made = locator.makeInstanceByProtocol<QXImageProcessorProtocol>();
    // An instance that is not a QXRavxProcessor is dropped, m_imageProcessor stays null, and load
    // reports the load as cancelled.
    const auto processor = std::dynamic_pointer_cast<QXRavxProcessor>(made);
    if (!processor)
        return;
    // Must come before the configuration, which works on m_imageProcessor.
    setImageProcessor(processor);
    configureImageProcessor();
}

std::type_index QXDocument::imageProcessorConcreteProtocol() const
{
    // One listed exposure is enough to choose the HDR processor; an empty list means an ordinary
    // picture.
    if (!m_mergedBracketPaths.isEmpty())
        return typeid(QXHDRImageProcessorProtocol);
    return typeid(QXImageProcessorProtocol);
}

// Call this before the first load: the paths decide which processor is made, and the settings are
// handed over only while it is configured.
void QXDocument::setMergedBrackets(const QStringList& paths, const std::shared_ptr<QXHDRSettings>& settings)
{
    m_mergedBracketPaths = paths;
    m_mergeSettings = settings;
}

void QXDocument::configureImageProcessor()
{
    if (!m_imageProcessor)
        return;
    m_imageProcessor->setHistoryManager(historyManager());
    // The merge runs as the processor loads, with the merge's own options.
    if (auto* hdr = dynamic_cast<QXHDRImageProcessorProtocol*>(m_imageProcessor.get()); hdr && m_mergeSettings)
        hdr->setHdrSettings(std::make_shared<QXHDRSettings>(*m_mergeSettings));
    if (const auto state = appState())
        state->imageOrientationModel().setProcessor(m_imageProcessor);
    // Naming the processor as sender keeps the work of another document's processor from showing
    // progress in this one's window.
    const void* sender = m_imageProcessor.get();
    const std::weak_ptr<QXDocument> weak = weak_from_this();
    const auto show = whileAlive(
        weak, [](const auto& self, const QXNotification&) { self->needShowProcessingProgress(); });
    // Drops the observers of a processor configured earlier, whose notifications no longer concern
    // this document.
    m_processorObservers.clear();
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorHardStateStartChangeNotification, sender, show);
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorWillRestoreFromCropState, sender, show);
    m_processorObservers.emplace_back(QXRavxProcessor::kQXImageProcessorHardStateFinishChangeNotification,
        sender, whileAlive(weak, [](const auto& self, const QXNotification&) {
            self->needHideProcessingProgress();
        }));
}

QList<QUrl> QXDocument::urlsToLoad()
{
    QList<QUrl> urls;
    // An ordinary document yields a list of one path. With three exposures of which the second
    // cannot be found, the result is an empty list and not the two that remain.
    for (const QString& path : m_mergedBracketPaths.isEmpty() ? QStringList { m_originalImagePath } : m_mergedBracketPaths) {
        const QUrl url = loadableURLForPath(path);
        // A merge missing one of its exposures would be another picture: nothing is read.
        if (url.isEmpty())
            return {};
        urls.append(url);
    }
    return urls;
}

// Returns the file name of the first exposure at fault, or nullopt when the merge can go ahead or
// there is none. Missing files are looked for first, because the comparison needs a URL for each
// exposure.
std::optional<QString> QXDocument::unusableBracket()
{
    if (m_mergedBracketPaths.isEmpty())
        return std::nullopt;
    // Outside Windows, QFileInfo does not split at backslashes and would return a path such as
    // C:\shots\a.jpg whole, so Windows paths are taken apart separately.
    const auto nameOf = [](const QString& path) { return isWinPath(path) ? lastWinPathComponent(path) : QFileInfo(path).fileName(); };
    QList<QUrl> urls;
    for (const QString& path : m_mergedBracketPaths) {
        const QUrl url = loadableURLForPath(path);
        if (url.isEmpty())
            return nameOf(path);
        urls.append(url);
    }
    // No path was skipped above, so the index into the URLs is also the index into the paths: a
    // mismatch at 1 names the second exposure.
    if (const auto mismatch = qxhdrbracket::firstMismatch(urls))
        return nameOf(m_mergedBracketPaths.value(mismatch->index));
    return std::nullopt;
}

QUrl QXDocument::loadableURLForPath(const QString& path)
{
    if (m_originalFromPackage) {
        // A path from a package is only a hint: the package's own copy wins, and an outside
        // file is read (and cached) only when it is a file that decodes as an image.
        const auto cached = historyManager()->cachedPathForTextureWithPath(path);
        if (cached && QFileInfo(*cached).isFile())
            return QUrl::fromLocalFile(*cached);
        // An empty size means that the file could not be read as an image; it is then refused like
        // a missing one.
        if (!QFileInfo(path).isFile() || QXImageUtils::sizeForImageWithPath(path).isEmpty())
            return {};
        // Called for its effect on the cache alone; this load still reads the outside file itself.
        cachedUrlForPath(path);
        return QUrl::fromLocalFile(path);
    }
    // Asked for even when the file exists. The file on disk is preferred, and the cached URL
    // serves when the file has been moved or deleted.
    const QUrl cached = cachedUrlForPath(path);
    if (QFileInfo(path).isFile())
        return QUrl::fromLocalFile(path);
    return cached;
}

// ---- progress

QWidget* QXDocument::progressWindow()
{
    // Null when there is no app state, no current window, or an object that is not a QWidget; the
    // methods that show progress test for it.
    const auto state = appState();
    return state ? qobject_cast<QWidget*>(state->currentWindow.data()) : nullptr;
}

void QXDocument::showLoadingProgress()
{
    // The flag is set only when progress really began, so a second request does not begin it twice
    // and hideProgress does not end one that never started.
    if (QWidget* window = progressWindow(); window && !m_loadingProgressShown) {
        m_loadingProgressShown = true;
        QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kLoadingTitle), false);
    }
}

void QXDocument::showDenoisingProgress()
{
    if (QWidget* window = progressWindow())
        QXProgress::setTitle(QXSLocalization::localizedStringForKey(kRawProcessingTitle), window);
}

void QXDocument::hideProgress()
{
    if (!m_loadingProgressShown)
        return;
    // Cleared before the end call, so a second hideProgress, for example from a failure after a
    // completion, returns at once.
    m_loadingProgressShown = false;
    QXProgress::endProgressForWindow(progressWindow(), false);
}

void QXDocument::needShowProcessingProgress()
{
    // Progress for the processor's own work leaves m_loadingProgressShown alone, so hideProgress
    // does not take it for the loading progress.
    if (QWidget* window = progressWindow())
        QXProgress::beginProgressForWindow(window, QXSLocalization::localizedStringForKey(kProcessingTitle));
}

void QXDocument::needHideProcessingProgress()
{
    if (QWidget* window = progressWindow())
        QXProgress::endProgressForWindow(window);
}
