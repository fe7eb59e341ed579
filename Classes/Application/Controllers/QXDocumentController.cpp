/*
 * Owns the open documents and drives the application from launch to quit. Files arrive from the
 * launch, a hand-over or the open panel; each is checked against the open documents, read into the
 * empty start-screen document or a new one, and tied to a window whose callbacks lead back here.
 * m_documents holds the owning pointers, while m_current points only weakly at the active
 * document. Quitting is a chain: decide how to ask, close the documents one at a time, announce
 * the end, leave; a cancel resets it. In plug-in mode a single host image takes the place of
 * ordinary opening.
 */
#include "Classes/Application/Controllers/QXDocumentController.h"

#include "Classes/Application/About/QXAboutWindow.h"
#include "Classes/Application/Launch/QXLaunchTracking.h"
#include "Classes/Application/Launch/QXQuitSignals.h"
#include "Classes/Application/Launch/QXSoftwareUpdater.h"
#include "Classes/Application/MainView/Menu/QXMainMenuController.h"
#include "Classes/Application/Progress/QXProgressSheet.h"
#include "Classes/Application/QXAppShellRegistration.h"
#include "Classes/Application/Window/QXWindow.h"
#include "Classes/Application/Window/QXZevWindowController.h"
#include "Classes/Companions/Clone/QXCloneEchopinView.h"
#include "Classes/Companions/Console/QXKeyboardPluginController.h"
#include "Classes/Document/Base/QXFileWrapper.h"
#include "Classes/Document/QXZevDocument.h"
#include "Classes/PluginMode/Install/QXPluginsReinstallCheck.h"
#include "Classes/Service/Services/QXAppStateService.h"
#include "Frameworks/QXServices/QXAnalytics.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/QXSPluginModeManager.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "Frameworks/QXServices/QXStatistics.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/Neighbours/QXZevraneBatchProcessing.h"
#include "Frameworks/QXServices/UI/Helpers/QXApplicationAppearance.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXUserDefaults.h"
#include "Platform/UI/QXAlert.h"
#include "Platform/UI/QXOpenPanel.h"
#include "Platform/UI/QXWorkspace.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Helpers/QXZipArchiveHelper.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/Presets/QXPresetConstants.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Returned by reference so that the constructor and destructor can assign the slot as well as read
// it. The slot does not own the controller.
QXDocumentController*& sharedSlot()
{
    static QXDocumentController* controller = nullptr;
    return controller;
}

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

} // namespace

// The first controller built becomes the shared one; a later one leaves a filled slot as it is.
// m_context is a plain QObject whose life stands for the controller's: connections made with it as
// context end with it, and delayed callbacks are tied to it before they touch this.
QXDocumentController::QXDocumentController(DocumentFactory factory)
    : m_context(std::make_unique<QObject>())
    , m_factory(std::move(factory))
{
    m_pluginMode = QXSPluginModeManager::sharedManager().isPluginMode();
    if (!sharedSlot())
        sharedSlot() = this;
    if (!QXApplicationDelegateProtocol::shared())
        QXApplicationDelegateProtocol::setShared(this);
    QXAppShellRegistration::registerApplicationServices();
    // The handler looks the controller up on each call and does not capture this, so it does
    // nothing once no shared controller is left.
    QXDocument::setModeDidChange([] {
        if (QXDocumentController* shared = sharedDocumentController())
            shared->modeDidChange();
    });
}

QXDocumentController::~QXDocumentController()
{
    m_observers.clear();
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
    if (QXApplicationDelegateProtocol::shared() == this)
        QXApplicationDelegateProtocol::setShared(nullptr);
    // Windows that outlive the controller must not call back into it.
    for (const auto& document : std::vector(m_documents))
        if (QXWindowController* controller = windowControllerOf(*document)) {
            controller->setShouldClose({});
            controller->setDidBecomeMain({});
        }
    // The handler installed at launch captures this, so it has to be replaced before the object
    // goes.
    QXQuitSignals::install({});
}

QXDocumentController* QXDocumentController::sharedDocumentController()
{
    return sharedSlot();
}

// A factory given to the constructor replaces the default document type. Its result may be null,
// which both callers turn into a CannotMakeDocument error.
std::shared_ptr<QXDocument> QXDocumentController::makeDocument() const
{
    if (m_factory)
        return m_factory();
    return QXDocument::create<QXZevDocument>();
}

// ---- application delegate

void QXDocumentController::applicationWillFinishLaunching()
{
    KRCommon::setupLogger();
    QXApplicationAppearance::apply();
    QXStatistics::start();
    QXAnalytics::loadConfiguration();

    // The platform's quit requests (the session, a terminal's Ctrl-C) take the quit road.
    QXQuitSignals::install([this] { handleQuitEvent(); });
    QXProgressSheet::install();
    // Quitting is decided here, after the documents had their say.
    QApplication::setQuitOnLastWindowClosed(false);
    // A quit that comes another way (the session ending) is still announced.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_context.get(), [this] { postWillTerminate(); });

    const auto& arguments = QXSPluginModeManager::sharedManager();
    m_pluginMode = arguments.isPluginMode();
    QXDocument::setLoadFailureEnding(loadFailureEnding());
    QXLaunchTracking::trackLaunch(m_pluginMode, arguments.pluginOwner());
    if (!m_pluginMode) {
        clearHistoryIfCan();
        // Ordinary loads bring outdated host plug-ins up to date.
        QXPluginsReinstallCheck::registerWithDocuments();
    }
    // The software update check has no place in a host's round trip.
    if (m_pluginMode && checkForUpdatesMenuItem)
        delete checkForUpdatesMenuItem.data();
}

// The handler reads m_pluginMode when it runs, not when it is made, and is tied to m_context
// because a load may fail after the controller is gone.
std::function<void(QXDocument&)> QXDocumentController::loadFailureEnding()
{
    QPointer<QObject> context(m_context.get());
    return whileAlive(context, [this](auto*, QXDocument&) {
        // A host's image that cannot be read ends the round trip without a result.
        if (m_pluginMode)
            QXSPluginModeManager::sharedManager().cancelEditImage();
        else
            openDocument(true, true);
    });
}

void QXDocumentController::applicationDidFinishLaunching()
{
    // The console gets its current mode and reaction from the delegate methods near the end of
    // this class.
    if (QXKeyboardPluginController* console = QXKeyboardPluginController::sharedKeyboardPluginController())
        console->setDelegate(this);
    // The clone tool's source marker is the second-cursor overlay in this build.
    QXCloneEchopinView::install();
    const QString defaults = QXBundle::appBundle().pathForResource(kUserDefaultsName, QStringLiteral("plist"));
    if (!defaults.isEmpty())
        QXUserDefaults::standard().registerDefaultsFromPlist(defaults);
}

// In plug-in mode the paths are not used here: an untitled document is opened, just as when no
// path was given.
void QXDocumentController::openLaunchDocuments(const QStringList& paths)
{
    if (!m_pluginMode && !paths.isEmpty()) {
        applicationOpenFiles(paths);
        return;
    }
    QXError error;
    if (!openUntitledDocumentAndDisplay(true, &error))
        QXLOG(QStringLiteral("[self openUntitledDocumentAndDisplay:YES error:%1]").arg(error.localizedDescription()));
}

bool QXDocumentController::applicationShouldTerminateAfterLastWindowClosed()
{
    m_isOpenByDrag = false;
    // A window-less application has no place on this desktop to be reached from, so the
    // last window closing ends it in every mode.
    return true;
}

// Settles how to ask, not whether to quit: the answers given here are ReviewEach and DiscardAll,
// and both let the quit go on. The question appears only with two or more documents of which at
// least one is edited. Three open and none edited, or a single edited one, gives ReviewEach at
// once; three open and one edited brings up the prompt.
void QXDocumentController::applicationShouldTerminate(std::function<void(QuitAnswer)> reply)
{
    // In plug-in mode the processing queue is cancelled before the reply, because the reply is
    // what starts closing the documents. The lambda copies the reply, as the prompt's button may
    // be pressed after this method has returned.
    const auto finish = [this, reply](QuitAnswer answer) {
        if (answer != QuitAnswer::Stay && m_pluginMode)
            if (const auto document = currentMainModel())
                if (const auto processor = document->imageProcessor())
                    processor->cancelProcessingQueue();
        if (reply)
            reply(answer);
    };
    const auto edited = std::count_if(m_documents.begin(), m_documents.end(),
        [](const std::shared_ptr<QXDocument>& document) { return !document->isClosed() && document->isDocumentEdited(); });
    // One window asks for itself as it closes; with nothing edited there is nothing to review.
    if (m_documents.size() < 2 || edited == 0) {
        finish(QuitAnswer::ReviewEach);
        return;
    }
    const auto current = currentMainModel();
    QWidget* window = current ? current->windowForSheet() : nullptr;
    QXAlert::beginSheetModalForWindow(window,
        localized(kQuitPromptFormat).arg(QXServiceUtils::applicationName()), QString(),
        { localized(kYes), localized(kNo) },
        // "Yes" asks about each edited document in turn; "No" quits without asking.
        [finish](int button) { finish(button == 0 ? QuitAnswer::ReviewEach : QuitAnswer::DiscardAll); },
        QMessageBox::Question);
}

// The first path decides how the whole batch is treated. If it is a preset pack, only that pack is
// offered for installation. If it is a preset, the presets in the batch are imported and other
// files are passed over, so a preset followed by a photo imports the preset alone. Otherwise the
// paths become URLs and go to the ordinary opening.
void QXDocumentController::applicationOpenFiles(const QStringList& handedOver)
{
    m_isOpenByDrag = true;
    QStringList paths = handedOver;
    if (m_pluginMode) {
        const auto& host = QXSPluginModeManager::sharedManager();
        // The host's brackets are what it wants edited, whatever else arrives.
        if (!host.HDRPaths().isEmpty())
            paths = host.HDRPaths();
        // The host's kept project opens once, in the untitled document that reads it.
        if (host.psSmartObjectDataExists()) {
            if (!m_pluginDocumentOpened) {
                QXError error;
                if (!openUntitledDocumentAndDisplay(true, &error))
                    QXLOG(QStringLiteral("[self openUntitledDocumentAndDisplay:YES error:%1]").arg(error.localizedDescription()));
            }
            return;
        }
    }
    if (paths.isEmpty())
        return;
    // cleanPath() drops a trailing separator, without which QFileInfo would see an empty file
    // name: "/a/b.c/" gives the suffix "c" rather than nothing.
    const QString first = QFileInfo(QDir::cleanPath(paths.first())).suffix();
    const QString packExtension = QXPresetConstants::presetPackFileExtension();
    const QString presetExtension = QXPresetConstants::presetFileExtension();
    // An empty pack extension would equal the suffix of a file that has none, so it is ruled out
    // first.
    if (!packExtension.isEmpty() && first.compare(packExtension, Qt::CaseInsensitive) == 0) {
        // Installing a pack changes the user's presets: only once the user agreed.
        const QString pack = paths.first();
        const auto current = currentMainModel();
        QXAlert::beginSheetModalForWindow(current ? current->windowForSheet() : nullptr,
            localized(QStringLiteral("Install the preset pack “%1”?")).arg(QFileInfo(pack).completeBaseName()),
            localized(QStringLiteral("Its presets are added to your presets.")),
            { localized(QStringLiteral("Install")), localized(kCancel) },
            [pack](int button) {
                if (button == 0)
                    QXPresetService::processPresetPackWithURL(pack);
            },
            QMessageBox::Question);
        return;
    }
    if (!presetExtension.isEmpty() && first.compare(presetExtension, Qt::CaseInsensitive) == 0) {
        for (const QString& path : paths)
            if (QFileInfo(path).suffix().compare(presetExtension, Qt::CaseInsensitive) == 0)
                QXPresetService::importPresetWithPath(path);
        return;
    }
    QList<QUrl> urls;
    for (const QString& path : paths) {
        // A package handed over as a folder may carry a trailing separator.
        const QUrl url = QUrl::fromLocalFile(QFileInfo(QDir::cleanPath(path)).absoluteFilePath());
        if (path.isEmpty() || !url.isValid()) {
            QXLOG(QStringLiteral("Can't get NSURL instance from filepath = %1").arg(path));
            continue;
        }
        urls << url;
    }
    openDocumentsWithContentsOfURLs(urls);
}

// An open modal widget is told to close first. The quit itself then waits kQuitDelayMs, so it runs
// from a later turn of the event loop and not inside this call.
void QXDocumentController::handleQuitEvent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    QPointer<QObject> context(m_context.get());
    qxdispatch::afterMs(kQuitDelayMs, whileAlive(context, [this](auto*) { quit(); }));
}

// ReviewEach reaches terminateNow() as false, so each edited document is asked about; DiscardAll
// reaches it as true, so none is.
void QXDocumentController::quit()
{
    applicationShouldTerminate([this](QuitAnswer answer) {
        if (answer != QuitAnswer::Stay)
            terminateNow(answer == QuitAnswer::DiscardAll);
    });
}

// Reached both at the end of the quit chain and from aboutToQuit, which follows it; the flag keeps
// the notification to one per controller.
void QXDocumentController::postWillTerminate()
{
    if (m_willTerminatePosted)
        return;
    m_willTerminatePosted = true;
    QXNotificationCenter::defaultCenter().post(kQXApplicationWillTerminateNotification, nullptr);
}

// m_terminating is set before the first document closes: it stops removeDocument() from starting a
// second quit when the list runs empty, and makes a repeated request return at once.
void QXDocumentController::terminateNow(bool discardChanges)
{
    if (m_terminating)
        return;
    m_terminating = true;
    m_discardOnQuit = discardChanges;
    closeNextDocumentBeforeQuit();
}

// Clears the quit state so that a later quit starts afresh. Documents closed before the cancel
// stay closed.
void QXDocumentController::stopTerminating()
{
    m_terminating = false;
    m_savingBeforeQuit = false;
    m_discardOnQuit = false;
    m_answeredBeforeQuit.clear();
}

// Each pass deals with the document at the front of the list. A save still under way leaves the
// loop, and its callback queues a new call that meets the same document again, now unedited. With
// A edited and B clean, choosing Save for A returns; after the save the next call closes A, then
// B, and ends the application.
void QXDocumentController::closeNextDocumentBeforeQuit()
{
    while (!m_documents.empty()) {
        // This copy of the shared pointer keeps the document alive while its window closes and its
        // list entry is erased.
        const std::shared_ptr<QXDocument> document = m_documents.front();
        QWidget* window = document->windowForSheet();
        if (window && !m_discardOnQuit && !document->isClosed() && document->isDocumentEdited()) {
            switch (askToSave(*document)) {
            case SaveAnswer::Cancel:
                // The user keeps this document, and with it the application.
                stopTerminating();
                return;
            case SaveAnswer::Save: {
                QPointer<QObject> context(m_context.get());
                const std::weak_ptr<QXDocument> weak = document;
                // Set before saveDocument(), because the save may end and run the callback before
                // that call returns.
                m_savingBeforeQuit = true;
                document->saveDocument([this, context, weak](bool saved) {
                    // The order matters: without the context, this is gone and no member may be
                    // read. Then a quit that was stopped meanwhile is left alone. Last, the
                    // exchange takes the flag, so one save continues the chain once at most.
                    if (!context || !m_terminating || !std::exchange(m_savingBeforeQuit, false))
                        return;
                    const auto held = weak.lock();
                    // A document still edited after a successful save stops the quit just as a
                    // failed save does. One that has vanished meanwhile does not.
                    if (!saved || (held && held->isDocumentEdited())) {
                        stopTerminating();
                        return;
                    }
                    // After the save's own ending, so its window is free to close.
                    qxdispatch::asyncMain(whileAlive(context, [this](auto*) {
                        if (m_terminating)
                            closeNextDocumentBeforeQuit();
                    }));
                });
                // A save that ended at once goes on here; one under way calls back.
                if (document->isDocumentEdited())
                    return;
                m_savingBeforeQuit = false;
                break;
            }
            case SaveAnswer::DontSave:
                break;
            }
        }
        // Noted before close(), which leads to documentShouldClose(). After "Don't Save" the
        // document is still edited, and without this entry the user would be asked a second time.
        m_answeredBeforeQuit.insert(document.get());
        if (window && !window->close()) {
            stopTerminating();
            return;
        }
        // The window's destroyed signal also removes the document, but it may come later; removing
        // it here lets the loop reach the next one. The later call then finds no entry and
        // returns.
        removeDocument(document.get());
    }
    m_answeredBeforeQuit.clear();
    postWillTerminate();
    if (m_quitApplication)
        m_quitApplication();
    else
        QCoreApplication::quit();
}

// ---- documents

std::shared_ptr<QXDocument> QXDocumentController::currentMainModel() const
{
    // The weak pointer expires once the last owner lets go of the document. The most recently
    // added one then stands in until another window becomes main; with no documents the result is
    // null.
    if (auto current = m_current.lock())
        return current;
    return m_documents.empty() ? nullptr : m_documents.back();
}

std::shared_ptr<QXMainModelProtocol> QXDocumentController::frontMainModel() const
{
    return currentMainModel();
}

bool QXDocumentController::isDocumentWindow(const QWidget* window) const
{
    return dynamic_cast<const QXWindow*>(window) != nullptr;
}

void QXDocumentController::switchImageFullScreen(QWidget* window)
{
    if (auto* documentWindow = dynamic_cast<QXWindow*>(window))
        documentWindow->switchImageFullScreen();
}

void QXDocumentController::showAbout(QWidget* window)
{
    QXAboutWindow::showAbout(window);
}

std::shared_ptr<QXDocument> QXDocumentController::documentForWindow(const QWidget* window) const
{
    for (const auto& document : m_documents)
        if (document->windowControllers().contains(const_cast<QWidget*>(window)))
            return document;
    return nullptr;
}

// Looks at the first window only, and gives null when there is none or it is not a QXWindow.
QXWindowController* QXDocumentController::windowControllerOf(const QXDocument& document)
{
    const auto windows = document.windowControllers();
    auto* window = windows.isEmpty() ? nullptr : dynamic_cast<QXWindow*>(windows.first());
    return window ? window->windowController() : nullptr;
}

void QXDocumentController::displayDocument(const std::shared_ptr<QXDocument>& document)
{
    if (!document)
        return;
    addDocument(document, true);
    if (!document->originalImagePath().isEmpty())
        document->setDisplayNameWhenUrlOfContents(QUrl::fromLocalFile(document->originalImagePath()));
}

// Both callbacks hold the document weakly; a strong copy would let the window's controller keep
// the document alive. A window whose document is gone may close freely. m_current is set here
// directly, so currentMainModel() names the new document even when display is false and its window
// is not activated.
void QXDocumentController::addDocument(const std::shared_ptr<QXDocument>& document, bool display)
{
    m_documents.push_back(document);
    auto* controller = new QXZevWindowController(m_pluginMode);
    const std::weak_ptr<QXDocument> weak = document;
    controller->setShouldClose([this, weak](QXWindowController&) {
        const auto held = weak.lock();
        return !held || documentShouldClose(*held);
    });
    controller->setDidBecomeMain([this, weak](QXWindowController&) {
        m_current = weak;
        modeDidChange();
    });
    controller->setDocument(document);
    QXWindow* window = controller->window();
    QXMainMenuController::shared().attachToWindow(window);
    // The raw pointer serves only for comparison in removeDocument() and is not dereferenced, so
    // the signal may arrive after the document is gone.
    const QXDocument* raw = document.get();
    QObject::connect(window, &QObject::destroyed, m_context.get(), [this, raw] { removeDocument(raw); });
    document->addWindowController(window);
    m_current = document;
    if (display) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// The entry is erased before close(), so a call that leads back here finds nothing and returns,
// while the local shared pointer keeps the document alive until the end. When the list runs empty
// outside a quit, the application is ended; nothing is left to ask about by then, so false is
// passed.
void QXDocumentController::removeDocument(const QXDocument* document)
{
    const auto found = std::find_if(m_documents.begin(), m_documents.end(),
        [document](const std::shared_ptr<QXDocument>& held) { return held.get() == document; });
    if (found == m_documents.end())
        return;
    const std::shared_ptr<QXDocument> removed = *found;
    m_documents.erase(found);
    removed->close();
    if (m_documents.empty() && !m_terminating && applicationShouldTerminateAfterLastWindowClosed())
        terminateNow(false);
}

// Blocks in exec() until the box is answered. Whatever is neither of the two stored buttons counts
// as Cancel, including closing the box, so changes are not dropped without a clear choice.
QXDocumentController::SaveAnswer QXDocumentController::askToSave(QXDocument& document)
{
    QMessageBox box(QMessageBox::Warning, QXServiceUtils::applicationName(),
        localized(kSavePromptFormat).arg(document.displayName()), QMessageBox::NoButton, document.windowForSheet());
    box.setInformativeText(localized(kSavePromptInformative));
    QPushButton* save = box.addButton(localized(kSave), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(localized(kDontSave), QMessageBox::DestructiveRole);
    box.addButton(localized(kCancel), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    if (box.clickedButton() == discard)
        return SaveAnswer::DontSave;
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    return SaveAnswer::Cancel;
}

// Answers the window at once, although a save may take longer. In that case false keeps the window
// open, and the save's callback closes it again later; this method is then entered a second time,
// finds the document unedited and returns true.
bool QXDocumentController::documentShouldClose(QXDocument& document)
{
    // The last two tests serve the quit chain: one skips a document the user has already answered
    // for, the other skips the question altogether when all changes are to be discarded.
    if (document.isClosed() || !document.isDocumentEdited() || m_answeredBeforeQuit.count(&document)
        || (m_terminating && m_discardOnQuit))
        return true;
    switch (askToSave(document)) {
    case SaveAnswer::DontSave:
        return true;
    case SaveAnswer::Cancel:
        return false;
    case SaveAnswer::Save:
        break;
    }
    // Saving may go through a panel: the window closes once the save has ended well.
    document.saveDocument([weak = document.weak_from_this()](bool saved) {
        const auto held = weak.lock();
        // Changes made while the save was running leave the document edited, so its window stays
        // open.
        if (!saved || !held || held->isDocumentEdited())
            return;
        qxdispatch::asyncMain(whileAlive(weak, [](const auto& again) {
            if (QWidget* window = again->windowForSheet())
                window->close();
        }));
    });
    // True when the save has already finished within the call; a pending or failed save leaves the
    // document edited and the window open.
    return !document.isDocumentEdited();
}

// ---- opening

void QXDocumentController::openDocument(bool withPanel, bool moveTabToNewWindow)
{
    m_isOpenByDrag = false;
    if (withPanel) {
        const auto urls = URLsFromRunningOpenPanel();
        openDocumentsWithContentsOfURLs(urls.value_or(QList<QUrl>()), moveTabToNewWindow);
        return;
    }
    QXError error;
    if (!openUntitledDocumentAndDisplay(true, &error))
        QXLOG(QStringLiteral("[self openUntitledDocumentAndDisplay:YES error:%1]").arg(error.localizedDescription()));
}

// The list comes from the document types in the application's info dictionary. The pack extension
// is left out because packs are installed through applicationOpenFiles(), not opened as documents.
// An extension declared under two types is listed once.
QStringList QXDocumentController::openPanelExtensions()
{
    const QString pack = QXPresetConstants::presetPackFileExtension();
    QStringList extensions;
    const QVariantMap info = QXPresetConstants::applicationInfoDictionary();
    for (const QVariant& entry : info.value(QXPresetConstants::kDocumentTypesKey).toList()) {
        for (const QVariant& extension : entry.toMap().value(QXPresetConstants::kTypeExtensionsKey).toList()) {
            const QString text = extension.toString();
            if (!text.isEmpty() && text.compare(pack, Qt::CaseInsensitive) != 0 && !extensions.contains(text))
                extensions << text;
        }
    }
    return extensions;
}

// No value means the panel was cancelled or nothing was chosen, and the remembered folder is then
// left as it was. After a choice, the folder of the first file is stored for next time.
std::optional<QList<QUrl>> QXDocumentController::URLsFromRunningOpenPanel()
{
    const auto current = currentMainModel();
    QXOpenPanel panel(current ? current->windowForSheet() : nullptr, localized(kOpenPanelTitle), { kProjectExtension });
    QStringList patterns;
    // Each extension is given as declared and in upper case, for platforms where patterns match by
    // case: "jpg" yields "*.jpg *.JPG".
    for (const QString& extension : openPanelExtensions())
        patterns << QStringLiteral("*.%1").arg(extension) << QStringLiteral("*.%1").arg(extension.toUpper());
    panel.setNameFilter(localized(QStringLiteral("Images and projects")) + QStringLiteral(" (%1)").arg(patterns.join(u' ')));
    auto& defaults = QXUserDefaults::standard();
    // The stored folder may have been deleted or may not be local; it is used only while it still
    // exists as a directory.
    const QUrl folder = defaults.value(kQXOpenDocumentDirURL).toUrl();
    if (folder.isLocalFile() && QFileInfo(folder.toLocalFile()).isDir())
        panel.setDirectory(folder.toLocalFile());
    if (panel.exec() != QDialog::Accepted || panel.chosenUrls().isEmpty())
        return std::nullopt;
    const QList<QUrl> urls = panel.chosenUrls();
    defaults.setValue(kQXOpenDocumentDirURL, QUrl::fromLocalFile(QFileInfo(urls.first().toLocalFile()).absolutePath()));
    return urls;
}

void QXDocumentController::openDocumentsWithContentsOfURLs(const QList<QUrl>& urls, bool moveTabToNewWindow)
{
    handleOpenDocumentsWithContentOfUrls(urls, moveTabToNewWindow);
}

// Goes by the suffix alone, without looking at the content: whatever is not a project counts as an
// image.
QString QXDocumentController::typeForURL(const QUrl& url)
{
    const QString suffix = QFileInfo(QDir::cleanPath(url.toLocalFile())).suffix();
    return suffix.compare(kProjectExtension, Qt::CaseInsensitive) == 0 ? kDocumentType : kImageType;
}

// The completion, when given, is called once and before this method returns, whether the request
// was refused, the document was already open or a read was tried. That is why the helper below can
// capture it by reference. A null document in the call means nothing was opened.
void QXDocumentController::openDocumentWithContentsOfURL(const QUrl& asked, bool display, OpenCompletion completion)
{
    // A project opened through a link is the project it names: found open under that name, read
    // from there and saved there, the link left a link.
    const QUrl url = asked.isLocalFile() && typeForURL(asked) == kDocumentType
        ? QUrl::fromLocalFile(qxfile::linkedPath(asked.toLocalFile()))
        : asked;
    const auto complete = [&completion](const std::shared_ptr<QXDocument>& document, bool alreadyOpen, const QXError& error) {
        if (completion)
            completion(document, alreadyOpen, error);
    };
    if (m_pluginMode) {
        if (m_pluginDocumentOpened) {
            // The host hands over one image; a later request is refused, and its caller told so.
            complete(nullptr, false,
                QXError(ErrorDomain, DroppedInPluginMode,
                    localized(QStringLiteral("Only the host's image can be opened in plug-in mode."))));
            return;
        }
        m_pluginDocumentOpened = true;
    }
    // A project is matched by its file URL and an image by its original path, so both are
    // compared; empty ones are skipped, as they would say nothing. A match is brought to the front
    // and not read again.
    for (const auto& document : m_documents) {
        if ((!document->fileURL().isEmpty() && document->fileURL() == url)
            || (!document->originalImagePath().isEmpty() && QUrl::fromLocalFile(document->originalImagePath()) == url)) {
            if (QWidget* window = document->windowForSheet()) {
                window->raise();
                window->activateWindow();
            }
            complete(document, true, {});
            return;
        }
    }
    // Asked before the read, because loading can fill in the path this test looks at. A reused
    // start-screen document already has its list entry and window; passing it to addDocument()
    // would give it a second of each.
    const bool reusesStartScreen = m_documents.size() == 1 && m_documents.front()->originalImagePath().isEmpty();
    QXError error;
    const auto document = makeDocumentWithContentsOfURL(url, typeForURL(url), &error);
    if (document && !reusesStartScreen)
        addDocument(document, display);
    complete(document, false, error);
}

// Returns null with the error set when no document can be made or a project cannot be read. For an
// image the URL is just handed to the document, and no read result is checked here. The recent
// list is touched only past these exits, so a project that failed does not enter it.
std::shared_ptr<QXDocument> QXDocumentController::makeDocumentWithContentsOfURL(
    const QUrl& url, const QString& typeName, QXError* error)
{
    const bool image = typeName == kImageType;
    // A project may be a package or a zipped one. The package is tried as it stands first, and
    // unpacking is the second attempt.
    const auto readProject = [this, &url](QXDocument& document) {
        // A save killed earlier may have left hidden folders beside the package, or the package aside.
        QXFileWrapper::cleanUpAfterKilledWrites(QDir::cleanPath(url.toLocalFile()));
        QXError readError;
        const auto wrapper = QXFileWrapper::readFromPath(url.toLocalFile(), &readError);
        if (wrapper && document.readFromFileWrapper(*wrapper, kDocumentType, &readError))
            return true;
        return readDocumentFromZippedDocumentAtURL(document, url);
    };
    // The empty start-screen document takes the first file.
    const bool reuse = m_documents.size() == 1 && m_documents.front()->originalImagePath().isEmpty();
    const std::shared_ptr<QXDocument> document = reuse ? m_documents.front() : makeDocument();
    if (!document) {
        QXError::assign(error, QXError(ErrorDomain, CannotMakeDocument, localized(QStringLiteral("No document could be made."))));
        QXLOG(QStringLiteral("![self openUntitledDocumentAndDisplay:NO error:%1]").arg(url.toString()));
        return nullptr;
    }
    if (image) {
        document->setURL(url, kImageType);
    } else if (!readProject(*document)) {
        QXError::assign(error, QXError(ErrorDomain, CannotReadProject,
            localized(QXDocument::kCouldNotBeOpenedFormat).arg(QFileInfo(url.toLocalFile()).fileName())));
        return nullptr;
    }
    noteNewRecentDocumentURL(url);
    if (!image) {
        document->setFileURL(url);
        document->setFileType(kDocumentType);
    }
    return document;
}

bool QXDocumentController::readDocumentFromZippedDocumentAtURL(QXDocument& document, const QUrl& url)
{
    const auto folder = QXZipArchiveHelper::unzipDocumentAtURL(url.toLocalFile());
    if (!folder)
        return false;
    QXError error;
    const auto wrapper = QXFileWrapper::readFromPath(*folder, &error);
    const bool read = wrapper && document.readFromFileWrapper(*wrapper, kDocumentType, &error);
    if (!read)
        QXLOG(QStringLiteral("![%1 readFromFileWrapper:%2 ofType:%3 error:%4]")
                  .arg(document.displayName(), *folder, kDocumentType, error.localizedDescription()));
    // Removed after a failed read too, so the attempt leaves no unpacked copy behind; the log line
    // above only names the folder.
    QDir(*folder).removeRecursively();
    return read;
}

// In plug-in mode a repeated call returns the document already there and adds no window. A new
// document goes to the start screen unless it is in onboarding, which is left to run.
std::shared_ptr<QXDocument> QXDocumentController::openUntitledDocumentAndDisplay(bool display, QXError* error)
{
    if (m_pluginMode && !m_documents.empty())
        return m_documents.back();
    const auto document = makeDocument();
    if (!document) {
        QXError::assign(error, QXError(ErrorDomain, CannotMakeDocument, localized(QStringLiteral("No document could be made."))));
        return nullptr;
    }
    addDocument(document, display);
    if (const auto state = document->appState())
        if (state->currentMode() != kModeOnboarding)
            state->transitStartWithRelease(kModeStartScreen);
    return document;
}

// ---- recent documents

void QXDocumentController::noteNewRecentDocumentURL(const QUrl& url)
{
    QList<QUrl> urls = recentDocumentURLs();
    // Taking the URL out before putting it in front moves a known entry up without a duplicate:
    // with A, B, C stored, opening B gives B, A, C.
    urls.removeAll(url);
    urls.prepend(url);
    QVariantList stored;
    // The newest entries come first, so the cut at the limit drops the oldest.
    for (const QUrl& entry : urls.mid(0, kRecentDocumentsLimit))
        stored << entry.toString();
    QXUserDefaults::standard().setValue(kQXRecentDocumentURLs, stored);
}

QList<QUrl> QXDocumentController::recentDocumentURLs() const
{
    QList<QUrl> urls;
    for (const QVariant& entry : QXUserDefaults::standard().value(kQXRecentDocumentURLs).toList())
        urls << QUrl(entry.toString());
    return urls;
}

// ---- other commands

QString QXDocumentController::showInFinderFilePath() const
{
    const auto document = currentMainModel();
    if (!document)
        return {};
    // The project file goes before the image it was made from. An empty result means there is
    // nothing to show; validateCommand() uses this same method, so the menu item and the command
    // judge by the same path.
    QString path = document->fileURL().isLocalFile() ? document->fileURL().toLocalFile() : QString();
    if (path.isEmpty())
        path = document->originalImagePath();
    // Images that come with the application (the samples) are not the user's files to show.
    if (path.isEmpty() || qxfile::isInsideFolder(path, QXBundle::appBundle().resourcePath()))
        return {};
    return path;
}

void QXDocumentController::showInFinder()
{
    // The file manager opens the folder with the file selected where it can.
    const QString path = showInFinderFilePath();
    if (!path.isEmpty())
        qxfile::revealInFileManager(path);
}

void QXDocumentController::showBatchProcessing()
{
    setupAppliedPresetIfExists();
    QXZevraneBatchProcessing* batch = QXZevraneBatchProcessing::sharedBatchProcessing();
    if (!batch)
        return;
    QPointer<QObject> context(m_context.get());
    // The context is tested before m_documents, since the controller may be gone when this runs.
    // With no document open by then, an untitled one follows after a delay.
    batch->showBatchProcessingIfNeeded([this, context] {
        if (!context || !m_documents.empty())
            return;
        qxdispatch::afterMs(kOpenDelayMs, whileAlive(context, [this](auto*) { openDocument(false, true); }));
    });
}

void QXDocumentController::setupAppliedPresetIfExists()
{
    QXZevraneBatchProcessing* batch = QXZevraneBatchProcessing::sharedBatchProcessing();
    if (!batch)
        return;
    // Stays unset when there is no document, no processor, no active QXIPLayer or no preset on
    // that layer. The unset value is passed on as well, so the batch window is told that no preset
    // applies.
    std::optional<QString> presetId;
    const auto document = currentMainModel();
    const auto processor = document ? document->imageProcessor() : nullptr;
    if (const auto layer = processor ? std::dynamic_pointer_cast<QXIPLayer>(processor->activeLayer()) : nullptr)
        if (!layer->presetUUID().isEmpty())
            presetId = layer->presetUUID();
    batch->setAppliedPresetId(presetId);
}

void QXDocumentController::checkForUpdates()
{
    const auto document = currentMainModel();
    QXSoftwareUpdater::checkForUpdates(document ? document->windowForSheet() : nullptr);
}

int QXDocumentController::runningInstanceCount()
{
    // On Linux this link names the running program; resolving it gives the real path to look for
    // among the processes. The count is raised to at least 1, since this process is itself an
    // instance: 0, 1 and 2 found give 1, 1 and 2.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return std::max(int(QXWorkspace::runningProcessesOfExecutable(self).size()), 1);
}

// A second running instance makes the count 2, and the history is then kept, as the other one may
// still need it.
void QXDocumentController::clearHistoryIfCan()
{
    if (runningInstanceCount() < 2)
        QXHistoryManager::clearAllHistory();
}

// Without a document or its state the console is told 0, the same value
// currentModeForPluginController() gives, so the mode sent and the mode asked for agree.
void QXDocumentController::modeDidChange()
{
    QXKeyboardPluginControllerProtocol* console = QXKeyboardPluginControllerProtocol::installedController();
    if (!console)
        return;
    const auto document = currentMainModel();
    const auto state = document ? document->appState() : nullptr;
    console->updateMode(state ? state->currentMode() : 0);
}

std::optional<std::shared_ptr<QXUIReactionProtocol>> QXDocumentController::currentReactionForPluginController(
    QXKeyboardPluginControllerProtocol&)
{
    const auto document = currentMainModel();
    return document ? document->reaction() : nullptr;
}

// The optional is filled in every case here; 0 stands for no document or no state.
std::optional<quint64> QXDocumentController::currentModeForPluginController(QXKeyboardPluginControllerProtocol&)
{
    const auto document = currentMainModel();
    const auto state = document ? document->appState() : nullptr;
    return state ? state->currentMode() : 0;
}

// Besides judging the command, this fills the application's name into the Quit item's text. Later
// calls find no placeholder left and change nothing.
bool QXDocumentController::validateCommand(Command command, QAction* item) const
{
    const auto document = currentMainModel();
    const auto state = document ? document->appState() : nullptr;
    switch (command) {
    case Command::Quit:
        if (item)
            item->setText(item->text().replace(QStringLiteral("<AppName>"), QXServiceUtils::applicationName()));
        // Only a modal QDialog disables Quit. A modal window of another kind, such as the About
        // window, leaves it available.
        return !qobject_cast<QDialog*>(QApplication::activeModalWidget());
    case Command::ShowInFinder: {
        const QString path = showInFinderFilePath();
        return !path.isEmpty() && QFileInfo(path).absolutePath() != KRCommon::sampleImageFolderPath();
    }
    case Command::OpenDocument:
    case Command::OpenRecent:
        // With no document there is no state to forbid opening, so both commands stay available;
        // onboarding and the HDR merge block them.
        return !state || (state->currentMode() != kModeOnboarding && state->currentMode() != kModeHDRMerge);
    case Command::CheckForUpdates:
        return !m_pluginMode;
    }
    return true;
}
