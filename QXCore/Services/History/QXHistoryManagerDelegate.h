#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QXHistoryManagerProtocol;

// Posted by the delegate (the document's processor) around a restore, with the
// processor as sender; the second carries the restored state under kQXHistoryStateKey.
inline const QString kQXHistoryStateWillRestoreNotification
    = QStringLiteral("QXHistoryStateWillRestoreNotification");
inline const QString kQXHistoryStateDidRestoreNotification
    = QStringLiteral("QXHistoryStateDidRestoreNotification");
inline const QString kQXHistoryStateKey = QStringLiteral("kQXHistoryStateKey");

// Entries of a saved state that the history keeps on the step.
inline const QString kQXHistoryStateCropDescriptionKey = QStringLiteral("CropDescription");
inline const QString kQXHistoryStateHashKey = QStringLiteral("Hash");

// What a history manager needs of the object that owns the document's state: it
// saves, restores and removes the states behind the steps. The manager knows nothing
// of what a state holds. Every call is made on the main thread, and save and restore
// call their completion exactly once before they return.
class QXHistoryManagerDelegate {
public:
    // The saved or restored state dictionary; none means failure.
    using QXHistoryStateCompletion = std::function<void(const std::optional<QVariantMap>&)>;

    virtual ~QXHistoryManagerDelegate() = default;

    // Writes the live state to the state file of `uuid` (see QXHistoryStateFile) before
    // returning. The completion, when given, gets the saved dictionary, whose
    // "CropDescription" and "Hash" entries the step keeps, or none when the write failed.
    // Only the delegate's own manager gets a state; any other gets none.
    virtual void historyManagerSaveStateForHistoryWithUUID(
        QXHistoryManagerProtocol& manager, const QString& uuid, const QXHistoryStateCompletion& completion)
        = 0;

    // Puts the document into the state saved under `uuid` (none: there is no stored
    // state) and answers that state. A state that cannot be read is a failure: answer
    // none and leave the document exactly as it is, so the history keeps its level.
    virtual void historyManagerRestoreStateForUUID(QXHistoryManagerProtocol& manager,
        const std::optional<QString>& uuid, const QXHistoryStateCompletion& completion)
        = 0;

    // Deletes the state file of `uuid` and the cached textures only that state uses
    // (QXClearHistoryHelper::removeStateWithUUID does both).
    virtual void historyManagerRemoveStateForUUID(QXHistoryManagerProtocol& manager, const QString& uuid) = 0;

    // The bare file names, inside the history's resources folder, of every file the
    // state references. None means the delegate does not answer this question, and the
    // one-step folder then carries the state file alone.
    virtual std::optional<QStringList> historyManagerAllTexturesFromStateUUID(
        QXHistoryManagerProtocol& manager, const QString& uuid)
    {
        return std::nullopt;
    }
};
