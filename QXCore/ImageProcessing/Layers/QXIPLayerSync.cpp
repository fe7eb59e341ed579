// A layer following a layer of another processor (a synchronised copy of a document): it is
// paired with the leader at the same place in the tree and applies every change the leader
// announces through its own setters, so that its engine layer, caches and notifications
// behave as for a change of its own. Runs where the leader posts: the main thread.
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXImageProcessorProtocol.h"

#include <algorithm>

namespace {

// Index sets arrive as lists of integers; walked in ascending order.
QList<qint64> ascendingIndexes(const QVariant& value)
{
    QList<qint64> indexes;
    for (const QVariant& index : value.toList())
        indexes.append(index.toLongLong());
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

bool QXIPLayer::syncWithLayer(const std::shared_ptr<QXIPLayer>& leader)
{
    if (!leader)
        return false;
    if (m_syncLayer.isFollowing(leader))
        return true;

    const Layers theirLayers = leader->layers();
    const Layers ownLayers = m_subLayers;
    if (theirLayers.size() != ownLayers.size())
        return false;
    for (qsizetype i = 0; i < ownLayers.size(); ++i)
        if (!ownLayers[i]->syncWithLayer(theirLayers[i]))
            return false;

    const Effects theirEffects = leader->effects();
    if (theirEffects.size() != m_effects.size())
        return false;
    for (qsizetype i = 0; i < m_effects.size(); ++i)
        if (!m_effects[i]->syncWithEffect(theirEffects[i]))
            return false;

    stopObservingNotificationsFromLayer(syncLayer().get());
    m_syncLayer.setLeader(leader);
    observeNotificationsFromLayer(leader);

    setAffineTransform(leader->affineTransform());
    setEnabled(leader->isEnabled());
    setActive(leader->isActive());
    setBlendMode(leader->blendMode());
    setAmount(leader->amount());
    setEffectsAmount(leader->effectsAmount());
    m_lensCorrectionSettings = leader->lensCorrectionSettings();
    return true;
}

void QXIPLayer::observeNotificationsFromLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return;
    using Handler = void (QXIPLayer::*)(const QXNotification&);
    const std::pair<QString, Handler> table[] = {
        { kQXLayerDidChangeTransformNotification, &QXIPLayer::layerTransformDidChange },
        { kQXImageLayerEnableStateDidChange, &QXIPLayer::layerEnableStateDidChange },
        { kQXLayerDidChangeSublayersNotification, &QXIPLayer::layerDidChangeSublayers },
        { kQXImageLayerBlendModeDidChange, &QXIPLayer::layerDidChangeBlendMode },
        { kQXImageLayerAmountDidChange, &QXIPLayer::layerDidChangeAmount },
        { kQXImageLayerEffectsAmountDidChange, &QXIPLayer::layerDidChangeEffectsAmount },
        { kQXLayerMaskDidChangeNotification, &QXIPLayer::layerMaskDidChange },
        { kQXLayerDidChangeLensCorrectionSettingsNotification, &QXIPLayer::layerLensCorrectionSettingsDidChange },
    };
    // Senders are compared by address: the leader posts as a QXIPLayer.
    const void* sender = static_cast<const QXIPLayer*>(layer.get());
    m_syncLayer.observe(sender, std::weak_ptr<QXIPLayer>(weak_from_this()), table);
}

void QXIPLayer::stopObservingNotificationsFromLayer(const QXIPLayer* layer)
{
    m_syncLayer.stopObserving(layer);
}

void QXIPLayer::stopFollowing()
{
    m_syncLayer.stopObserving();
    for (const auto& effect : m_effects)
        effect->stopFollowing();
    for (const auto& layer : m_subLayers)
        layer->stopFollowing();
}

// ---- value handlers

void QXIPLayer::layerDidChangeBlendMode(const QXNotification&)
{
    if (const auto leader = syncLayer())
        setBlendMode(leader->blendMode());
}

void QXIPLayer::layerDidChangeAmount(const QXNotification&)
{
    if (const auto leader = syncLayer())
        setAmount(leader->amount());
}

void QXIPLayer::layerDidChangeEffectsAmount(const QXNotification&)
{
    if (const auto leader = syncLayer())
        setEffectsAmount(leader->effectsAmount());
}

void QXIPLayer::layerLensCorrectionSettingsDidChange(const QXNotification&)
{
    if (const auto leader = syncLayer())
        m_lensCorrectionSettings = leader->lensCorrectionSettings();
}

void QXIPLayer::layerEnableStateDidChange(const QXNotification&)
{
    if (const auto leader = syncLayer()) {
        setEnabled(leader->isEnabled());
        setActive(leader->isActive());
    }
}

void QXIPLayer::layerTransformDidChange(const QXNotification&)
{
    if (const auto leader = syncLayer())
        setAffineTransform(leader->affineTransform());
}

// ---- sublayers

void QXIPLayer::layerDidChangeSublayers(const QXNotification& notification)
{
    const QVariantMap& info = notification.userInfo;
    if (info.value(kQXRemoveLayerKey).toBool()) {
        if (!followSublayerRemoval(info)) {
            QXLOG(QStringLiteral("Error: Could not sync layers removing."));
            if (const auto parent = m_parent.lock())
                parent->childInvalidated(this);
        }
        return;
    }
    if (!followSublayerAddition(info)) {
        QXLOG(QStringLiteral("Error: Could not sync layers adding"));
        if (const auto parent = m_parent.lock())
            parent->childInvalidated(this);
        return;
    }
    // Hiding a filter is how it is deleted for the user (it stays in the tree so undo can
    // bring it back); the leader announces it with this notification, so the twin hides the
    // same filters, or it would keep rendering one the document no longer shows.
    for (const auto& layer : Layers(m_subLayers))
        if (const auto partner = layer->syncLayer(); partner && partner->hidden() != layer->hidden())
            layer->setHidden(partner->hidden());
}

bool QXIPLayer::followSublayerRemoval(const QVariantMap& info)
{
    const QList<qint64> indexes = ascendingIndexes(info.value(kQXSublayersIndexes));
    Layers removed;
    for (const qint64 index : indexes) {
        if (index < 0 || index >= m_subLayers.size()) {
            QXLOG(QStringLiteral("Error: Invalid index."));
            return false;
        }
        removed.append(m_subLayers[index]);
    }
    // A leader that cleared its list (a preset replacing the filters) announced the layers all
    // at once; the twin does the same, so it reacts as its leader did. One by one, a removed
    // Develop filter would make the twin's processor empty every cache it has, on each apply.
    const bool together = info.contains(kQXModifyedLayers);
    if (together)
        removeSublayersAt(indexes);
    for (const auto& layer : removed) {
        if (!together)
            removeLayer(layer);
        if (layer->syncLayer())
            layer->m_syncLayer.reset();
    }
    return true;
}

bool QXIPLayer::followSublayerAddition(const QVariantMap& info)
{
    const auto leader = syncLayer();
    if (!leader)
        return false;
    QList<std::shared_ptr<QXIPLayer>> partners;
    for (const auto& layer : m_subLayers) {
        const auto partner = layer->syncLayer();
        if (!partner) {
            QXLOG(QStringLiteral("Error: %1 should be synced").arg(layer->name()));
            return false;
        }
        partners.append(partner);
    }
    const auto self = shared_from_this();
    for (const qint64 index : ascendingIndexes(info.value(kQXAddedSublayersIndexes))) {
        const Layers theirs = leader->layers();
        if (index < 0 || index >= theirs.size()) {
            QXLOG(QStringLiteral("Error: Invalid index"));
            return false;
        }
        const auto added = theirs[index];
        auto climb = added->parent();
        if (!std::dynamic_pointer_cast<QXIPLayer>(climb)) {
            QXLOG(QStringLiteral("Error: Added layer should have parent layer."));
            return false;
        }
        if (partners.contains(added)) {
            QXLOG(QStringLiteral("Error: %1 already has sublayer synced with %2").arg(m_name, added->name()));
            return false;
        }
        while (const auto layer = std::dynamic_pointer_cast<QXIPLayer>(climb))
            climb = layer->parent();
        if (!dynamic_cast<QXImageProcessorProtocol*>(climb.get())) {
            QXLOG(QStringLiteral("Error: Unexpected parent"));
            return false;
        }
        const auto made = std::dynamic_pointer_cast<QXIPLayer>(
            QXIPEffectsProvider::sharedEffectsProvider()->makeAdjustmentLayerWithIdentifier(added->identifier(), self));
        if (!made) {
            QXLOG(QStringLiteral("Error: Could not create adjustment layer with identifier %1").arg(added->identifier()));
            return false;
        }
        insertLayer(made, quint64(index));
        if (!made->syncWithLayer(added))
            return false;
    }
    return true;
}
