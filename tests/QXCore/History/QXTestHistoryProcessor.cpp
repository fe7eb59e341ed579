/*
 * Keeps a dictionary as the document and saves, restores and removes its states for one history
 * manager. A state travels from the document to a file named by its uuid and back, and the
 * completion receives the state, or nullopt on failure. Saves, restores and removals asked for by
 * another manager are refused.
 */
#include "QXTestHistoryProcessor.h"

#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"
#include "QXCore/Services/History/QXHistoryStateFile.h"

void QXTestHistoryProcessor::setHistoryManager(QXHistoryManagerProtocol& manager)
{
    m_manager = &manager;
    manager.setDelegate(weak_from_this());
}

void QXTestHistoryProcessor::historyManagerSaveStateForHistoryWithUUID(
    QXHistoryManagerProtocol& manager, const QString& uuid, const QXHistoryStateCompletion& completion)
{
    // Failed and refused requests count too, as they do for restoreCount; removeCount leaves
    // refused ones out.
    ++saveCount;
    const bool saved = &manager == m_manager && !failSaves
        && QXHistoryStateFile::write(manager.historyPath(), uuid, document);
    if (!completion)
        return;
    if (!saved) {
        completion(std::nullopt);
        return;
    }
    // The hash goes to the completion but not into the file. It depends on "Value" alone, so
    // documents with equal values have equal hashes.
    QVariantMap state = document;
    state.insert(
        kQXHistoryStateHashKey, QString::number(qHash(document.value(QStringLiteral("Value")).toInt())));
    completion(state);
}

void QXTestHistoryProcessor::historyManagerRestoreStateForUUID(QXHistoryManagerProtocol& manager,
    const std::optional<QString>& uuid, const QXHistoryStateCompletion& completion)
{
    ++restoreCount;
    std::optional<QVariantMap> state;
    if (&manager == m_manager && !failRestores && uuid)
        state = QXHistoryStateFile::read(manager.historyPath(), *uuid);
    // An unreadable state leaves the document alone.
    if (state) {
        document = *state;
        // Runs before the completion, so an edit made here happens while the caller still waits
        // for the restore's outcome.
        if (onRestore)
            onRestore();
    }
    if (completion)
        completion(state);
}

void QXTestHistoryProcessor::historyManagerRemoveStateForUUID(
    QXHistoryManagerProtocol& manager, const QString& uuid)
{
    if (&manager != m_manager)
        return;
    ++removeCount;
    QXClearHistoryHelper::removeStateWithUUID(uuid, manager, *this);
}

std::optional<QStringList> QXTestHistoryProcessor::historyManagerAllTexturesFromStateUUID(
    QXHistoryManagerProtocol& manager, const QString& uuid)
{
    return QXClearHistoryHelper::allTexturesFromStateUUID(uuid, manager.historyPath(), &manager);
}
