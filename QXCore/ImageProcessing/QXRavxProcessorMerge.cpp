// Operations on the processor's layer list as a whole: merge (also stamp and rasterize),
// preset application, appending a layer of filters, stroke-log migration and reuse.
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QRegularExpression>

#include <set>

namespace {

// Answers for one layer whether the merge takes it out of the list. A stamp keeps everything,
// kMergeLeaveVisible takes out the enabled layers so hidden ones survive, and kMergeLeaveSelected
// takes out the selected ones. Rasterize has no case of its own and falls to the default, which
// takes out whatever it is asked about.
bool removesFromMerge(quint64 leaveState, bool selected, bool enabled)
{
    switch (leaveState) {
    case QXRavxProcessor::kMergeLeaveStamp:
        return false;
    case QXRavxProcessor::kMergeLeaveVisible:
        return enabled;
    case QXRavxProcessor::kMergeLeaveSelected:
        return selected;
    default:
        return true;
    }
}

QString mergedLayerName(quint64 leaveState, const QString& topName)
{
    // Only a leading "Layer " is cut off: "Layer 3" leaves "3" to follow the localized prefix,
    // while "Sky" is appended whole. A stamp ignores the base name.
    QString base = topName;
    base.remove(QRegularExpression(QStringLiteral("^Layer ")));
    switch (leaveState) {
    case QXRavxProcessor::kMergeLeaveStamp:
        return QXSLocalization::localizedStringForKey(QXRavxProcessor::kStampedLayerNameKey);
    case QXRavxProcessor::kMergeLeaveRasterize:
        return QXSLocalization::localizedStringForKey(QXRavxProcessor::kRasterizeLayerNameKey) + base;
    default:
        return QXSLocalization::localizedStringForKey(QXRavxProcessor::kMergedLayerNameKey) + base;
    }
}

} // namespace

void QXRavxProcessor::mergeLayersWithIndexes(const QList<qint64>& indexes, quint64 leaveState, MergeCompletion completion)
{
    // The ordered set sorts the indexes and drops duplicates: with five layers, {4, 1, 4, 99}
    // becomes {1, 4} and the range runs from 1 to 4.
    std::set<qint64> selected;
    for (const qint64 index : indexes)
        if (index >= 0 && index < m_layers.size())
            selected.insert(index);
    if (selected.empty()) {
        if (completion)
            completion(nullptr);
        return;
    }
    const qint64 first = *selected.begin(), last = *selected.rbegin();
    // Unselected layers inside the range take no part in the render.
    QList<std::shared_ptr<QXIPLayer>> switchedOff;
    // Only layers that were enabled are recorded, so switching back on later does not reveal one
    // the user had hidden.
    for (qint64 i = last; i >= first; --i) {
        const auto& layer = m_layers[i];
        if (!selected.count(i) && layer->isEnabled()) {
            layer->setEnabled(false);
            switchedOff.append(layer);
        }
    }
    const auto top = m_layers[last];
    // The neighbour above the range marks where the result belongs. It is null when the range
    // reaches the top of the list.
    const auto above = last + 1 < m_layers.size() ? m_layers[last + 1] : nullptr;
    // Kept by identity: the list may change while the render runs.
    QList<std::pair<std::shared_ptr<QXIPLayer>, bool>> range;
    for (qint64 i = first; i <= last; ++i)
        range.append({ m_layers[i], selected.count(i) > 0 });

    const auto crop = cropDescription();
    const bool cropped = crop && !crop->isIdentity();
    const QSizeF size = cropped ? crop->cropRect().size() : canvasSize();
    const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
    processFullSizeImageWithColorspace(
        QXImageColorSpaceUnspecified, size, 16, true, true, true, false, true,
        [weak, leaveState, switchedOff, top, above, range, cropped, completion](
            std::shared_ptr<QXIPImage> image, auto, auto, auto, QSizeF, QRectF) {
            const auto self = weak.lock();
            if (!self)
                return;
            // Restored before the image is checked, so a failed render also leaves these layers
            // enabled.
            for (const auto& layer : switchedOff)
                layer->setEnabled(true);
            const auto data = image ? image->imageData() : nullptr;
            std::shared_ptr<QXIPLayer> merged = data ? QXIPLayer::initWithImageData<QXIPImageLayer>(data) : nullptr;
            if (!merged) {
                // Nothing leaves the list without its replacement.
                QXLOG(kMergeRenderFailedMessage);
                if (completion)
                    completion(nullptr);
                return;
            }
            const auto initial = self->initialLayer();
            bool removed = false;
            // Each layer is looked up again by identity because every removal shifts the indexes.
            // Layers switched off for the render, the initial layer and layers that have left the
            // list meanwhile are passed over.
            for (auto it = range.crbegin(); it != range.crend(); ++it) {
                const auto& [layer, isSelected] = *it;
                if (switchedOff.contains(layer) || layer == initial || self->indexOfLayer(layer) < 0)
                    continue;
                if (!removesFromMerge(leaveState, isSelected, layer->isEnabled()))
                    continue;
                // Editing ends before the layer goes, so the edited layer never belongs to one
                // that is out of the list.
                if (self->m_editedLayer && self->m_editedLayer->belongsTo(layer))
                    self->setEditedLayer(nullptr);
                self->m_layers.removeAt(self->indexOfLayer(layer));
                removed = true;
            }
            if (removed)
                self->doRavxLayersValidation();
            if (self->indexOfLayer(self->m_activeLayer.get()) < 0)
                self->m_activeLayer.reset();
            merged->setName(mergedLayerName(leaveState, top->name()));
            // Looked up after the removals: when layers 1 to 3 of five are removed, the neighbour
            // moves from 4 to 1 and the result is inserted at 1. Without a neighbour still in the
            // list, the result goes on top.
            const qsizetype at = above ? self->indexOfLayer(above) : -1;
            self->addLayer(merged, at < 0 ? quint64(self->m_layers.size()) : quint64(at));
            if (cropped)
                merged->setTextureScaleMode(1, true, leaveState != kMergeLeaveStamp);
            self->setActiveLayer(merged);
            // Carries no layer indexes, so followListChange() in a synchronised copy answers false
            // and the copy stops following.
            QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorLayersListDidChange, self.get());
            if (completion)
                completion(merged);
        });
}

void QXRavxProcessor::applyPresetWithLayers(const QList<std::shared_ptr<QXIPLayer>>& layers, const QString& presetUUID,
                                            const std::shared_ptr<QXIPLayer>& layer)
{
    // A null layer means the active one; with neither, nothing changes.
    const auto target = layer ? layer : activeIPLayer();
    if (!target)
        return;
    target->setLayers(layers);
    target->setPresetUUID(presetUUID);
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::applyLayers(const QList<std::shared_ptr<QXIPLayer>>& layers)
{
    auto layer = QXIPLayerFactory::layer();
    // Filled before it is added, so the list does not receive a layer without its filters.
    layer->setLayers(layers);
    addLayer(layer);
    return layer;
}

bool QXRavxProcessor::migrateBrushStackToLayerMask()
{
    bool migrated = false;
    // The call stands left of the ||, so every layer is migrated even after one has already
    // answered true.
    for (const auto& layer : m_layers)
        migrated = layer->migrateBrushStackToMask() || migrated;
    return migrated;
}

void QXRavxProcessor::clearAndPrepareForReuse()
{
    // Cancelled first, before the layers that queued work may still use are taken away.
    cancelProcessingQueue();
    // On the main thread like every other change of the list.
    while (!m_layers.isEmpty())
        forceRemoveLastLayer();
    setEditedLayer(nullptr);
    m_activeLayer.reset();
    setCanvasSize(QSizeF());
    // A load the cancel above stopped never delivers, so nothing else clears its layer.
    setLoadingLayer(nullptr);
    setInitialLayer(nullptr);
}
