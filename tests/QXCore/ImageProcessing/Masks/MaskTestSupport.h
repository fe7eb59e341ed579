#pragma once

#include "Platform/QXOperationQueue.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "QXCore/Services/History/QXHistoryManagerDelegate.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace masktest {

// Stands in for the document's processor as the history delegate: capturing a state saves
// the mask's raster, as the layer state does.
class SavingDelegate : public QXHistoryManagerDelegate {
public:
    std::weak_ptr<QXLayerMask> mask;
    void historyManagerSaveStateForHistoryWithUUID(
        QXHistoryManagerProtocol&, const QString& uuid, const QXHistoryStateCompletion& completion) override;
    void historyManagerRestoreStateForUUID(QXHistoryManagerProtocol&, const std::optional<QString>&,
        const QXHistoryStateCompletion& completion) override;
    void historyManagerRemoveStateForUUID(QXHistoryManagerProtocol&, const QString&) override { }
};

// A layer as the mask sees it: an adjustment layer over a synthetic picture in a real engine
// processor, a serial processing queue and a real history with its resources folder.
class TestMaskParent : public QXLayerMaskParent {
public:
    explicit TestMaskParent(
        ravx::_Size<int> canvas = { 64, 48 }, bool withQueue = true, bool withHistory = true);
    ~TestMaskParent() override;

    QXOperationQueue* parentProcessingQueue() const override { return queue.get(); }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override { return history; }
    QString name() const override { return QStringLiteral("Layer"); }
    std::shared_ptr<ravx::BaseLayer> cppLayer() const override { return layer; }
    std::shared_ptr<ravx::ImageProcessor> processor() const override { return engine; }
    ravx::_Size<int> canvasSize() const override { return canvas; }
    const void* notificationSender() const override { return this; }
    std::optional<QString> fullName() const override { return name(); }
    void childWillChangeState(const void*, const QVariantMap& info) override { willChanges.push_back(info); }
    void childDidChangeState(const void*, const QVariantMap& info) override { didChanges.push_back(info); }
    void childInvalidated(const void*) override { }

    // Waits for the queued engine work and lets the main thread take the answers.
    void settle();
    // Lets the event loop turn so the history records the next registration.
    void nextPass();
    QStringList stepNames() const;
    // A copy of the engine mask (null without one), taken on the queue.
    std::shared_ptr<ravx::MaskImage> engineMask();
    // Gives the engine layer a mask of the canvas filled with `value`.
    void createEngineMask(float value);

    ravx::_Size<int> canvas;
    std::unique_ptr<QXOperationQueue> queue;
    std::shared_ptr<QXHistoryManager> history;
    std::shared_ptr<SavingDelegate> delegate = std::make_shared<SavingDelegate>();
    std::shared_ptr<ravx::ImageProcessor> engine;
    std::shared_ptr<ravx::BaseLayer> layer;
    std::shared_ptr<QXLayerMask> mask;
    std::vector<QVariantMap> willChanges, didChanges;
};

// A parent with its mask made (the delegate saves that mask's raster).
std::shared_ptr<TestMaskParent> makeParent(
    ravx::_Size<int> canvas = { 64, 48 }, bool withQueue = true, bool withHistory = true);

// The "ID" of every log entry.
QStringList ids(const QVariantList& log);

} // namespace masktest
