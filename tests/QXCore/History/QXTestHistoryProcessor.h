#pragma once

#include "QXCore/Services/History/QXHistoryManagerDelegate.h"

#include <QVariantMap>

#include <functional>
#include <memory>

class QXHistoryManagerProtocol;

// Stands in for the document's processor: the "document" is a dictionary that is
// saved as a real ".state" property list in the manager's history folder, restored
// from it, and removed with the textures no other state uses.
class QXTestHistoryProcessor : public QXHistoryManagerDelegate,
                               public std::enable_shared_from_this<QXTestHistoryProcessor> {
public:
    // Becomes the manager's delegate (as the processor does when handed a manager).
    void setHistoryManager(QXHistoryManagerProtocol& manager);

    QVariantMap document;
    int saveCount = 0;
    int restoreCount = 0;
    int removeCount = 0;
    bool failSaves = false;
    bool failRestores = false;
    // Called inside a restore, after the document changed (a restore that edits).
    std::function<void()> onRestore;

    void historyManagerSaveStateForHistoryWithUUID(QXHistoryManagerProtocol& manager, const QString& uuid,
        const QXHistoryStateCompletion& completion) override;
    void historyManagerRestoreStateForUUID(QXHistoryManagerProtocol& manager,
        const std::optional<QString>& uuid, const QXHistoryStateCompletion& completion) override;
    void historyManagerRemoveStateForUUID(QXHistoryManagerProtocol& manager, const QString& uuid) override;
    std::optional<QStringList> historyManagerAllTexturesFromStateUUID(
        QXHistoryManagerProtocol& manager, const QString& uuid) override;

private:
    QXHistoryManagerProtocol* m_manager = nullptr;
};
