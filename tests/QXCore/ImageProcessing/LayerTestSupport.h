#pragma once

#include "Frameworks/QXServices/QXBundle.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXOperationQueue.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXRavxLayersValidation.h"
#include "QXCore/ImageProcessing/QXParentProtocol.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManager.h"
#include "TestSupport.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace layertest {

// The application's resources of the source tree (blend modes, limits, catalogue).
inline void useSourceResources()
{
    QXBundle::appBundle().setResourcePath(testsupport::sourceDir() + QStringLiteral("/Resources"));
}

// A history that records what it is asked to register, one entry per call: "name|info".
class RecordingHistory : public QXHistoryManager {
public:
    using QXHistoryManager::registerHistoryWithActionName;
    void registerHistoryWithActionName(const QString& actionName, const std::optional<QString>& additionalInfo,
                                       bool) override
    {
        if (onRegister)
            onRegister(actionName);
        steps << (additionalInfo ? actionName + QLatin1Char('|') + *additionalInfo : actionName);
    }
    QStringList steps;
    // Sees the model as the step would save it.
    std::function<void(const QString&)> onRegister;
};

// A processor's place in the tree: the parent of top-level layers, with a processing queue,
// an engine processor and a history. Like the processor it rebuilds the engine list when
// filters are added or removed (moves are left to the layers).
class TestParent : public QXParentProtocol, public std::enable_shared_from_this<TestParent> {
public:
    TestParent()
        : queue(QXOperationQueue::queueName(QStringLiteral("layer-test")))
        , engine(std::make_shared<ravx::ImageProcessor>())
        , history(std::make_shared<RecordingHistory>())
    {
    }

    void childWillChangeState(const void* child, const QVariantMap& info) override { willInfos.append({ child, info }); }
    void childDidChangeState(const void* child, const QVariantMap& info) override
    {
        didInfos.append({ child, info });
        if (info.value(kQXChangeTypeStateInfoKey).toString() == kQXLayerDidChangeSublayersNotification)
            validate();
    }
    QXOperationQueue* parentProcessingQueue() const override { return withQueue ? &queue : nullptr; }
    std::shared_ptr<QXHistoryManagerProtocol> historyManager() const override { return history; }
    std::optional<QString> fullName() const override { return std::nullopt; }
    void childInvalidated(const void* child) override { invalidated.append(child); }

    // Adds a top-level layer as the processor does: parent, engine processor, engine list.
    void addTopLayer(const std::shared_ptr<QXIPLayer>& layer)
    {
        layer->setParent(shared_from_this());
        layer->setProcessor(engine);
        layers.append(layer);
        validate();
    }
    void validate()
    {
        const auto expected = QXRavxLayersValidation::expectedEngineLayers(nullptr, layers);
        queue.addOperation([engine = engine, expected] { QXRavxLayersValidation::repair(*engine, expected); });
    }
    // The engine list once the queue has drained.
    std::vector<std::shared_ptr<ravx::BaseLayer>> engineLayers()
    {
        std::vector<std::shared_ptr<ravx::BaseLayer>> list;
        queue.addOperationAndWait([&] { list = engine->layers(); });
        return list;
    }
    std::vector<unsigned long> engineLevels()
    {
        std::vector<unsigned long> levels;
        queue.addOperationAndWait([&] {
            for (const auto& layer : engine->layers())
                levels.push_back(layer->level());
        });
        return levels;
    }
    // The model's pre-order list as engine layers.
    std::vector<std::shared_ptr<ravx::BaseLayer>> modelLayers() const
    {
        return QXRavxLayersValidation::expectedEngineLayers(nullptr, layers);
    }

    mutable QXOperationQueue queue;
    bool withQueue = true;
    std::shared_ptr<ravx::ImageProcessor> engine;
    std::shared_ptr<RecordingHistory> history;
    QList<std::shared_ptr<QXIPLayer>> layers;
    QList<std::pair<const void*, QVariantMap>> didInfos, willInfos;
    QList<const void*> invalidated;
};

// Records the notifications of the given names, in order ("name" entries with sender and info).
class NotificationRecorder {
public:
    struct Entry {
        QString name;
        const void* sender;
        QVariantMap userInfo;
    };
    explicit NotificationRecorder(const QStringList& names)
    {
        for (const QString& name : names)
            tokens.push_back(QXNotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const QXNotification& n) { entries.append({ n.name, n.sender, n.userInfo }); }));
    }
    ~NotificationRecorder()
    {
        for (const auto token : tokens)
            QXNotificationCenter::defaultCenter().removeObserver(token);
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto& entry : entries)
            list << entry.name;
        return list;
    }
    QList<Entry> entries;
    std::vector<QXObserverToken> tokens;
};

inline QList<qint64> indexes(const QVariant& value)
{
    QList<qint64> list;
    for (const QVariant& index : value.toList())
        list << index.toLongLong();
    return list;
}

// The source pixels of the layer's engine image layer, read on the processing queue; null for
// a layer without one.
inline std::shared_ptr<const ravx::RGBImageData> sourcePixels(QXRavxProcessor& processor, const QXIPLayer& layer)
{
    std::shared_ptr<const ravx::RGBImageData> pixels;
    processor.performOnImageProcessingQueue(
        [&] {
            if (const auto image = std::dynamic_pointer_cast<ravx::ImageLayer>(layer.cppLayer()))
                pixels = image->sourcePixels();
        },
        true);
    return pixels;
}

inline std::shared_ptr<QXIPLayer> namedLayer(const QString& name, const QString& identifier = {})
{
    auto layer = std::make_shared<QXIPLayer>();
    layer->setName(name);
    layer->setIdentifier(identifier);
    return layer;
}

// The real processor as the parent of layers added at the top of its list, its engine
// list validated as the processor does after insertions.
class TopLayersProcessor : public QXRavxProcessor {
public:
    using QXRavxProcessor::doRavxLayersValidation;
    void addTopLayer(const std::shared_ptr<QXIPLayer>& layer)
    {
        layer->setParent(std::static_pointer_cast<QXParentProtocol>(shared_from_this()));
        layer->setProcessor(cppProcessor());
        mutableLayers().append(layer);
        doRavxLayersValidation();
    }
    std::vector<std::shared_ptr<ravx::BaseLayer>> engineLayers()
    {
        std::vector<std::shared_ptr<ravx::BaseLayer>> list;
        performOnImageProcessingQueue([&] { list = cppProcessor()->layers(); }, true);
        return list;
    }
};

} // namespace layertest
