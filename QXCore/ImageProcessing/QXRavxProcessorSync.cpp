// A processor following another one (a synchronised copy for the preview, the loupe or
// export): its layers are paired with the source's (QXIPLayerSync.cpp) and it mirrors the
// source's top-level list, active layer, orientation and cache clearing. Main thread.
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <algorithm>

namespace {

QList<qint64> ascendingIndexes(const QVariant& value)
{
    QList<qint64> indexes;
    for (const QVariant& index : value.toList())
        indexes.append(index.toLongLong());
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

bool QXRavxProcessor::syncWithProcessor(const std::shared_ptr<QXRavxProcessor>& other)
{
    if (!other || other->layers().size() != m_layers.size())
        return false;
    const auto ownInitial = initialLayer();
    if (!ownInitial || !ownInitial->syncWithLayer(other->initialLayer()))
        return false;
    const auto own = m_layers;
    const auto theirs = other->layers();
    for (qsizetype i = 0; i < own.size(); ++i)
        if (!own[i]->syncWithLayer(theirs[i]))
            return false;

    // Pairing pushed the source's values into the engine through queued writes; they run
    // before the queue is emptied of the renders it still holds, or the engine would keep
    // the old values while the model shows the new ones.
    performOnImageProcessingQueue([] {}, true);
    cancelProcessingQueue();
    stopObservingNotificationsFromImageProcessor(syncProcessor().get());
    m_syncProcessor.setLeader(other);
    observeNotificationsFromImageProcessor(other);
    return true;
}

void QXRavxProcessor::observeNotificationsFromImageProcessor(const std::shared_ptr<QXRavxProcessor>& source)
{
    if (!source)
        return;
    using Handler = void (QXRavxProcessor::*)(const QXNotification&);
    const std::pair<QString, Handler> table[] = {
        { kQXImageProcessorLayersListDidChange, &QXRavxProcessor::layersListDidChange },
        { kQXImageProcessorActiveLayerDidChange, &QXRavxProcessor::activeLayerDidChange },
        { kQXImageProcessorImageOrientationDidChange, &QXRavxProcessor::imageOrientationDidChange },
        { kQXImageProcessorLayersArrangementDidChange, &QXRavxProcessor::layerArrangementDidChange },
        { kQXImageProcessorFiltersArrangementDidChange, &QXRavxProcessor::layerArrangementDidChange },
        { kQXImageProcessorDidClearRavxCache, &QXRavxProcessor::didClearRavxCache },
    };
    // The source posts as a QXRavxProcessor.
    const void* sender = static_cast<const QXRavxProcessor*>(source.get());
    m_syncProcessor.observe(sender, std::weak_ptr<QXRavxProcessor>(weak_from_this()), table);
}

void QXRavxProcessor::stopObservingNotificationsFromImageProcessor(const QXRavxProcessor* source)
{
    m_syncProcessor.stopObserving(source);
}

// ---- handlers

void QXRavxProcessor::layersListDidChange(const QXNotification& notification)
{
    if (!followListChange(notification.userInfo))
        stopFollowing(QStringLiteral("its layer list changed in a way a copy cannot follow"));
}

void QXRavxProcessor::stopFollowing(const QString& why)
{
    m_invalid = true;
    if (!m_syncProcessor.isObserving())
        return;
    m_syncProcessor.stopObserving();
    if (const auto initial = initialLayer())
        initial->stopFollowing();
    for (const auto& layer : m_layers)
        layer->stopFollowing();
    QXLOG(QStringLiteral("The synchronised copy stops following its source: %1.").arg(why));
}

bool QXRavxProcessor::followListChange(const QVariantMap& info)
{
    const auto source = syncProcessor();
    if (!source) {
        QXLOG(QStringLiteral("Error: Sync processor should not be nil."));
        return false;
    }
    if (info.contains(kQXImageProcessorAddedLayersIndexes)) {
        for (const qint64 index : ascendingIndexes(info.value(kQXImageProcessorAddedLayersIndexes))) {
            const auto theirs = source->layers();
            if (index < 0 || index >= theirs.size()) {
                QXLOG(QStringLiteral("Error: Invalid index."));
                return false;
            }
            const auto added = theirs[index];
            if (!added->isAdjustmentLayer()) {
                // The current editor adds image layers as a matter of course: no fault, but the
                // copy is out of step from here on.
                stopFollowing(QStringLiteral("an image layer was added, which a copy cannot build in step"));
                return false;
            }
            const auto layer = QXIPLayerFactory::layerWithClassOfLayer(*added);
            const bool paired = layer->syncWithLayer(added);
            // At the source's position, not on top: positions pair the lists (removals and
            // the active layer are told by index), and the render order must be the same.
            addLayer(layer, quint64(std::min<qsizetype>(index, m_layers.size())));
            if (!paired)
                return false;
        }
        return true;
    }
    if (info.contains(kQXRemovedLayersIndexes)) {
        QList<std::shared_ptr<QXIPLayer>> removed;
        for (const qint64 index : ascendingIndexes(info.value(kQXRemovedLayersIndexes))) {
            if (index < 0 || index >= m_layers.size()) {
                QXLOG(QStringLiteral("Error: Invalid index."));
                return false;
            }
            removed.append(m_layers[index]);
        }
        for (const auto& layer : removed)
            removeLayer(layer);
        return true;
    }
    return false;
}

void QXRavxProcessor::activeLayerDidChange(const QXNotification&)
{
    const auto source = syncProcessor();
    if (!source) {
        QXLOG(QStringLiteral("Error: Sync processor should not be nil."));
        stopFollowing(QStringLiteral("its source is gone"));
        return;
    }
    const qsizetype index = source->indexOfLayer(source->activeLayer().get());
    if (index < 0) {
        QXLOG(QStringLiteral("Error: Invalid situation."));
        stopFollowing(QStringLiteral("the active layer is not in its source's list"));
        return;
    }
    if (index >= m_layers.size()) {
        QXLOG(QStringLiteral("Error: Invalid index."));
        stopFollowing(QStringLiteral("the active layer has no partner in the copy"));
        return;
    }
    setActiveLayer(m_layers[index]);
}

void QXRavxProcessor::imageOrientationDidChange(const QXNotification&)
{
    if (const auto source = syncProcessor())
        setOrientation(source->orientation());
}

void QXRavxProcessor::layerArrangementDidChange(const QXNotification& notification)
{
    // Moves are not mirrored: the lists are out of step from here on.
    if (notification.sender && notification.sender == static_cast<const void*>(syncProcessor().get()))
        stopFollowing(QStringLiteral("layers were moved"));
}

void QXRavxProcessor::didClearRavxCache(const QXNotification& notification)
{
    if (notification.sender && notification.sender == static_cast<const void*>(syncProcessor().get()))
        clearRavxCache();
}
