#pragma once

#include "Classes/Document/Base/QXPlatformDocument.h"
#include "Classes/Document/Export/QXExportToFileProtocol.h"
#include "Classes/Document/Saving/QXExportDocumentAccessoryController.h"
#include "Classes/Service/Services/QXAppStateDelegateProtocol.h"
#include "Classes/Service/Services/QXMainModelConfigurationProtocol.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Platform/QXNotificationObserver.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;
class QXExportServiceProtocol;
class QXDocumentCommandsProtocol;
class QXPreset;
class QXSPluginModeManager;
class QXHDRSettings;

// The main model of one opened image. Lives in a std::shared_ptr (made with
// create()); the document object itself is the sender of its notifications.
// Loading is in QXDocumentLoading.cpp, the package in QXDocumentPackage.cpp,
// saving, export and print in QXDocumentSaving.cpp.
class QXDocument : public QXPlatformDocument,
                   public virtual QXMainModelProtocol,
                   public QXMainModelConfigurationProtocol,
                   public QXAppStateDelegateProtocol,
                   public std::enable_shared_from_this<QXDocument> {
public:
    // The project package's type; every type comparison uses this string.
    static inline const QString kQXProjectDocumentType = QStringLiteral("com.zevrane.zvrn");
    // Any other file the document opens is an image.
    static inline const QString kQXImageDocumentType = QStringLiteral("public.image");

    static inline const QString kQXLastSavedFileDirectoryKey = QStringLiteral("QXLastSavedFileDirectory");
    static inline const QString kQXHasLaunchedOnceKey = QStringLiteral("QXHasLaunchedOnce");
    static inline const QString kQXSaveHistoryToDocumentKey = QStringLiteral("QXSaveHistoryToDocument");
    static inline const QString kQXDeleteOrigResourcesKey = QStringLiteral("QXdeleteOrigResources");
    static inline const QString kQXWinCompatibleDocumentKey = QStringLiteral("QXWinCompatibleDocumentKey");
    static inline const QString kQXSaveWarningWasShowKey = QStringLiteral("QXSaveWarningWasShowKey");
    // Info keys of a package saved from an HDR merge (older builds ignore them and open the
    // reference exposure).
    static inline const QString kQXHDRBracketPathsKey = QStringLiteral("QXHDRBracketPaths");
    static inline const QString kQXHDRSettingsKey = QStringLiteral("QXHDRSettings");

    // Loading texts.
    static inline const QString kLoadingTitle = QStringLiteral("Loading...");
    static inline const QString kRawProcessingTitle = QStringLiteral("RAW Processing...");
    static inline const QString kSavingDocumentTitle = QStringLiteral("Saving document...");
    static inline const QString kProcessingTitle = QStringLiteral("Processing...");
    static inline const QString kCouldNotBeOpenedFormat = QStringLiteral("The file \"%1\" could not be opened.");
    static inline const QString kMayBeDamagedFormat
        = QStringLiteral("It may be damaged or use a file format that %1 doesn\u2019t recognize.");
    static inline const QString kOKButtonTitle = QStringLiteral("OK");
    static constexpr int kFullScreenProgressDelayMs = 2000;
    static constexpr int kRawRetitleDelayMs = 10000;
    static constexpr int kFailureEndingDelayMs = 100;
    static constexpr int kLoadFailedExitStatus = 527;

    // Saving, export and print texts.
    static inline const QString kImportantNoticeTitle = QStringLiteral("Important notice!");
    static inline const QString kSaveNoticeFormat = QStringLiteral(
        "\"Save As...\" will save your image as .%1 (%2 native format). This will save the progress, all layers "
        "separately and will let you continue editing the same image.\n\nIf you are finished with editing and want "
        "to keep the file as it is, go to \"Export\" and save image in traditional format (.png, .tiff, .jpeg, etc).");
    static inline const QString kContinueButtonTitle = QStringLiteral("Continue");
    static inline const QString kCancelButtonTitle = QStringLiteral("Cancel");
    static inline const QString kPrintErrorDomain = QStringLiteral("com.quorbeck.zevrane");
    static constexpr qint64 kPrintErrorCode = -1;
    static inline const QString kPrintErrorDescription = QStringLiteral("Print error");
    static inline const QString kSaveErrorDomain = QStringLiteral("com.quorbeck.zevrane");

    // Actions waiting for the editing mode.
    enum DocumentAction : quint64 { ActionNone = 0, ActionSave = 1, ActionSaveAs = 2, ActionPrint = 3, ActionLaunchPlugin = 4 };
    struct DocumentActionStruct {
        quint64 action = ActionNone;
        qint64 tag = 0;
    };

    // How a failed load ends once its alert was answered: by default the document closes and,
    // with no other document open, the Open panel is offered (QXDocument::setLoadFailureEnding).
    using LoadFailureEnding = std::function<void(QXDocument& document)>;
    // How the application exits when nothing installed an ending and no other document is open
    // (QCoreApplication::exit by default); tests record the status.
    using ApplicationExit = std::function<void(int status)>;
    // Told at the start and at the end of every mode transit of a document (the shell tells
    // the console the current mode).
    using ModeDidChange = std::function<void()>;
    // A plug-in launch the menu asked for (the Plug-ins menu installs it).
    using PluginLauncher = std::function<void(QXDocument& document, qint64 tag)>;
    // Applies a preset's layers to the processor's active layer and then runs `done`
    // (the presets area installs it; without it the onboarding preset is not applied).
    using PresetInstaller = std::function<void(const std::shared_ptr<QXPreset>& preset,
        const std::shared_ptr<QXRavxProcessor>& processor, std::function<void()> done)>;

    template <typename T = QXDocument> static std::shared_ptr<T> create()
    {
        std::shared_ptr<T> document(new T);
        document->setUp();
        return document;
    }
    ~QXDocument() override;
    QXDocument(const QXDocument&) = delete;
    QXDocument& operator=(const QXDocument&) = delete;

    // The documents alive in the process, oldest first (the failure ending asks who else is open).
    static std::vector<std::shared_ptr<QXDocument>> openDocuments();

    QObject* documentObject() override { return this; }

    // ---- objects
    std::shared_ptr<QXAppStateService> appState() override;
    std::shared_ptr<QXRavxProcessor> imageProcessor() const override { return m_imageProcessor; }
    void setImageProcessor(const std::shared_ptr<QXRavxProcessor>& processor);
    std::shared_ptr<QXImageProcessorViewModel> imageProcessorWrapper() const override { return m_imageProcessorWrapper; }
    void setImageProcessorWrapper(const std::shared_ptr<QXImageProcessorViewModel>& wrapper);
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() override;
    void setHistoryManager(const std::shared_ptr<QXHistoryManagerProtocol>& manager);
    // The own history (never the alternate one), or null while none was made.
    std::shared_ptr<QXHistoryManagerProtocol> ownHistoryManager() const { return m_historyManager; }
    std::shared_ptr<QXHistoryManagerProtocol> newHistoryManager() override;
    std::shared_ptr<QXHistoryManagerProtocol> alternateHistoryManager() const override { return m_alternateHistoryManager; }
    void setAlternateHistoryManager(const std::shared_ptr<QXHistoryManagerProtocol>& manager) override;
    QWidget* mainViewController() override;
    std::shared_ptr<QXUIValidatorProtocol> validator() override;
    void setValidator(const std::shared_ptr<QXUIValidatorProtocol>& validator) override { m_validator = validator; }
    std::shared_ptr<QXUIReactionProtocol> reaction() override;
    void setReaction(const std::shared_ptr<QXUIReactionProtocol>& reaction) override { m_reaction = reaction; }
    std::shared_ptr<QXDocumentCommandsProtocol> documentCommands() override;
    std::shared_ptr<QXExportServiceProtocol> exportService();

    // Makes the processor's view model; the area that has one installs it.
    using WrapperFactory = std::function<std::shared_ptr<QXImageProcessorViewModel>(const std::shared_ptr<QXRavxProcessor>&)>;
    static void setImageProcessorWrapperFactory(WrapperFactory factory);
    // Makes the root view controller of a document's window; the application installs it.
    using MainViewControllerFactory = std::function<QWidget*(QXDocument& document)>;
    static void setMainViewControllerFactory(MainViewControllerFactory factory);
    static void setLoadFailureEnding(LoadFailureEnding ending);
    static void setApplicationExitForTesting(ApplicationExit exit);
    static void setModeDidChange(ModeDidChange handler);
    static void setPluginLauncher(PluginLauncher launcher);
    static void setPresetInstaller(PresetInstaller installer);

    // ---- loading (QXDocumentLoading.cpp)
    void setURL(const QUrl& url) override { setURL(url, QString()); }
    void setURL(const QUrl& url, const QString& typeName) override;
    void addWindowController(QWidget* window) override;
    void makeWindowControllers() override { }
    void load(std::function<void()> completion) override;
    void loadModel() override;
    void unloadModel() override;
    void loadDocument();
    bool documentLoaded() const override { return m_documentLoaded; }
    bool isShowUserOboarding() const override { return true; }
    void makeImageProcessor();
    // After a load in a host's round trip: the preset the host named, as one step (Lightroom only).
    void applyHostPresetIfNeeded(const QXSPluginModeManager& host);
    void showLoadingProgress();
    void showDenoisingProgress();
    void hideProgress();
    // The window the document's overlays cover: the app state's current window.
    QWidget* progressWindow();
    // The file to read for `path`: the history's copy or the file itself (made a copy of);
    // empty when a path from a package leads to nothing readable.
    QUrl loadableURLForPath(const QString& path);
    // A document made by an HDR merge: its processor merges these bracket files with these
    // options as it loads. A package keeps both, and the history keeps copies of the files,
    // so a saved merge reopens as the merge.
    QStringList mergedBracketPaths() const { return m_mergedBracketPaths; }
    std::shared_ptr<QXHDRSettings> mergeSettings() const { return m_mergeSettings; }
    void setMergedBrackets(const QStringList& paths, const std::shared_ptr<QXHDRSettings>& settings);
    // QXMainModelConfigurationProtocol
    QList<QUrl> urlsToLoad() override;
    std::type_index imageProcessorConcreteProtocol() const override;
    void configureImageProcessor() override;
    // QXAppStateDelegateProtocol
    void reactionMark(qint64 mark) override;
    void cancelAllOperations();

    // ---- images
    QImage preview() override;
    void setPreview(const QImage& image) { m_preview = image; }
    std::shared_ptr<QXImageProtocol> processedThumbnail() const override { return m_processedThumbnail; }
    void setProcessedThumbnail(const std::shared_ptr<QXImageProtocol>& thumbnail) override;
    std::shared_ptr<QXImageProtocol> quickLookThumbnail() const override { return m_quickLookThumbnail; }
    void setQuickLookThumbnail(const std::shared_ptr<QXImageProtocol>& thumbnail) override { m_quickLookThumbnail = thumbnail; }
    QUrl originalImageURL() override;
    QString originalImagePath() const override { return m_originalImagePath; }
    void setOriginalImagePath(const QString& path);
    QString originalImageName() const override { return m_originalImageName; }
    void setOriginalImageName(const QString& name);
    std::optional<QVariantMap> imageProperties() override;
    QUrl cachedUrlForUrl(const QUrl& url) override;
    QUrl cachedUrlForPath(const QString& path) override;
    QUrl lastSavedFileDirectoryURL();
    void setLastSavedFileDirectoryURL(const QUrl& url);
    // Innermost index first, top-level index last; nothing for a layer not in the tree.
    std::optional<QList<qint64>> indexPathForLayer(const std::shared_ptr<QXIPLayer>& layer) const;

    // ---- package and history (QXDocumentPackage.cpp)
    // The project type for the project extension, else the image type.
    static QString typeForURL(const QUrl& url);
    // A project is read into the document; an image only gives its location (read when loading).
    bool readFromURL(const QUrl& url, const QString& typeName, QXError* error = nullptr) override;
    std::shared_ptr<QXFileWrapper> fileWrapperOfType(const QString& typeName, QXError* error) override;
    std::shared_ptr<QXFileWrapper> fileWrapperOfType(const QString& typeName, bool saveHistory,
        bool removeOriginalCachedTextures, bool removeCachedOrigImage, QXError* error) override;
    std::shared_ptr<QXFileWrapper> fileWrapperOfType(const QString& typeName, bool saveHistory,
        bool removeOriginalCachedTextures, bool removeCachedOrigImage, bool forCopy, QXError* error);
    bool readFromFileWrapper(const QXFileWrapper& wrapper, const QString& typeName, QXError* error) override;
    bool readFromFileWrapper(const QXFileWrapper& wrapper, const QString& typeName,
        const QString& replaceOrigImgResourceHistoryWithImageAtPath, QXError* error) override;
    bool readFromData(const QByteArray& data, const QString& typeName, QXError* error);
    // Writes the package, then zips it when the win-compatible option is on; a failed zip is a
    // failed save (the path then still holds the old package or nothing new).
    bool writeToURL(const QUrl& url, const QString& typeName, QXError* error) override;
    static bool needsMigrationForBundleVersion(const QString& version);
    void migrateToNormalizedTemperatureAndTintDocumentWithBundleVersion(const QString& version);
    virtual QVariantMap additionalProperties() const { return {}; }
    virtual void readAddtionalPropertiesInfo(const QVariantMap&) { }
    static bool isWinCompatibleEnabled();
    std::shared_ptr<QXFileWrapper> documentFileWrapper() const { return m_documentFileWrapper; }
    std::optional<bool> needSaveFullHistory() const override { return m_needSaveFullHistory; }
    void setNeedSaveFullHistory(std::optional<bool> value) override { m_needSaveFullHistory = value; }
    std::optional<bool> deleteOrigResources() const override { return m_deleteOrigResources; }
    void setDeleteOrigResources(std::optional<bool> value) override { m_deleteOrigResources = value; }
    void runBlockWithoutHistoryRegistration(const std::function<void()>& block) override;
    bool hasChanges() override;
    void resetChanges() override;
    bool isDocumentEdited() override;

    // ---- saving, export and print (QXDocumentSaving.cpp)
    bool validateMenuItem(QAction* item) override;
    void saveDocument() override;
    // The same, and `ended` hears whether the document was saved: false when the user turned
    // the notice or the panel down, or the write failed.
    void saveDocument(std::function<void(bool saved)> ended);
    void saveDocumentAs() override;
    void printDocument();
    // The one-time notice before the first save; `answer` gets whether to go on.
    void showAlertBeforeSaving(std::function<void(bool goOn)> answer);
    void applyChangesBeforeAction(quint64 action, qint64 tag);
    void performTransitToHandBeforeAction(quint64 action, qint64 tag);
    DocumentActionStruct documentActionStruct() const { return m_documentActionStruct; }
    // The save panel, prepared with the accessory; window-modal on the document's window.
    void runSavePanel(std::function<void(const QUrl& url)> completion);
    // The save or export panel, the save notice and the print dialog while they are open.
    QFileDialog* savePanel() const { return m_savePanel.data(); }
    QMessageBox* saveNotice() const { return m_saveNotice.data(); }
    QDialog* printDialog() const { return m_printDialog.data(); }
    QXExportDocumentAccessoryController* documentAccessoryController() const { return m_documentAccessoryController.data(); }
    void saveToURL(const QUrl& url, const QString& typeName, SaveCompletion completion) override;
    bool canExportToImage() override;
    void exportToImage() override;
    // Renders a synchronised copy (with a sharpening layer of its own when asked) and writes it
    // in `format` ("jpeg", "png", "tiff"); the document's layers and history stay as they were.
    void exportToURL(const QUrl& url, const QString& format, QXImageColorSpace colorSpace, int depth,
        unsigned sharpenLevel, std::function<void(bool exported)> completion);
    // The same through the export area's writer, with the panel's choice and the source's metadata.
    void exportWithChoice(const QXExportToFileProtocol::Choice& choice, const std::shared_ptr<QXExportToFileProtocol>& road,
        std::function<void(bool exported)> completion);
    void generateImageForExport(std::function<void(QImage)> completion, QSizeF newSize, QXImageColorSpace colorSpace,
        int depth) override;
    void didFinishSaveImage() override { }
    void printDocumentHandler();
    // Lays the export image out on the printer's page and prints it; false with "Print error" when
    // there is no image.
    bool printImageWithPrinter(QPrinter& printer, QXError* error);
    void needShowProcessingProgress();
    void needHideProcessingProgress();
    void setDisplayNameWhenUrlOfContents(const QUrl& url) override;
    void close() override;

    // ---- menus, carried out by the commands object (the commands reach it through
    // QXDocumentCommandsProtocol)
    void rasterizeLayer(const std::shared_ptr<QXIPLayer>& layer) override;
    std::shared_ptr<QXSuperMenu> editMaskMenuForLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 type) override;
    std::shared_ptr<QXSuperMenu> maskMenuForSubbar() override;
    std::shared_ptr<QXSuperMenu> brushMenuForSubbar() override;
    std::shared_ptr<QXSuperMenu> pluginsMenuWithType(qint64 type) override;
    QList<qint64> pluginMenuTags() override;

protected:
    QXDocument();
    virtual void setUp();
    // The application's name in texts.
    static QString applicationName();
    void post(const QString& name, const QVariantMap& userInfo = {});
    // Shows the load-failure alert, then ends as the installed ending says.
    void loadFailedWithMessage(const QString& message, const QString& informativeText);
    // The editing screen's start event, once the picture is in.
    void recordStartEditing();
    void onTransitEndNotification();
    void performDocumentAction(quint64 action, qint64 tag);
    // A transit hold token of this file: "[QXDocument <operation>]:<line>".
    static QString transitToken(const char* operation, int line);

private:
    // Renders a synchronised copy at the size (empty = the image size) and hands it to write.
    void renderAndWriteExport(QSizeF size, QXImageColorSpace colorSpace, int depth, unsigned sharpenLevel,
        std::function<bool(const QImage& image)> write, const QString& path, std::function<void(bool exported)> completion);
    template <typename Result, typename Call> Result forwardCommand(Result none, Call call);
    // The own history, made (without a notification) when missing.
    std::shared_ptr<QXHistoryManagerProtocol> ownHistory();
    void observeOwnHistory();
    void appTransitStart();
    void appTransitPostEscape();
    void appTransitEnd();
    // A project package folder, checked whole before anything of it is taken; `ownHistoryFolder`
    // names the unpacked history of a zipped project, whose files are then moved, not copied.
    bool readPackage(const QXFileWrapper& wrapper, const QString& typeName, const QString& replacement,
        const QString& ownHistoryFolder, QXError* error);
    // The name of the first exposure of a merge that is missing or unfit to be one of the
    // bracket; none for a document that is no merge or whose brackets are fine.
    std::optional<QString> unusableBracket();
    bool readZippedPackage(const QXFileWrapper& wrapper, const QString& typeName, const QString& replacement,
        QXError* error);

    bool m_documentLoaded = false;
    std::shared_ptr<QXAppStateService> m_appState;
    std::optional<QVariantMap> m_imageProperties;
    std::shared_ptr<QXHistoryManagerProtocol> m_historyManager;
    std::shared_ptr<QXHistoryManagerProtocol> m_alternateHistoryManager;
    std::shared_ptr<QXImageProtocol> m_processedThumbnail;
    std::shared_ptr<QXImageProtocol> m_quickLookThumbnail;
    QUrl m_originalImageURL;
    QString m_originalImageName;
    QPointer<QWidget> m_mainViewController;
    std::optional<bool> m_needSaveFullHistory;
    std::optional<bool> m_deleteOrigResources;
    std::shared_ptr<QXUIValidatorProtocol> m_validator;
    std::shared_ptr<QXUIReactionProtocol> m_reaction;
    std::shared_ptr<QXDocumentCommandsProtocol> m_documentCommands;
    std::optional<QUrl> m_lastSavedFileDirectoryURL;
    std::shared_ptr<QXRavxProcessor> m_imageProcessor;
    std::shared_ptr<QXImageProcessorViewModel> m_imageProcessorWrapper;
    std::shared_ptr<QXExportServiceProtocol> m_exportService;
    std::shared_ptr<QXFileWrapper> m_documentFileWrapper;
    QString m_originalImagePath;
    QPointer<QXExportDocumentAccessoryController> m_documentAccessoryController;
    QImage m_preview;
    std::shared_ptr<QXRavxProcessor> m_quickLookThumbnailProcessor;
    DocumentActionStruct m_documentActionStruct;
    QPointer<QFileDialog> m_savePanel;
    QPointer<QMessageBox> m_saveNotice;
    // Who waits for the save under way to end.
    std::function<void(bool saved)> m_saveEnded;
    QPointer<QDialog> m_printDialog;

    // Loading bookkeeping: the overlay is still wanted; the RAW retitle's generation.
    std::shared_ptr<bool> m_progressWanted;
    bool m_loadingProgressShown = false;
    // The location came from a package: the package's cached copy wins over it.
    bool m_originalFromPackage = false;
    QStringList m_mergedBracketPaths;
    std::shared_ptr<QXHDRSettings> m_mergeSettings;
    bool m_loadHoldTaken = false;
    bool m_onboardingPresetApplied = false;
    quint64 m_denoisingGeneration = 0;
    std::vector<QXNotificationObserver> m_transitObservers;
    QXNotificationObserver m_transitStartObserver;
    QXNotificationObserver m_actionTransitObserver;
    std::vector<QXNotificationObserver> m_processorObservers;
    std::vector<QXNotificationObserver> m_historyObservers;
};
