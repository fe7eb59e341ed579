#pragma once

#include "Platform/QXError.h"
#include "QXCore/Services/History/QXHistoryStep.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QXHistoryManagerDelegate;

// Posted with the manager as sender, on the calling (main) thread, without user info.
inline const QString kQXHistoryManagerRegisterNewStateNotification
    = QStringLiteral("QXHistoryManagerRegisterNewStateNotification");
inline const QString kQXHistoryCurrentLevelDidChangeNotification
    = QStringLiteral("QXHistoryCurrentLevelDidChangeNotification");
inline const QString kQXHistoryLastSavedLevelDidChangeNotification
    = QStringLiteral("QXHistoryLastSavedLevelDidChangeNotification");

// The action name of the step that holds the live state of the top level once the
// history leaves it; it is never shown.
inline const QString kQXHistoryForceSaveActionName = QStringLiteral("--FORCE SAVE--");

// The step name that joins a history opened into a document behind the document's own.
inline const QString kQXHistorySyncedActionName = QStringLiteral("Synced");

// The history dictionary a project package carries (a property list, so a file format).
inline const QString kQXHistoryDictsKey = QStringLiteral("historyDicts");
inline const QString kQXHistoryCachedTexturesDictKey = QStringLiteral("cachedTexturesDict");
inline const QString kQXHistoryCachedTexturesBookmarksDictKey = QStringLiteral("cachedTexturesBookmarksDict");
inline const QString kQXHistoryStatesDictKey = QStringLiteral("statesDict");
inline const QString kQXHistoryResourcesDictKey = QStringLiteral("resourcesDict");
inline const QString kQXHistoryCurrentLevelKey = QStringLiteral("currentLevelOfHistory");

// "No level to apply" and "no limit".
inline constexpr quint64 kQXHistoryUnsetLevel = quint64(std::numeric_limits<qint64>::max());

// The undo history of a document, or of a tool mode with a history of its own. Every
// edit registers a step, holding the state from before the change, and only then
// changes the document. With n steps, level L (0..n) is the document after L actions;
// step i holds the state of level i and is named after action i + 1. Main thread only.
class QXHistoryManagerProtocol {
public:
    virtual ~QXHistoryManagerProtocol() = default;

    // Registration. Within one pass of the event loop (and never while a drag or menu
    // is tracking) only the first registration records a step; later ones with the
    // same name only refresh its additional info. "--FORCE SAVE--" is always recorded.
    virtual void registerHistoryWithActionName(
        const QString& actionName, const std::optional<QString>& additionalInfo, bool needProgress)
        = 0;
    void registerHistoryWithActionName(
        const QString& actionName, const std::optional<QString>& additionalInfo)
    {
        registerHistoryWithActionName(actionName, additionalInfo, showProgressByDefault());
    }
    void registerHistoryWithActionName(const QString& actionName)
    {
        registerHistoryWithActionName(actionName, std::nullopt, showProgressByDefault());
    }
    void registerHistoryWithActionNameNeedProgress(const QString& actionName, bool needProgress)
    {
        registerHistoryWithActionName(actionName, std::nullopt, needProgress);
    }
    // YES adds one to a nesting counter, NO takes one away; calls come in pairs.
    virtual bool disableHistoryRegistration() const = 0;
    virtual void setDisableHistoryRegistration(bool disable) = 0;
    virtual bool applyingHistoryLevel() const = 0;
    virtual void saveCurrentSatateIfNeaded() = 0;
    virtual void resaveCurrentState() = 0;
    virtual void removeRedoSteps() = 0;
    virtual void removeLastStatesWithSameLogic() = 0;

    // Levels and navigation.
    virtual quint64 currentLevelOfHistory() const = 0;
    virtual void setCurrentLevelOfHistory(quint64 level) = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual quint64 levelsOfHistory() const = 0;
    virtual bool isHistoryClear() const = 0;
    virtual quint64 lastSavedLevel() const = 0;
    virtual void setLastSavedLevel(quint64 level) = 0;
    virtual quint64 maxLevelsOfHistory() const = 0;
    virtual void setMaxLevelsOfHistory(quint64 count) = 0;
    virtual QList<QXHistoryStep> historyDictsArray() const = 0;
    virtual void applyHistoryWithNewHistoryDictsArray(const QList<QXHistoryStep>& steps) = 0;
    virtual bool edited() const = 0;

    // Names: stored in English, localised when shown.
    virtual std::optional<QString> actionNameOfLevel(quint64 level) const = 0;
    virtual std::optional<QString> unlocalizedActionNameOfLevel(quint64 level) const = 0;
    virtual std::optional<QString> additionalInfoOfLevel(quint64 level) const = 0;
    virtual std::optional<QString> undoActionName() const = 0;
    virtual std::optional<QString> redoActionName() const = 0;
    virtual QString firstHistoryStepName() const = 0;
    virtual void setFirstHistoryStepName(const QString& name) = 0;

    // Temporary mode: steps recorded on trial are later kept or taken back together.
    virtual void startTemporaryHistoryMode() = 0;
    virtual void applyTemporaryHistory() = 0;
    virtual void applyTemporaryAndRemoveSameLogicSteps(bool removeSameLogicSteps) = 0;
    virtual void cancelTemporaryHistory() = 0;
    virtual bool temporaryHistoryMode() const = 0;
    virtual void setTemporaryHistoryMode(bool mode) = 0;

    // Configuration and identity.
    virtual std::shared_ptr<QXHistoryManagerDelegate> delegate() const = 0;
    virtual void setDelegate(const std::weak_ptr<QXHistoryManagerDelegate>& delegate) = 0;
    virtual bool showProgressByDefault() const = 0;
    virtual void setShowProgressByDefault(bool show) = 0;
    virtual bool userInteractionsEnabled() const = 0;
    virtual void setUserInteractionsEnabled(bool enabled) = 0;
    virtual QString identificator() const = 0;
    virtual quint64 levelOfHistoryNeededToApply() const = 0;
    virtual void setLevelOfHistoryNeededToApply(quint64 level) = 0;

    // Storage, texture cache and size.
    virtual void clearHistory() = 0;
    virtual QString historyPath() const = 0;
    virtual QString resourcesPath() const = 0;
    virtual QString oneStepHistoryPath() const = 0;
    virtual void makeOneStepHistoryFolderIfNeaded() = 0;
    virtual std::optional<QString> cachedInitialTexturePath() const = 0;
    virtual std::optional<QString> cachedPathForTextureWithPath(const QString& sourcePath) = 0;
    // For a file the user chose: copies it into the cache when it has no copy yet.
    virtual std::optional<QString> updateCacheTextureWithPath(const QString& sourcePath) = 0;
    // For a file written for the history alone, which its maker removes afterwards: the same,
    // but the file is moved into the cache where the file system allows (copied elsewhere).
    virtual std::optional<QString> takeTextureFileIntoCache(const QString& sourcePath) = 0;
    // The same for a file not made yet: `write` makes it in the cache (writeResourceFile), under
    // the name of `sourcePath`, which need never exist.
    using QXResourceWrite = std::function<bool(const QString& path)>;
    virtual std::optional<QString> takeTextureFileIntoCache(const QString& sourcePath, QXResourceWrite write) = 0;
    // A resource file made off the main thread: `write` makes "<resources>/<name>" at the path
    // it is given and answers whether the file is whole. With background writes on it runs on
    // the history's writer thread (it must not touch the history), else inside the call. Every
    // use of the files waits for the writes on their way: a change of level, the package's
    // dictionary, the size, the one-step folder, a cache look-up or removal of the file, the
    // history's end. False: not a plain file name, or a write inside the call that failed (a
    // failed background write is logged, and its file stays missing).
    virtual bool writeResourceFile(const QString& name, QXResourceWrite write) = 0;
    // Blocks until every resource write on its way has ended.
    virtual void finishResourceWrites() = 0;
    virtual void saveBookmarkForPath(const QString& sourcePath) = 0;
    virtual void deleteTextureWithName(const QString& fileName) = 0;
    virtual QStringList subtractedUUIDs(const QString& uuid) const = 0;

    // The state files of the steps, written and read through the history so that a drag
    // writes none: while deferral is on (a drag is tracked, or a control's burst of
    // continuous changes is open) states are kept in memory and reads answer them; the
    // last end writes them. A failed deferred write is logged and the state stays in memory,
    // readable, to be written at the next end. Begin and end come in pairs.
    virtual bool writeStateWithUUID(const QString& uuid, const QVariantMap& state, QXError* error) = 0;
    virtual std::optional<QVariantMap> stateWithUUID(const QString& uuid, QXError* error) const = 0;
    virtual void beginDeferringStateWrites() = 0;
    virtual void endDeferringStateWrites() = 0;
    // Bytes of the history (all steps, or the current one alone), with or without the
    // cached copies of source files. Answered inside the call while the history is
    // unchanged, otherwise measured off the main thread and answered on it.
    using QXHistorySizeCompletion = std::function<void(qint64 bytes)>;
    virtual void historySizeInBytesAllSteps(
        bool allSteps, bool withOriginalResources, const QXHistorySizeCompletion& completion)
        = 0;
    void historySizeInBytesAllSteps(bool allSteps, const QXHistorySizeCompletion& completion)
    {
        historySizeInBytesAllSteps(allSteps, true, completion);
    }

    // Exchange with project packages. The dictionary holds every step (full form) or
    // only the current one, the texture-cache maps, and with resources data the state
    // files and resources inline.
    virtual QVariantMap historyDictWithResourcesData(bool resourcesData, bool fullHistory) = 0;
    QVariantMap historyDictWithResourcesData(bool resourcesData)
    {
        return historyDictWithResourcesData(resourcesData, true);
    }
    // Replaces this history by the dictionary's; its level then waits for restoreHistory()
    // (run at once with `restore`).
    virtual void applyHistoryDict(const QVariantMap& dictionary, bool restore) = 0;
    // Appends the dictionary's history behind a "Synced" step; restoreHistory() then
    // moves to the appended history's current level.
    virtual void addHistoryStepsFromInfoDict(const QVariantMap& dictionary) = 0;
    // Moves to the level waiting to be applied, if any; that level becomes the saved one.
    virtual void restoreHistory() = 0;
    // Keeps the live state and makes the current level the one a later restoreHistory()
    // returns to.
    virtual void unload() = 0;
    // Adds the slider positions of white balance, measured against each image's as-shot
    // values, to every state file that lacks them.
    virtual void migrateToNormalizedTemperatureAndTint() = 0;
};
