/*
 * Keeps one node of a layer tree in step with the engine's flat layer list. Wrapping reads the
 * engine layer's values and the deeper entries after it, and builds the sublayers from them. Edits
 * run the other way: a new filter is adopted (level, processor, parent), put into the sublayer
 * list, and its own subtree is then adopted in turn. Changes are announced twice, as a main-thread
 * notification and as a climb through the parents, where each layer drops its cached state. The
 * processing queue, the history and the host are found by the same climb, so a detached layer has
 * none of them and its engine writes run inline.
 */
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"

#include "Frameworks/QXClasses/QXCollections.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXNotificationCenter.h"
#include "Platform/QXOperationQueue.h"
#include "Platform/QXUUID.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/ImageProcessing/QXLayerHostProtocol.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Index sets travel as ascending lists of qint64.
static QVariant indexSet(const QList<qint64>& indexes)
{
    QVariantList list;
    for (const qint64 index : indexes)
        list.append(index);
    return list;
}

QXIPLayer::QXIPLayer()
    : m_cppLayer(std::make_shared<ravx::AdjustmentLayer>(0))
    , m_layerUUID(qxNewUUIDString())
{
}

// The kind is read from the member, because the argument has already been moved from; this relies
// on m_cppLayer being declared before m_isAdjustmentLayer. A null engine layer gives false.
QXIPLayer::QXIPLayer(std::shared_ptr<ravx::BaseLayer> cppLayer)
    : m_cppLayer(std::move(cppLayer))
    , m_isAdjustmentLayer(m_cppLayer && m_cppLayer->kind() == ravx::LayerKindAdjustment)
    , m_layerUUID(qxNewUUIDString())
{
}

QXIPLayer::~QXIPLayer()
{
    // Sublayers are shared and may outlive this layer, so they let go of the engine processor
    // here.
    for (const auto& layer : m_subLayers)
        layer->setProcessor(nullptr);
}

void QXIPLayer::initWithCPPLayer(const std::shared_ptr<QXParentProtocol>& parent,
                                 const std::shared_ptr<ravx::ImageProcessor>& cppProcessor)
{
    // The parent comes first: the queue used below is found by climbing through it, and without a
    // parent the engine would be read inline on the calling thread.
    setParent(parent);
    m_processor = cppProcessor;
    if (!m_cppLayer)
        return;

    // One read on the queue: the layer's own values and the stretch of the engine list
    // that follows it.
    std::vector<std::shared_ptr<ravx::BaseLayer>> children;
    unsigned long level = 0;
    // Waited for, since the block fills locals by reference and they are used right after it.
    performOnParentProcessingQueueBlock(
        [&] {
            const ravx::BaseLayer& engine = *m_cppLayer;
            m_isAdjustmentLayer = engine.kind() == ravx::LayerKindAdjustment;
            m_enabled = engine.isEnabled();
            m_maskEnabled = engine.isUseMask();
            m_amount = engine.opacity();
            m_effectsAmount = engine.getEffectAmount();
            level = engine.level();
            if (!cppProcessor)
                return;
            // An engine layer that is not in the processor's list has a negative index. Its own
            // values have been read by then, and it simply gets no sublayers.
            const long index = cppProcessor->layerIndex(m_cppLayer);
            if (index < 0)
                return;
            // The scan stops at the first entry that is not deeper than this layer. With levels 0,
            // 1, 2, 1, 0 and this layer at index 0, the children are indexes 1 and 3; index 2
            // belongs to the first child and index 4 ends the stretch.
            const size_t count = cppProcessor->getLayersCount();
            for (size_t j = size_t(index) + 1; j < count; ++j) {
                const auto next = cppProcessor->layerAtIndex(j);
                if (!next || next->level() <= level)
                    break;
                // Deeper entries belong to the sublayers and are wrapped by them.
                if (next->level() == level + 1)
                    children.push_back(next);
            }
        },
        true);
    // The model's level follows the engine's, so that filters added later under a wrapped
    // sublayer get the engine level that puts them under it.
    m_level = level;
    wrapEffectsFromEngine();
    // Needs the layer to be held by a std::shared_ptr already; called from a constructor or on a
    // stack object this would throw. The children are appended directly, so wrapping registers no
    // history step and announces nothing.
    const auto self = shared_from_this();
    for (const auto& child : children) {
        if (auto layer = QXIPLayerFactory::layerWithCppLayer(child, self, cppProcessor))
            m_subLayers.append(std::move(layer));
    }
}

// ---- tree

void QXIPLayer::setParent(const std::shared_ptr<QXParentProtocol>& parent)
{
    const auto current = m_parent.lock();
    if (parent == current)
        return;
    // Applies only when the layer leaves an existing parent while naming a stored texture. A null
    // new parent, or one without a history, has no folder to hold the file, so the name is
    // dropped.
    if (!m_historyTextureName.isEmpty() && current) {
        // The texture file travels with the layer into the new parent's history.
        const auto oldHistory = current->historyManager();
        const auto newHistory = parent ? parent->historyManager() : nullptr;
        const QString name = m_historyTextureName;
        // The name is joined to both resource folders, so it must be a single file name. "a/b.png"
        // fails because fileName() gives "b.png"; "." and ".." equal their own fileName() and need
        // separate tests.
        const bool bareName = name == QFileInfo(name).fileName() && name != QLatin1String(".")
            && name != QLatin1String("..") && !name.contains(QLatin1Char('\\'));
        if (!bareName || !newHistory) {
            m_historyTextureName.clear();
        } else if (oldHistory) {
            oldHistory->finishResourceWrites(); // the copy takes the file whole
            const QString source = QDir(oldHistory->resourcesPath()).filePath(name);
            const QString target = QDir(newHistory->resourcesPath()).filePath(name);
            // The copy is tried only between different paths and when the target is absent; an
            // existing target is taken as it stands. If the copy fails the name is cleared, so
            // that it does not point to a file the new history lacks.
            if (source != target && !QFileInfo::exists(target) && !QFile::copy(source, target))
                m_historyTextureName.clear();
        }
    }
    m_parent = parent;
}

void QXIPLayer::setLevel(quint64 level)
{
    // The model has the new level at once, while the engine may get it later, when the queued
    // block runs. The block holds the layer weakly, so a write still waiting when the layer dies
    // is dropped.
    m_level = level;
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    const auto engine = m_cppLayer;
    performOnParentProcessingQueueBlock(
        [weak, engine, level] {
            if (weak.lock() && engine)
                engine->setLevel(level);
        },
        false);
}

QList<std::shared_ptr<QXLayerProtocol>> QXIPLayer::subLayers() const
{
    QList<std::shared_ptr<QXLayerProtocol>> list;
    list.reserve(m_subLayers.size());
    for (const auto& layer : m_subLayers)
        list.append(layer);
    return list;
}

QXIPLayer::Layers QXIPLayer::ravxWaySublayers()
{
    // For a layer A with filters B and D, where B has a filter C, the result is A, B, C, D.
    // moveLayer() relies on this layer being first, as it locates the engine block by that entry.
    Layers way { shared_from_this() };
    for (const auto& layer : m_subLayers)
        way += layer->ravxWaySublayers();
    return way;
}

quint64 QXIPLayer::cppSublayersCount() const
{
    // Counts descendants at every depth but not the layer itself: 3 for A with filters B (holding
    // C) and D, one less than the length of ravxWaySublayers().
    quint64 count = quint64(m_subLayers.size());
    for (const auto& layer : m_subLayers)
        count += layer->cppSublayersCount();
    return count;
}

void QXIPLayer::adopt(const std::shared_ptr<QXIPLayer>& layer)
{
    // The level is derived from this layer's own, so m_level must be right before anything is
    // adopted. Only the given layer is changed; its sublayers follow in
    // validateSublayersForLayer().
    layer->setLevel(m_level + 1);
    layer->setProcessor(m_processor);
    layer->setParent(shared_from_this());
}

// A layer may stand only once in a tree, and never under itself: the engine list would
// hold the same engine layer twice or lose the subtree.
static bool canTakeLayer(QXIPLayer& parent, const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer || parent.layers().contains(layer))
        return false;
    if (parent.belongsTo(layer)) {
        QXLOG(QStringLiteral("a layer cannot become a filter of itself"));
        return false;
    }
    return true;
}

void QXIPLayer::insertLayer(const std::shared_ptr<QXIPLayer>& layer, quint64 index, bool postDidChangeNotification)
{
    if (!canTakeLayer(*this, layer))
        return;
    // Registered before the list changes, so that the step belongs to the state without the new
    // filter.
    registerHistory(kQXAddedFilterActionFormat.arg(layer->name()));
    // An index past the end appends: with 3 sublayers, 10 becomes 3.
    index = std::min<quint64>(index, quint64(m_subLayers.size()));
    adopt(layer);
    m_subLayers.insert(qsizetype(index), layer);
    validateSublayersForLayer(layer);
    if (postDidChangeNotification)
        postSublayersAdded({ qint64(index) }, false);
}

void QXIPLayer::postSublayersAdded(const QList<qint64>& indexes, bool withIndexesInClimb)
{
    // The notification carries the indexes in every case, whereas the climbing info has them only
    // on request, which addLayers() makes for its batch.
    post(kQXLayerDidChangeSublayersNotification, this,
         { { kQXAddedSublayersIndexes, indexSet(indexes) } });
    QVariantMap info { { kQXChangeTypeStateInfoKey, kQXLayerDidChangeSublayersNotification } };
    if (withIndexesInClimb)
        info.insert(kQXAddedSublayersIndexes, indexSet(indexes));
    climb(info);
}

void QXIPLayer::addLayerQuietly(const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXIPLayer>& afterLayer,
                                bool postDidChangeNotification)
{
    if (!canTakeLayer(*this, layer))
        return;
    // The develop filter belongs at index 0, so `afterLayer` is ignored for it.
    if (layer->isDevelopLayer()) {
        insertLayer(layer, 0, postDidChangeNotification);
        return;
    }
    adopt(layer);
    // In a list A, B, C, a layer placed after A gets index 1. With no `afterLayer`, or one that is
    // not in this list, it goes to the end, index 3.
    const qsizetype after = afterLayer ? m_subLayers.indexOf(afterLayer) : -1;
    const qsizetype index = after >= 0 ? after + 1 : m_subLayers.size();
    m_subLayers.insert(index, layer);
    validateSublayersForLayer(layer);
    if (postDidChangeNotification)
        postSublayersAdded({ qint64(index) }, false);
}

void QXIPLayer::addLayer(const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXIPLayer>& afterLayer,
                         bool postDidChangeNotification)
{
    addLayerQuietly(layer, afterLayer, postDidChangeNotification);
}

void QXIPLayer::addLayer(const std::shared_ptr<QXIPLayer>& layer, const std::shared_ptr<QXIPLayer>& afterLayer)
{
    // A refused layer registers no step.
    if (!canTakeLayer(*this, layer))
        return;
    registerHistory(kQXAddedFilterActionFormat.arg(layer->name()));
    resetState();
    setWorkspace(nullptr);
    addLayerQuietly(layer, afterLayer, true);
}

void QXIPLayer::addLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (!canTakeLayer(*this, layer))
        return;
    registerHistory(kQXAddedFilterActionFormat.arg(layer->name()));
    resetState();
    // Goes through the virtual addLayers(), so a subclass that overrides it also handles the
    // adding of a single layer.
    addLayers({ layer });
}

void QXIPLayer::addLayers(const Layers& layers)
{
    if (layers.isEmpty())
        return;
    setWorkspace(nullptr);
    resetState();
    // Each layer placed becomes the anchor of the next, which keeps the batch in its given order:
    // with A and B present, C and D land at 2 and 3.
    std::shared_ptr<QXIPLayer> after = m_subLayers.isEmpty() ? nullptr : m_subLayers.last();
    QList<qint64> indexes;
    for (const auto& layer : layers) {
        addLayerQuietly(layer, after, false);
        const qsizetype index = m_subLayers.indexOf(layer);
        if (index < 0)
            continue;
        indexes.append(index);
        after = layer;
    }
    std::sort(indexes.begin(), indexes.end());
    postSublayersAdded(indexes, true);
}

void QXIPLayer::setLayers(const Layers& layers)
{
    removeAllLayers();
    addLayers(layers);
    // Sent without indexes, and also for an empty `layers`, where QXIPLayer::addLayers() returns
    // at once. The reset below matters in that case too, as the removal itself leaves this layer's
    // cached state alone.
    post(kQXLayerDidChangeSublayersNotification, this);
    resetState();
}

void QXIPLayer::validateSublayersForLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    // Levels, engine processor and parent, down the whole subtree. Done in place: taking the
    // sublayers out and back in would announce removals (dropping the edited layer) and
    // detach the subtree from its workspace for nothing.
    for (const auto& child : layer->m_subLayers) {
        // Parent before child: adopt() gives the child its parent's level plus one, so each level
        // must be settled before going deeper. A layer now at level 2 gives its filters 3 and
        // their filters 4.
        layer->adopt(child);
        validateSublayersForLayer(child);
    }
}

void QXIPLayer::removeLayer(const std::shared_ptr<QXIPLayer>& given)
{
    // Held here: the argument may be the list's own element, gone once it is removed.
    const std::shared_ptr<QXIPLayer> layer = given;
    if (!layer)
        return;
    registerHistory(kQXDeletedActionFormat.arg(layer->name()));
    resetState();
    setWorkspace(nullptr);
    const qsizetype index = m_subLayers.indexOf(layer);
    if (index < 0)
        return;
    m_subLayers.removeAt(index);
    layer->setParent(nullptr);
    // The layer itself travels with the index, because after the removal the index no longer leads
    // to it in the list.
    const QVariantMap details { { kQXSublayersIndexes, indexSet({ index }) },
                                { kQXRemoveLayerKey, true },
                                { kQXModifyedLayer, QVariant::fromValue(std::shared_ptr<QXLayerProtocol>(layer)) } };
    post(kQXLayerDidChangeSublayersNotification, this, details);
    QVariantMap info = details;
    info.insert(kQXChangeTypeStateInfoKey, kQXLayerDidChangeSublayersNotification);
    climb(info);
}

void QXIPLayer::removeLastLayer()
{
    if (!m_subLayers.isEmpty())
        removeLayer(m_subLayers.last());
}

void QXIPLayer::removeAllLayersExceptDevelop(bool exceptDevelop)
{
    if (m_subLayers.isEmpty())
        return;
    // With the develop filter at 0 and two others behind it, this collects 1 and 2 when the
    // develop filter is spared, and 0, 1 and 2 otherwise.
    QList<qint64> indexes;
    for (qsizetype i = 0; i < m_subLayers.size(); ++i)
        if (!exceptDevelop || !m_subLayers.at(i)->isDevelopLayer())
            indexes.append(i);
    removeSublayersAt(indexes);
}

void QXIPLayer::removeSublayersAt(const QList<qint64>& indexes)
{
    // The indexes refer to the list as it was before the call. Taking index 1 out of the live list
    // would shift the former index 2 to 1, so layers are looked up in this copy. Every index must
    // lie inside the list.
    const Layers snapshot = m_subLayers;
    QList<std::shared_ptr<QXLayerProtocol>> removed;
    for (const qint64 i : indexes) {
        m_subLayers.removeOne(snapshot.at(i));
        removed.append(snapshot.at(i));
    }
    post(kQXLayerDidChangeSublayersNotification, this,
         { { kQXRemoveLayerKey, true },
           { kQXSublayersIndexes, indexSet(indexes) },
           { kQXModifyedLayers, QVariant::fromValue(removed) } });
    climb({ { kQXChangeTypeStateInfoKey, kQXLayerDidChangeSublayersNotification },
            { kQXRemoveLayerKey, true },
            { kQXModifyedLayers, QVariant::fromValue(removed) } });
}

bool QXIPLayer::moveLayer(const std::shared_ptr<QXIPLayer>& layer, qint64 index)
{
    // A move to the present position also answers false. Refusals come before the history step, so
    // they leave no trace.
    if (!canMoveObject(m_subLayers, layer, index) || m_subLayers.indexOf(layer) == index)
        return false;
    // The step holds the order from before the move.
    registerHistory(kQXPositionChangedActionFormat.arg(layer->name()));
    resetState();
    setWorkspace(nullptr);
    moveObject(m_subLayers, layer, index);

    // The engine holds this layer's subtree as one block; lay the whole block out again in
    // the new order, so the moved filter's own filters move with it.
    std::vector<std::shared_ptr<ravx::BaseLayer>> expected;
    // Taken after the model's move, so this is the wanted engine order, starting with this layer
    // itself.
    for (const auto& entry : ravxWaySublayers())
        expected.push_back(entry->cppLayer());
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    const auto engine = m_processor;
    // Not waited for, so everything is captured by value. The engine list may be different by the
    // time the block runs, hence the checks of presence, length and content before anything is
    // moved.
    performOnParentProcessingQueueBlock(
        [weak, engine, expected] {
            if (!weak.lock() || !engine || expected.empty())
                return;
            const long start = engine->layerIndex(expected.front());
            if (start < 0 || size_t(start) + expected.size() > engine->getLayersCount())
                return;
            // Only a block that holds exactly this subtree is rearranged; anything else is
            // the processor's validation pass to repair.
            std::vector<std::shared_ptr<ravx::BaseLayer>> block(engine->layers().begin() + start,
                                                                engine->layers().begin() + start
                                                                    + long(expected.size()));
            if (!std::is_permutation(block.begin(), block.end(), expected.begin()))
                return;
            // Filled from the front, so each layer still to be placed stands at or behind its
            // target. With A (holding A1) moved behind B, the block L, A, A1, B becomes L, B, A,
            // A1.
            for (size_t k = 0; k < expected.size(); ++k)
                engine->moveLayer(expected[k], size_t(start) + k);
        },
        false);

    post(kQXImageLayerPositionDidChange, this, { { kQXSublayersIndexes, indexSet({ index }) } });
    climb({ { kQXChangeTypeStateInfoKey, kQXImageLayerPositionDidChange } });
    return true;
}

// ---- parent services

QXOperationQueue* QXIPLayer::parentProcessingQueue() const
{
    // Each layer asks the next one up until a parent that is not a layer answers; a break anywhere
    // in the chain gives nullptr.
    const auto parent = m_parent.lock();
    return parent ? parent->parentProcessingQueue() : nullptr;
}

std::shared_ptr<QXHistoryManagerProtocol> QXIPLayer::historyManager() const
{
    const auto parent = m_parent.lock();
    return parent ? parent->historyManager() : nullptr;
}

std::shared_ptr<QXParentProtocol> QXIPLayer::parentProcessor() const
{
    const auto parent = m_parent.lock();
    if (!parent)
        return nullptr;
    if (const auto layer = std::dynamic_pointer_cast<QXIPLayer>(parent))
        return layer->parentProcessor();
    return parent;
}

std::shared_ptr<QXLayerHostProtocol> QXIPLayer::layerHost() const
{
    const auto parent = m_parent.lock();
    return parent ? parent->layerHost() : nullptr;
}

void QXIPLayer::performOnParentProcessingQueueBlock(const std::function<void()>& block, bool sync) const
{
    // A caller already on the serial queue runs the block at once, since waiting there for its own
    // queue would never end. That also holds without `sync`, so such a block runs ahead of those
    // still queued. Blocks passed without `sync` must own what they capture, as they can outlive
    // the call.
    QXOperationQueue* queue = parentProcessingQueue();
    if (!queue || queue->isCurrent()) {
        block();
        return;
    }
    if (sync)
        queue->addOperationAndWait(block);
    else
        queue->addOperation(block);
}

// ---- the change climb

void QXIPLayer::childWillChangeState(const void* child, const QVariantMap& info)
{
    // The original child is passed on unchanged here, whereas childDidChangeState() names this
    // layer as the child at each step up.
    if (const auto parent = m_parent.lock())
        parent->childWillChangeState(child, info);
}

void QXIPLayer::childDidChangeState(const void* child, const QVariantMap& info)
{
    // Quiet changes keep the preset association when the state is dropped. The first three count
    // by the mere presence of their key, the last only when its value is true.
    const bool quiet = info.contains(kQXLayerMaskDidChangeNotification)
        || info.contains(kQXImageLayerEnableStateDidChange) || info.contains(kQXLensTransformDidChanged)
        || info.value(kQXParameterDoNotResetKey).toBool();
    // A missing "deleted" entry reads as false, so any quiet change from the mask other than a
    // deletion marks the layer as having one.
    if (quiet && isMaskChild(child))
        m_hasMask = !info.value(kQXLayerMaskDeleted).toBool();
    resetState(!quiet);
    if (const auto parent = m_parent.lock())
        parent->childDidChangeState(this, info);
    // Tested after the parent has been told, so for a change deep in the tree the outer layers
    // post before the inner ones.
    const QString type = info.value(kQXChangeTypeStateInfoKey).toString();
    if (type == kQXParameterStateInfoType || type == kQXImageLayerAmountDidChange)
        QXNotificationCenter::defaultCenter().post(kQXLayerEffectDidChanged, this);
}

void QXIPLayer::childInvalidated(const void*)
{
    if (const auto parent = m_parent.lock())
        parent->childInvalidated(this);
}

void QXIPLayer::climb(const QVariantMap& info)
{
    if (const auto parent = m_parent.lock())
        parent->childDidChangeState(this, info);
}

void QXIPLayer::post(const QString& name, const void* sender, const QVariantMap& userInfo) const
{
    QXNotificationCenter::defaultCenter().postOnMainThread(name, sender, userInfo);
}

void QXIPLayer::registerHistory(const QString& actionName, const std::optional<QString>& additionalInfo) const
{
    // A layer with no history above it, such as one not yet added to a tree, registers nothing.
    if (const auto history = historyManager())
        history->registerHistoryWithActionName(actionName, additionalInfo);
}

// ---- teardown

void QXIPLayer::reset()
{
    // Goes down the whole subtree. The engine layers, the sublayer lists and the parents stay;
    // only the hold on the processor is given up.
    m_processor.reset();
    for (const auto& layer : m_subLayers)
        layer->reset();
}
