#pragma once

#include "QXCore/Services/History/QXAsShotWhiteBalanceCache.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QMap>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>

// The undo history of one document (or one tool mode), with its folder on disk:
// "<application container>/History/<identificator>" holds the state files and "resources", the
// copies of every file the states use. Main thread only, except the file walk of a
// size measurement.
class QXHistoryManager : public QXHistoryManagerProtocol {
public:
    static inline const QString kHistoryFolderName = QStringLiteral("History");
    static inline const QString kResourcesFolderName = QStringLiteral("resources");
    static inline const QString kOneStepFolderFormat = QStringLiteral("%1_one_step");
    static inline const QString kDefaultFirstHistoryStepName = QStringLiteral("Original");

    QXHistoryManager();
    // Deletes its own history folder.
    ~QXHistoryManager() override;
    QXHistoryManager(const QXHistoryManager&) = delete;
    QXHistoryManager& operator=(const QXHistoryManager&) = delete;

    // Deletes "<container>/History" with every history in it (at start, when no other
    // instance runs).
    static void clearAllHistory();

    using QXHistoryManagerProtocol::historySizeInBytesAllSteps;
    using QXHistoryManagerProtocol::registerHistoryWithActionName;

    void registerHistoryWithActionName(
        const QString& actionName, const std::optional<QString>& additionalInfo, bool needProgress) override;
    bool disableHistoryRegistration() const override { return m_disableHistoryRegistrationLevel > 0; }
    void setDisableHistoryRegistration(bool disable) override;
    bool applyingHistoryLevel() const override { return m_applyingHistoryLevel; }
    void saveCurrentSatateIfNeaded() override;
    void resaveCurrentState() override;
    void removeRedoSteps() override;
    void removeLastStatesWithSameLogic() override;

    quint64 currentLevelOfHistory() const override { return m_currentLevelOfHistory; }
    void setCurrentLevelOfHistory(quint64 level) override;
    void undo() override;
    void redo() override;
    bool canUndo() const override;
    bool canRedo() const override;
    quint64 levelsOfHistory() const override;
    bool isHistoryClear() const override { return m_historyDicts.isEmpty(); }
    quint64 lastSavedLevel() const override { return m_lastSavedLevel; }
    void setLastSavedLevel(quint64 level) override;
    quint64 maxLevelsOfHistory() const override { return m_maxLevelsOfHistory; }
    void setMaxLevelsOfHistory(quint64 count) override { m_maxLevelsOfHistory = count; }
    QList<QXHistoryStep> historyDictsArray() const override { return m_historyDicts; }
    void applyHistoryWithNewHistoryDictsArray(const QList<QXHistoryStep>& steps) override;
    bool edited() const override;

    std::optional<QString> actionNameOfLevel(quint64 level) const override;
    std::optional<QString> unlocalizedActionNameOfLevel(quint64 level) const override;
    std::optional<QString> additionalInfoOfLevel(quint64 level) const override;
    std::optional<QString> undoActionName() const override;
    std::optional<QString> redoActionName() const override;
    QString firstHistoryStepName() const override { return m_firstHistoryStepName; }
    void setFirstHistoryStepName(const QString& name) override { m_firstHistoryStepName = name; }

    // The steps of localising a stored name; each answers the string, changed or not.
    static QString localizeString(const QString& string, const QString& delimiter);
    static QString localizeSubstring(const QString& format, const QString& string);
    static QString localizeTwoPartFormat(const QString& format, const QString& string);

    void startTemporaryHistoryMode() override;
    void applyTemporaryHistory() override;
    void applyTemporaryAndRemoveSameLogicSteps(bool removeSameLogicSteps) override;
    void cancelTemporaryHistory() override;
    bool temporaryHistoryMode() const override { return m_temporaryHistoryMode; }
    void setTemporaryHistoryMode(bool mode) override { m_temporaryHistoryMode = mode; }

    std::shared_ptr<QXHistoryManagerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<QXHistoryManagerDelegate>& delegate) override
    {
        m_delegate = delegate;
    }
    bool showProgressByDefault() const override { return m_showProgressByDefault; }
    void setShowProgressByDefault(bool show) override { m_showProgressByDefault = show; }
    bool userInteractionsEnabled() const override { return m_userInteractionsEnabled; }
    void setUserInteractionsEnabled(bool enabled) override { m_userInteractionsEnabled = enabled; }
    QString identificator() const override;
    quint64 levelOfHistoryNeededToApply() const override { return m_levelOfHistoryNeededToApply; }
    void setLevelOfHistoryNeededToApply(quint64 level) override { m_levelOfHistoryNeededToApply = level; }

    void clearHistory() override;
    QString historyPath() const override;
    QString resourcesPath() const override;
    QString oneStepHistoryPath() const override;
    void makeOneStepHistoryFolderIfNeaded() override;
    std::optional<QString> cachedInitialTexturePath() const override;
    std::optional<QString> cachedPathForTextureWithPath(const QString& sourcePath) override;
    std::optional<QString> updateCacheTextureWithPath(const QString& sourcePath) override;
    std::optional<QString> takeTextureFileIntoCache(const QString& sourcePath) override;
    std::optional<QString> takeTextureFileIntoCache(const QString& sourcePath, QXResourceWrite write) override;
    bool writeResourceFile(const QString& name, QXResourceWrite write) override;
    void finishResourceWrites() override;
    // Off by default: every resource write is made inside the call.
    void setWritesResourcesInBackground(bool background) { m_writesResourcesInBackground = background; }
    void saveBookmarkForPath(const QString& sourcePath) override;
    void deleteTextureWithName(const QString& fileName) override;
    QStringList subtractedUUIDs(const QString& uuid) const override;
    bool writeStateWithUUID(const QString& uuid, const QVariantMap& state, QXError* error) override;
    std::optional<QVariantMap> stateWithUUID(const QString& uuid, QXError* error) const override;
    void beginDeferringStateWrites() override { ++m_stateWriteDeferrals; }
    void endDeferringStateWrites() override;
    // Runs a state file's write off the main thread (false: it could not be queued, and the
    // write happens in the call as without a runner). With a runner a state is readable from
    // memory at once and its file follows; a write that fails takes its step away again, on
    // the main thread. None: every write is made inside the call.
    using QXStateWriteRunner = std::function<bool(std::function<void()> work)>;
    void setStateWriteRunner(QXStateWriteRunner runner) { m_stateWriteRunner = std::move(runner); }
    void historySizeInBytesAllSteps(
        bool allSteps, bool withOriginalResources, const QXHistorySizeCompletion& completion) override;

    using QXHistoryManagerProtocol::historyDictWithResourcesData;
    QVariantMap historyDictWithResourcesData(bool resourcesData, bool fullHistory) override;
    void applyHistoryDict(const QVariantMap& dictionary, bool restore) override;
    // A new manager that has taken the dictionary back, its level waiting.
    static std::unique_ptr<QXHistoryManager> initHistoryInfoDict(const QVariantMap& dictionary);
    void addHistoryStepsFromInfoDict(const QVariantMap& dictionary) override;
    void restoreHistory() override;
    void unload() override;
    // Copies a package's history folder (its "<UUID>.state" files and "resources/") into
    // this history after applyHistoryDict() or addHistoryStepsFromInfoDict() took the
    // package's dictionary: state files go under the UUIDs their steps were given here,
    // only plain regular files are taken, and nothing of this history is overwritten.
    // Answers the number of files that could not be taken. With `moveFiles` (a folder of ours,
    // such as an unpacked zip) resources are moved in rather than copied.
    int addHistoryFilesFromFolder(const QString& packageHistoryFolder, bool moveFiles = false);

    void migrateToNormalizedTemperatureAndTint() override;
    void migrateToNormalizedTemperatureAndTint(QXAsShotWhiteBalanceCache& textureTemperatureTintDicts);
    QVariantMap addNormalizedValuesToLayerState(
        const QVariantMap& layerState, QXAsShotWhiteBalanceCache& textureTemperatureTintDicts);
    // Parameter identifiers and record keys of white balance inside a layer state.
    static inline const QString kTemperatureParameterIdentifier = QStringLiteral("Temperature");
    static inline const QString kTintParameterIdentifier = QStringLiteral("Tint");
    static inline const QString kParameterValueKey = QStringLiteral("Value");
    static inline const QString kParameterNormalizedValueKey = QStringLiteral("NormalizedValue");
    // The ranges the slider positions are measured in.
    static constexpr double kMinTemperature = 2000;
    static constexpr double kMaxTemperature = 25000;
    static constexpr double kMinTint = -100;
    static constexpr double kMaxTint = 100;
    // A layer state and all its sublayer states migrated against the image at `texturePath`;
    // "SubLayersStates" and "EffectsArray" are always present in the answer.
    static QVariantMap addNormalizedValuesToLayerState(const QVariantMap& layerState,
        const QString& texturePath, QXAsShotWhiteBalanceCache& textureTemperatureTintDicts);
    static QVariantList addNormalizedValuesToEffects(const QVariantList& effects, const QString& texturePath,
        QXAsShotWhiteBalanceCache& textureTemperatureTintDicts);
    // Sets "NormalizedValue" of each record that exists and lacks it.
    static void addNormalizedTemperature(std::optional<double> temperature, std::optional<double> tint,
        std::optional<QVariantMap>& temperatureDictionary, std::optional<QVariantMap>& tintDictionary);

    // The texture cache: source path -> bare file name of its copy in "resources", and
    // source path -> the path to reach the source again (the plain path: there are no
    // security-scoped bookmarks here). Both travel with the history dictionary.
    QVariantMap cachedTexturesDict() const;
    QVariantMap cachedTexturesAccessoryBookmarks() const;
    // Adds entries that came from a project package. Only bare file names are taken;
    // a copy of such an entry that has gone is never made again from the source path,
    // so a package cannot make the history read files outside its own resources. Files
    // the user chooses again go through updateCacheTextureWithPath().
    void addCachedTexturesFromPackage(const QVariantMap& cachedTextures);

private:
    void updateLastStepNameTo(const QString& actionName);
    // Old UUID -> UUID here of the states a dictionary brings; fresh ones where the old
    // one is already taken in this history.
    void mapIncomingUUIDs(const QList<QXHistoryStep>& steps, const QVariantMap& states, bool avoidOwn);
    void writeIncomingStatesAndResources(const QVariantMap& dictionary);
    bool writeIncomingResource(const QString& name, const QByteArray& bytes);
    // The same for a resource file on disk, moved in (or copied block by block across file
    // systems), never read into memory whole.
    bool takeIncomingResourceFile(const QString& name, const QString& path);
    void takeCachedTexturesFromPackage(const QVariantMap& dictionary);
    qint64 stepCount() const { return m_historyDicts.size(); }
    // The current level as an index, never past the end (the level is unset while a
    // loaded history waits for its level).
    qint64 currentIndex() const;
    bool lastStepIsForceSave() const;
    void insertRegisteredStep(QXHistoryStep step, const QString& actionName);
    // Registration opens again on the loop's next pass (one level of the disabling counter).
    void scheduleFinishRegisterHistory(const QString& actionName);
    void finishRegisterHistoryWithActionName(const QString& actionName);
    void removeStateWithDictionary(const QXHistoryStep& step);
    bool canRemoveTemporarySavedDictState(const QXHistoryStep& step) const;
    bool isStateUsedByAnotherStep(const QXHistoryStep& step) const;
    bool isStateUsed(const QString& uuid) const;
    void post(const QString& name);
    // Writes the states a deferral kept, now; false when one could not be written (it is
    // logged and kept for the next try).
    bool writeDeferredStates();
    // On the main thread once a runner's write of `uuid` ended.
    void backgroundWriteDidEnd(const QString& uuid, quint64 ticket, bool written, const QString& why);
    // Takes the top step of `uuid` away after its state could not be stored; false when
    // it is not the top step.
    bool dropUnsavedStep(const QString& uuid);
    void dropCachedHistorySizes();
    void resetOneStepHistoryFolder();
    QString historyRootPath() const;
    QString historyFolderPath() const; // not created
    std::optional<QString> cachedCopyPath(const QString& fileName) const;
    std::optional<QString> cacheTexture(const QString& sourcePath, bool move);
    // Blocks until the write of `fileName`, if one is on its way, has ended.
    void finishResourceWrite(const QString& fileName) const;

    QList<QXHistoryStep> m_historyDicts;
    quint64 m_currentLevelOfHistory = 0;
    // Set while a new step list waits for its caller to choose a level: the next
    // setCurrentLevelOfHistory never returns early, yet the level stays a real one.
    bool m_levelAwaitsCaller = false;
    quint64 m_lastSavedLevel = 0;
    quint64 m_levelOfHistoryNeededToApply = kQXHistoryUnsetLevel;
    quint64 m_maxLevelsOfHistory = kQXHistoryUnsetLevel;
    QString m_firstHistoryStepName = kDefaultFirstHistoryStepName;
    qint64 m_disableHistoryRegistrationLevel = 0;
    bool m_applyingHistoryLevel = false;
    bool m_temporaryHistoryMode = false;
    quint64 m_temporaryHistoryLevel = 0;
    std::optional<QList<QXHistoryStep>> m_savedDictsForTemporaryHistoryMode;
    bool m_showProgressByDefault = false;
    bool m_userInteractionsEnabled = true;
    bool m_edited = false;
    std::weak_ptr<QXHistoryManagerDelegate> m_delegate;
    mutable QString m_identificator;

    QMap<QString, QString> m_cachedTexturesDict;
    QMap<QString, QString> m_cachedTexturesAccessoryBookmarks;
    QSet<QString> m_packageTextureSources; // entries never copied again from outside
    QMap<QString, QString> m_incomingUUIDs; // of the last dictionary taken
    std::optional<QMap<QString, qint64>> m_cashedHistorySizes;
    quint64 m_historyGeneration = 0; // bumped by every change a cached size depends on
    int m_pendingOneStepMeasurements = 0;
    int m_stateWriteDeferrals = 0;
    QMap<QString, QVariantMap> m_deferredStates; // by UUID
    // States whose file a runner is writing, readable meanwhile; a ticket tells a later write
    // of the same UUID from an earlier one, `flushed` that a flush wrote it in the meantime.
    struct BackgroundState {
        QVariantMap state;
        quint64 ticket = 0;
        bool flushed = false;
    };
    QXStateWriteRunner m_stateWriteRunner;
    QMap<QString, BackgroundState> m_backgroundStates; // by UUID
    quint64 m_backgroundWriteTicket = 0;
    // Resource files on their way, by file name; an entry goes once its write is waited for.
    struct ResourceWrite {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool written = false;
        void finish(bool whole);
        bool wait(); // whether the file was written whole
    };
    bool m_writesResourcesInBackground = false;
    mutable QMap<QString, std::shared_ptr<ResourceWrite>> m_resourceWrites;

    // Lets deferred calls find out that the manager has gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
