#pragma once

#include "Classes/Service/Services/QXApplicationDelegateProtocol.h"
#include "Frameworks/QXServices/UI/Common/Neighbours/QXKeyboardPluginController.h"
#include "Platform/QXError.h"
#include "Platform/QXNotificationObserver.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QObject;
class QWidget;
class QXDocument;
class QXWindowController;

// The application delegate and document controller in one: sets the launch up,
// opens images, projects (packages or their zipped form), presets and packs,
// keeps one empty start-screen document and reuses it for the first file, gives
// every other document a window of its own, and decides about quitting. The first
// one made is the shared controller through which menus and keys reach the
// current document. Main thread only.
class QXDocumentController : public QXApplicationDelegateProtocol, public QXKeyboardPluginControllerDelegate {
public:
    static inline const QString kDocumentType = QStringLiteral("com.zevrane.zvrn");
    static inline const QString kImageType = QStringLiteral("ImageType");
    static inline const QString kProjectExtension = QStringLiteral("zvrn");
    static inline const QString kQXOpenDocumentDirURL = QStringLiteral("QXOpenDocumentDirURL");
    static inline const QString kQXRecentDocumentURLs = QStringLiteral("QXRecentDocumentURLs");
    static inline const QString kUserDefaultsName = QStringLiteral("UserDefaults");
    static inline const QString kQXApplicationWillTerminateNotification
        = QStringLiteral("kQXApplicationWillTerminateNotification");
    static inline const QString kQuitPromptFormat = QStringLiteral(
        "You have more than 1 %1 windows running. Do you want to review all the changes before you quit?");
    static inline const QString kYes = QStringLiteral("Yes");
    static inline const QString kNo = QStringLiteral("No");
    static inline const QString kSavePromptFormat = QStringLiteral("Do you want to save the changes you made to “%1”?");
    static inline const QString kSavePromptInformative = QStringLiteral("Your changes will be lost if you don't save them.");
    static inline const QString kSave = QStringLiteral("Save");
    static inline const QString kDontSave = QStringLiteral("Don't Save");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kOpenPanelTitle = QStringLiteral("Open");
    static inline const QString ErrorDomain = QStringLiteral("QXDocumentControllerErrorDomain");
    enum ErrorCode : qint64 { CannotMakeDocument = 1, DroppedInPluginMode = 2, CannotReadProject = 3 };
    static constexpr int kOpenDelayMs = 100;
    static constexpr int kDisplayNameDelayMs = 400;
    static constexpr int kQuitDelayMs = 500;
    static constexpr int kRecentDocumentsLimit = 10;
    static constexpr quint64 kModeStartScreen = 100;
    static constexpr quint64 kModeOnboarding = 99;
    static constexpr quint64 kModeHDRMerge = 200;

    using DocumentFactory = std::function<std::shared_ptr<QXDocument>()>;
    using OpenCompletion = std::function<void(const std::shared_ptr<QXDocument>& document, bool alreadyOpen, const QXError& error)>;

    explicit QXDocumentController(DocumentFactory factory = {});
    ~QXDocumentController() override;
    QXDocumentController(const QXDocumentController&) = delete;
    QXDocumentController& operator=(const QXDocumentController&) = delete;

    // The first controller made, while it lives.
    static QXDocumentController* sharedDocumentController();

    // ---- application delegate
    virtual void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // The paths the program was started with, or the untitled start-screen document.
    void openLaunchDocuments(const QStringList& paths);
    bool applicationShouldTerminateAfterLastWindowClosed();
    // How a quit goes on: not at all, asking about each edited document in turn as its window
    // closes, or closing every window without asking.
    enum class QuitAnswer { Stay, ReviewEach, DiscardAll };
    // Asks whether to review the changes when two or more documents are open and one of them
    // is edited; otherwise each document asks for itself.
    void applicationShouldTerminate(std::function<void(QuitAnswer answer)> reply);
    // In plug-in mode the host's brackets replace the files handed over, and a kept
    // project opens only once.
    void applicationOpenFiles(const QStringList& paths) override;
    // How a failed load ends in this application (installed at launch): the Open panel,
    // or in plug-in mode the host's edit cancelled.
    std::function<void(QXDocument&)> loadFailureEnding();
    // The platform's quit: any modal panel is aborted, then, 0.5 s later, the
    // will-terminate notification and the quit.
    void handleQuitEvent();
    // The Quit command: asks, closes every document in turn (an edited one asks to save unless
    // the user chose to discard all; Cancel, a refused save or a window that stays stops the
    // quit) and quits once none is left.
    void quit() override;

    // ---- documents
    const std::vector<std::shared_ptr<QXDocument>>& documents() const { return m_documents; }
    std::shared_ptr<QXDocument> currentMainModel() const;
    std::shared_ptr<QXMainModelProtocol> frontMainModel() const override;
    int openDocumentCount() const override { return int(m_documents.size()); }
    bool isDocumentWindow(const QWidget* window) const override;
    void switchImageFullScreen(QWidget* window) override;
    void showAbout(QWidget* window) override;
    std::shared_ptr<QXDocument> documentForWindow(const QWidget* window) const;
    bool isPluginMode() const { return m_pluginMode; }
    void setPluginMode(bool on) { m_pluginMode = on; }
    bool isOpenByDrag() const { return m_isOpenByDrag; }
    bool pluginDocumentOpened() const { return m_pluginDocumentOpened; }

    // ---- opening
    void openDocument() override { openDocument(true, true); }
    void openDocument(bool withPanel, bool moveTabToNewWindow);
    // The files chosen in the Open panel; nothing when it was cancelled.
    std::optional<QList<QUrl>> URLsFromRunningOpenPanel();
    // The extensions the Open panel offers: every document type's, without the pack's.
    static QStringList openPanelExtensions();
    void openDocumentsWithContentsOfURLs(const QList<QUrl>& urls, bool moveTabToNewWindow = true);
    virtual void handleOpenDocumentsWithContentOfUrls(const QList<QUrl>& urls, bool moveTabToNewWindow) = 0;
    virtual void openDocumentWithContentsOfURL(const QUrl& url, bool display, OpenCompletion completion);
    std::shared_ptr<QXDocument> makeDocumentWithContentsOfURL(const QUrl& url, const QString& typeName, QXError* error);
    virtual std::shared_ptr<QXDocument> openUntitledDocumentAndDisplay(bool display, QXError* error);
    // A zipped project read into `document`; false when it cannot be unpacked or read.
    bool readDocumentFromZippedDocumentAtURL(QXDocument& document, const QUrl& url);
    static QString typeForURL(const QUrl& url);

    // ---- recent documents
    void noteNewRecentDocumentURL(const QUrl& url);
    QList<QUrl> recentDocumentURLs() const;

    // ---- other commands
    QString showInFinderFilePath() const;
    void showInFinder();
    void showBatchProcessing() override;
    void setupAppliedPresetIfExists();
    // Clears the stored undo histories unless another instance of the program runs.
    void clearHistoryIfCan();
    static int runningInstanceCount();
    // The console link hears the current document's mode.
    void modeDidChange();
    // QXKeyboardPluginControllerDelegate: the console runs the current document's commands.
    std::optional<std::shared_ptr<QXUIReactionProtocol>> currentReactionForPluginController(
        QXKeyboardPluginControllerProtocol&) override;
    std::optional<quint64> currentModeForPluginController(QXKeyboardPluginControllerProtocol&) override;

    // The check-for-updates item's command.
    void checkForUpdates();

    // Menu validation of the controller's own commands.
    enum class Command { Quit, ShowInFinder, OpenDocument, OpenRecent, CheckForUpdates };
    bool validateCommand(Command command, QAction* item = nullptr) const;
    QPointer<QAction> checkForUpdatesMenuItem;

    // What ends the process once quitting was decided (the application's quit by default).
    void setQuitApplication(std::function<void()> quitApplication) { m_quitApplication = std::move(quitApplication); }

    // The window of a document (its first).
    static QXWindowController* windowControllerOf(const QXDocument& document);
    // A document made elsewhere (the HDR merge's result) joins the open ones in a window of its
    // own, titled by its picture's name as its top bar is.
    void displayDocument(const std::shared_ptr<QXDocument>& document);

protected:
    // Gives a new document its window, shows it and adds it to the open documents.
    void addDocument(const std::shared_ptr<QXDocument>& document, bool display);
    void removeDocument(const QXDocument* document);
    // Whether the window of `document` may close; asks to save an edited document (its window
    // closes by itself once a chosen save has ended well).
    bool documentShouldClose(QXDocument& document);
    enum class SaveAnswer { Save, DontSave, Cancel };
    SaveAnswer askToSave(QXDocument& document);
    void setCurrentDocument(const std::shared_ptr<QXDocument>& document) { m_current = document; }
    std::shared_ptr<QXDocument> makeDocument() const;

    // Delayed and connected work is tied to it, so none of it outlives the controller.
    std::unique_ptr<QObject> m_context;
    bool m_isOpenByDrag = false;
    bool m_pluginDocumentOpened = false;
    bool m_pluginMode = false;

private:
    void terminateNow(bool discardChanges);
    void stopTerminating();
    void closeNextDocumentBeforeQuit();
    void postWillTerminate();

    DocumentFactory m_factory;
    std::vector<std::shared_ptr<QXDocument>> m_documents;
    std::weak_ptr<QXDocument> m_current;
    std::vector<QXNotificationObserver> m_observers;
    bool m_terminating = false;
    bool m_discardOnQuit = false;
    // A save chosen during the quit is under way; its ending goes on with the quit.
    bool m_savingBeforeQuit = false;
    // Documents whose question was answered during the quit: their windows close without asking again.
    std::set<const QXDocument*> m_answeredBeforeQuit;
    bool m_willTerminatePosted = false;
    std::function<void()> m_quitApplication;
};
