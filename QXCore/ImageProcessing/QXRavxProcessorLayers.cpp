// The processor's top-level layer list: creation, naming, limits, insertion, moves,
// duplication, removal, the active and the edited layer. Main thread only; engine work goes
// through the processing queue and every change of the list ends in a validation pass, so
// the engine's flat list follows the tree.
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectsProvider.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXSharpenParameters.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Layers/QXLayerSettings.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QLocale>

namespace {

void registerStep(const std::shared_ptr<QXHistoryManagerProtocol>& history, const QString& action,
                  const std::optional<QString>& info = std::nullopt)
{
    if (history)
        history->registerHistoryWithActionName(action, info);
}

QVariantMap indexesInfo(const QString& key, qsizetype index)
{
    return { { key, QVariantList { QVariant::fromValue(qint64(index)) } } };
}

} // namespace

qsizetype QXRavxProcessor::indexOfLayer(const QXLayerProtocol* layer) const
{
    if (!layer)
        return -1;
    for (qsizetype i = 0; i < m_layers.size(); ++i)
        if (static_cast<const QXLayerProtocol*>(m_layers[i].get()) == layer)
            return i;
    return -1;
}

qsizetype QXRavxProcessor::indexOfLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    return indexOfLayer(static_cast<const QXLayerProtocol*>(layer.get()));
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::activeIPLayer() const
{
    const qsizetype index = indexOfLayer(m_activeLayer.get());
    return index < 0 ? nullptr : m_layers[index];
}

// ---- naming and creation

QString QXRavxProcessor::incrementedLayerName(const QString& base, quint64 startIndex) const
{
    const QString prefix = base + QLatin1Char(' ');
    qint64 largest = qint64(startIndex) - 1;
    const QLocale locale;
    for (const auto& layer : m_layers) {
        const QString name = layer->name();
        if (!name.startsWith(prefix))
            continue;
        // Text that is not a number counts as 0.
        bool ok = false;
        const double number = locale.toDouble(name.mid(prefix.size()), &ok);
        const qint64 value = ok ? qint64(number) : 0;
        if (value >= largest)
            largest = value;
    }
    return prefix + QString::number(quint64(largest + 1));
}

QString QXRavxProcessor::layerNameWithNumber(quint64 number) const
{
    return QStringLiteral("%1 %2").arg(QXSLocalization::localizedStringForKey(kAdjustmentLayerNameKey)).arg(number);
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::createLayer()
{
    return createLayerAtIndex(quint64(m_layers.size()));
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::createLayerAtIndex(quint64 index)
{
    return createLayerAtIndex(index, QXIPLayerFactory::kQXLayerTypeAdjustment);
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::createImageLayerAtIndex(quint64 index)
{
    return createLayerAtIndex(index, QXIPLayerFactory::kQXLayerTypeAdjustment);
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::createLayerAtIndex(quint64 index, quint64 layerType)
{
    auto layer = QXIPLayerFactory::layerWithLayerType(layerType);
    // Named before it has a parent, so the name registers no step of its own.
    layer->setName(incrementedLayerName(QXSLocalization::localizedStringForKey(kAdjustmentLayerNameKey), 1));
    registerStep(historyManager(), kNewAdjustmentLayerActionFormat.arg(layer->name()));
    addLayer(layer, index);
    return layer;
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::createOriginalImageLayerAtIndex(quint64 index, const QString& imageName)
{
    const QString name = incrementedLayerName(imageName, 2);
    registerStep(historyManager(), kNewOriginalImageLayerActionFormat.arg(name));
    auto layer = QXIPLayerFactory::layerWithLayerType(QXIPLayerFactory::kQXLayerTypeImage);
    layer->setName(name);
    // Shows the same source image as the initial layer.
    if (const auto initial = initialLayer())
        layer->setHistoryTextureName(initial->historyTextureName());
    addLayer(layer, index);
    return layer;
}

void QXRavxProcessor::selectLayerAtActiveIndexOf(const QXRavxProcessor& other)
{
    const qsizetype active = other.indexOfLayer(other.m_activeLayer.get());
    if (active >= 0 && active < m_layers.size())
        setActiveLayer(m_layers[active]);
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::createSharpenLayerWithLevel(unsigned level, quint64 index)
{
    if (level == 0)
        return nullptr;
    auto layer = createLayerAtIndex(index);
    if (!layer)
        return nullptr;
    layer->removeAllLayers();
    const auto effect = QXIPEffectsProvider::createEffectWithIdentifier(kSharpenEffectIdentifier);
    const auto initial = initialLayer();
    const auto values = QXSharpenParameters::sharpenParametersForLevel(level, initial && initial->isRaw());
    if (effect && values) {
        const auto parameters = effect->parameters();
        const double ordered[] = { values->amount(), values->radius(), values->masking(), values->dehalo() };
        for (qsizetype i = 0; i < 4 && i < parameters.size(); ++i)
            parameters[i]->setValue(ordered[i]);
        layer->addEffect(effect);
    }
    doRavxLayersValidation();
    return layer;
}

// ---- limits (asked by callers; insertion does not enforce them)

bool QXRavxProcessor::canAddNewLayers() const
{
    return quint64(m_layers.size()) < QXLayerSettings::settings().layersLimit();
}

bool QXRavxProcessor::canAddNewFilters() const
{
    return canAddNewFilters(QXLayerSettings::settings());
}

bool QXRavxProcessor::canAddNewFilters(const QXLayerSettingsProtocol& settings) const
{
    const auto active = activeIPLayer();
    const quint64 filters = active ? quint64(active->layers().size()) : 0;
    return filters < settings.filtersLimit();
}

// ---- insertion, moves, duplication, removal

void QXRavxProcessor::addLayer(const std::shared_ptr<QXIPLayer>& layer, quint64 index)
{
    if (!layer || index > quint64(m_layers.size()) || indexOfLayer(layer) >= 0)
        return;
    layer->setProcessor(m_cppProcessor);
    layer->setParent(shared_from_this());
    // Pixels made in memory (a merge, a stamp, an erase result) get their file in the history
    // now, so every state taken of the layer names them and a redo can bring them back. The
    // initial layer needs none: a restore keeps the image that is open.
    layer->saveImageOrTexture();
    if (layer->level() != 0)
        layer->setLevel(0);
    m_layers.insert(qsizetype(index), layer);
    layer->setCropDescription(cropDescription());
    // Every filter down the tree gets this processor and its level again, in place.
    layer->validateSublayersForLayer(layer);
    doRavxLayersValidation();
    validateActiveLayerAndSkipStateDidChangeNotification(true);
    if (m_notify) {
        setNeedsDisplayWithInfo(QVariantMap { { kQXChangeTypeStateInfoKey, kQXImageProcessorLayersListDidChange } });
        QXNotificationCenter::defaultCenter().postOnMainThread(
            kQXImageProcessorLayersListDidChange, this, indexesInfo(kQXImageProcessorAddedLayersIndexes, qsizetype(index)));
    }
}

void QXRavxProcessor::moveLayer(const std::shared_ptr<QXIPLayer>& layer, quint64 index)
{
    const qsizetype from = indexOfLayer(layer);
    if (from < 0 || index >= quint64(m_layers.size()) || qsizetype(index) == from)
        return;
    registerStep(historyManager(), kMovedToPositionActionFormat.arg(layer->name()), QString::number(qint64(index) + 1));
    m_layers.move(from, qsizetype(index));
    // The whole stretch of the layer (it and its filters) moves: the pass rebuilds the engine
    // list from the first difference on.
    doRavxLayersValidation();
    validateActiveLayerAndSkipStateDidChangeNotification(false);
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorLayersArrangementDidChange, this);
    setNeedsDisplay();
}

bool QXRavxProcessor::canDuplicateLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    return indexOfLayer(layer) >= 0;
}

// A copy of the layer and its whole subtree, outside any tree: engine layers copied one by one,
// each wrapped again.
static std::shared_ptr<QXIPLayer> copyOfSubtree(const QXIPLayer& source)
{
    const auto& cpp = source.cppLayer();
    if (!cpp)
        return nullptr;
    auto copy = QXIPLayerFactory::layerWithCppLayer(cpp->copy(), nullptr, nullptr);
    if (!copy)
        return nullptr;
    copy->setName(source.name());
    copy->setIdentifier(source.identifier());
    copy->setHistoryTextureName(source.historyTextureName());
    copy->setPresetUUID(source.presetUUID());
    if (source.hidden())
        copy->setHidden(true);
    for (const auto& child : source.layers())
        if (const auto childCopy = copyOfSubtree(*child))
            copy->addLayer(childCopy);
    return copy;
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::duplicateLayer(const std::shared_ptr<QXIPLayer>& source)
{
    if (!canDuplicateLayer(source))
        return nullptr;
    if (source->hasMask())
        source->mask()->saveMaskForce(true);
    std::shared_ptr<QXIPLayer> copy;
    ravx::ImageTransformSettings kept;
    // The engine layers are read on the queue, where every write to them runs.
    performOnImageProcessingQueue(
        [&] {
            copy = copyOfSubtree(*source);
            if (copy)
                kept = copy->cppLayer()->transformSettings();
        },
        true);
    if (!copy)
        return nullptr;
    registerStep(historyManager(), kDuplicatedActionFormat.arg(source->name()));
    copy->setName(QStringLiteral("%1 %2").arg(QXSLocalization::localizedStringForKey(kCopyOfPrefixKey), source->name()));
    const qsizetype index = indexOfLayer(source) + 1;
    const bool notifyWas = m_notify;
    setNotify(false);
    addLayer(copy, quint64(index));
    // Insertion may reset the layer's transform; the copy keeps the source's.
    const auto cpp = copy->cppLayer();
    performOnImageProcessingQueue(
        [cpp, kept] {
            ravx::ImageTransformSettings settings = cpp->transformSettings();
            settings.transformMode = kept.transformMode;
            settings.transform = kept.transform;
            cpp->setTransformSettings(settings);
        },
        true);
    setNotify(notifyWas);
    if (m_notify) {
        setNeedsDisplayWithInfo(QVariantMap { { kQXChangeTypeStateInfoKey, kQXImageProcessorLayersListDidChange } });
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorLayersListDidChange, this,
                                                               indexesInfo(kQXImageProcessorAddedLayersIndexes, index));
    }
    setActiveLayer(copy);
    return copy;
}

bool QXRavxProcessor::canRemoveLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    return indexOfLayer(layer) >= 0 && m_layers.size() > 1;
}

void QXRavxProcessor::removeLayer(const std::shared_ptr<QXIPLayer>& given)
{
    // Held here: the argument may be the list's own element, gone once it is removed.
    const std::shared_ptr<QXIPLayer> layer = given;
    if (!canRemoveLayer(layer))
        return;
    registerStep(historyManager(), kDeletedActionFormat.arg(layer->name()));
    const qsizetype index = indexOfLayer(layer);
    const bool wasActive = activeIPLayer() == layer;
    const qsizetype nextActive = index > 0 ? index - 1 : 0;
    if (m_editedLayer && m_editedLayer->belongsTo(layer))
        setEditedLayer(nullptr);
    m_layers.removeAt(index);
    doRavxLayersValidation();
    if (wasActive) {
        m_activeLayer.reset();
        setActiveLayer(m_layers.value(nextActive));
    }
    if (m_notify) {
        setNeedsDisplayWithInfo(QVariantMap { { kQXChangeTypeStateInfoKey, kQXImageProcessorLayersListDidChange } });
        QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorLayersListDidChange, this,
                                                               indexesInfo(kQXRemovedLayersIndexes, index));
    }
}

void QXRavxProcessor::removeLastLayer()
{
    if (!m_layers.isEmpty())
        removeLayer(m_layers.last());
}

void QXRavxProcessor::forceRemoveLastLayer()
{
    if (!m_layers.isEmpty())
        m_layers.removeLast();
}

// ---- active and edited layer

void QXRavxProcessor::setActiveLayer(const std::shared_ptr<QXIPLayer>& layer, bool skipStateDidChangeNotification)
{
    if (indexOfLayer(layer) < 0 || activeIPLayer() == layer)
        return;
    registerStep(historyManager(), kActivatedActionFormat.arg(layer->name()));
    m_activeLayer = layer;
    if (m_editedLayer)
        setEditedLayer(canEditLayer(layer) ? layer : nullptr);
    validateActiveLayerAndSkipStateDidChangeNotification(skipStateDidChangeNotification);
    setNeedsDisplayWithInfo(QVariantMap { { kQXChangeTypeStateInfoKey, kQXImageProcessorActiveLayerDidChange } });
    QXNotificationCenter::defaultCenter().postOnMainThread(kQXImageProcessorActiveLayerDidChange, this);
}

void QXRavxProcessor::validateActiveLayerAndSkipStateDidChangeNotification(
    bool skipStateDidChangeNotification)
{
    // Layers above the active one take no part in rendering; with no active layer all do.
    const qsizetype active = indexOfLayer(m_activeLayer.get());
    const quint64 limit = active < 0 ? ~quint64(0) : quint64(active);
    for (qsizetype i = 0; i < m_layers.size(); ++i)
        m_layers[i]->setActive(limit >= quint64(i), skipStateDidChangeNotification);
}

bool QXRavxProcessor::canEditLayer(const std::shared_ptr<QXIPLayer>&) const
{
    return true;
}

void QXRavxProcessor::setEditedLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    if (layer == m_editedLayer || (layer && !canEditLayer(layer)))
        return;
    auto& center = QXNotificationCenter::defaultCenter();
    center.post(kQXImageProcessorEditedLayerWillChange, this);
    finishDrawing();
    m_editedLayer = layer;
    // While a layer is edited every request renders: a mask drawn without a history step leaves
    // the state ID, and so the preview cache's key, as it was.
    m_hasEditedLayer = layer != nullptr;
    center.post(kQXImageProcessorEditedLayerDidChange, this);
}

void QXRavxProcessor::finishDrawing()
{
    if (m_editedLayer)
        m_editedLayer->mask()->finishDrawing();
}

std::shared_ptr<QXIPLayer> QXRavxProcessor::getLastTextureLayer() const
{
    if (!m_activeLayer)
        return nullptr;
    const qsizetype active = indexOfLayer(m_activeLayer.get());
    for (qsizetype i = active; i >= 0; --i)
        if (!m_layers[i]->isAdjustmentLayer() && m_layers[i]->isEnabled())
            return m_layers[i];
    return initialLayer();
}
