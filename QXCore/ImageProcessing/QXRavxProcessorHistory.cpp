/*
 * Turns the document's layers into the dictionary a history step stores, and brings the live layer
 * list back to such a dictionary. Saving collects crop, orientation, initial layer and top-level
 * layers, and has the manager write them. Restoring reads the file, makes every check that can
 * refuse, and only then changes the document: orientation and crop first, then the initial layer,
 * then the list slot by slot. Live layers are reused when their state identifier matches an entry,
 * so a small step rebuilds little. Saving, restoring and removing act only for the manager this
 * processor itself holds.
 */
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include "Frameworks/QXClasses/QXWindowsPath.h"
#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"
#include "QXCore/ImageProcessing/Layers/QXOutsideTexturePath.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/Services/History/QXClearHistoryHelper.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

#include <QFileInfo>

#include <typeinfo>

// The processor as the history's delegate: the state file of a step holds the crop, the
// orientation, the initial layer and every top-level layer as layer-state dictionaries.
// State files may come from a project package made elsewhere, so a state is taken only when
// every file name in it is a name this history generates, and its texture and file paths
// lead only to the history's texture cache or into its resources folder.

namespace {

// Accepts a generated raster name or the one fixed middle-bracket file name. Only textures come
// through here; mask names must be raster names, so the fixed name is refused for a mask.
bool isGeneratedResourceName(const QString& name)
{
    return QXLayerMask::isValidRasterName(name) || name == QXRavxProcessor::kQXCachedMiddleBracketFileName;
}

// Checks one layer entry and, through recursion, its sublayers at every depth; a single bad name
// rejects the whole entry. A missing or empty name passes, because it leads to no file, while a
// value that is not a string fails.
bool layerNamesAreSafe(const QVariantMap& layer)
{
    const auto safeName = [&](const QString& key, bool texture) {
        if (!layer.contains(key))
            return true;
        const QVariant value = layer.value(key);
        if (value.typeId() != QMetaType::QString)
            return false;
        const QString name = value.toString();
        return name.isEmpty() || (texture ? isGeneratedResourceName(name) : QXLayerMask::isValidRasterName(name));
    };
    if (!safeName(QXLayerState::kHistoryMaskNameKey, false) || !safeName(QXLayerState::kHistoryTextureNameKey, true))
        return false;
    // Without a stored name, a compressed texture's file name becomes one when it is read.
    if (!layer.contains(QXLayerState::kHistoryTextureNameKey)) {
        // QFileInfo splits at backslashes only on Windows, so a path saved there needs its own
        // splitting elsewhere: taken whole, "C:\a\b.x" would count as one long file name and be
        // refused.
        const QString path = layer.value(QXLayerState::kTexturePathKey).toString();
        const QString last = isWinPath(path) ? lastWinPathComponent(path) : QFileInfo(path).fileName();
        // The suffix is lowered before the comparison, so the same extension in capitals is
        // checked too. Paths with other extensions are left alone here, since their file name
        // never becomes the stored name.
        if (QFileInfo(last).suffix().toLower() == QXIPLayer::kQXCompressedImageDataExtension
            && !isGeneratedResourceName(last))
            return false;
    }
    for (const QVariant& sublayer : QXLayerState::mapsOf(layer.value(QXLayerState::kSubLayersStatesKey)))
        if (!layerNamesAreSafe(sublayer.toMap()))
            return false;
    return true;
}

using Resolver = QXLayerState::PathResolver;

// The paths of file-carrying optional data, passed through the resolver; a path it does not
// resolve is emptied, so the effect finds no file rather than reading one from elsewhere.
QVariantMap withResolvedDataPaths(QVariantMap layer, const Resolver& resolve)
{
    // An empty path stays empty without asking the resolver. A path without a result becomes an
    // empty string, not a missing key, so the record keeps its shape.
    const auto resolved = [&](const QString& path) { return path.isEmpty() ? path : resolve(path).value_or(QString()); };
    if (layer.contains(QXLayerState::kEffectsArrayKey)) {
        QVariantList effects = layer.value(QXLayerState::kEffectsArrayKey).toList();
        for (QVariant& effectValue : effects) {
            if (effectValue.typeId() != QMetaType::QVariantMap)
                continue;
            // QVariant hands out copies of its maps. A changed path therefore reaches the returned
            // layer only because each level is put back into the one above: values into the
            // record, records into the effect, the effect into the list, the list into the layer.
            QVariantMap effect = effectValue.toMap();
            QVariantMap records = effect.value(QXLayerState::kParametersKey).toMap();
            for (auto record = records.begin(); record != records.end(); ++record) {
                QVariantMap values = record.value().toMap();
                const qint64 type = values.value(QXLayerState::kOptionalDataTypeKey).toLongLong();
                if (!values.contains(QXLayerState::kOptionalDataKey))
                    continue;
                if (type == QXIPParameter::OptionalDataFilePath) {
                    values.insert(QXLayerState::kOptionalDataKey,
                                  resolved(values.value(QXLayerState::kOptionalDataKey).toString()));
                } else if (type == QXIPParameter::OptionalDataFileInfo) {
                    // File information is a map of its own: only its path entry is replaced, and
                    // whatever else it holds is kept.
                    QVariantMap info = values.value(QXLayerState::kOptionalDataKey).toMap();
                    info.insert(QXIPParameter::kQXParameterOptionalDataPathKey,
                                resolved(info.value(QXIPParameter::kQXParameterOptionalDataPathKey).toString()));
                    values.insert(QXLayerState::kOptionalDataKey, info);
                } else {
                    // Other kinds of optional data carry no path to resolve, so the record is left
                    // as it was read.
                    continue;
                }
                record.value() = values;
            }
            // Written back only where parameters were present, so an effect saved without them
            // does not gain an empty map.
            if (effect.contains(QXLayerState::kParametersKey))
                effect.insert(QXLayerState::kParametersKey, records);
            effectValue = effect;
        }
        layer.insert(QXLayerState::kEffectsArrayKey, effects);
    }
    if (layer.contains(QXLayerState::kSubLayersStatesKey)) {
        QVariantList sublayers = layer.value(QXLayerState::kSubLayersStatesKey).toList();
        for (QVariant& sublayer : sublayers)
            if (sublayer.typeId() == QMetaType::QVariantMap)
                sublayer = withResolvedDataPaths(sublayer.toMap(), resolve);
        layer.insert(QXLayerState::kSubLayersStatesKey, sublayers);
    }
    return layer;
}

// Each substate gets the resolver itself, since it is set state by state; setting it on the top
// one alone would leave the sublayers' states without it.
void setResolverRecursively(QXLayerState& state, const Resolver& resolve)
{
    state.setPathResolver(resolve);
    for (const auto& substate : state.subLayersStates())
        setResolverRecursively(*substate, resolve);
}

// Gives null when the layer has no state or one of another class. Callers test for that and skip
// the layer or the comparison.
std::shared_ptr<QXLayerState> stateOf(QXIPLayer& layer)
{
    return std::dynamic_pointer_cast<QXLayerState>(layer.state());
}

} // namespace

// Both managers are locked before the member is overwritten, because the comparison needs the old
// one. The delegate is set only on a manager that is new here, and weakly, so the manager does not
// keep the processor alive. The processor must already be owned by a shared_ptr, otherwise
// weak_from_this gives an empty delegate.
void QXRavxProcessor::setHistoryManager(std::weak_ptr<QXHistoryManagerProtocol> manager)
{
    const auto next = manager.lock();
    const auto current = m_historyManager.lock();
    m_historyManager = std::move(manager);
    if (next && next != current)
        next->setDelegate(std::weak_ptr<QXRavxProcessor>(weak_from_this()));
}

// ---- saving

QVariantMap QXRavxProcessor::historyStateDictionary()
{
    QVariantMap state;
    // Crop and orientation are written only when they differ from the default. Restoring reads a
    // missing crop as no crop and a missing orientation as 1, so the two sides must change
    // together.
    if (const auto crop = cropDescription())
        state.insert(kQXHistoryCropDescriptionKey, crop->cropDescriptionDictionary());
    if (orientation() != 1)
        state.insert(kQXHistoryDictionaryOrientationKey, qint64(orientation()));
    if (const auto initial = initialLayer())
        if (const auto initialState = stateOf(*initial))
            state.insert(kQXHistoryInitialLayerDictionaryKey, initialState->serialize());
    // The index counts top-level layers only. Without an active layer among them the not-found
    // value is stored, since a missing key would be read back as 0, the first layer.
    const qsizetype active = indexOfLayer(activeLayer().get());
    state.insert(kQXHistoryActiveLayerIndexKey, active >= 0 ? qint64(active) : kQXHistoryNotFoundIndex);
    QVariantList layers;
    for (const auto& layer : m_layers)
        if (const auto layerState = stateOf(*layer))
            layers.append(layerState->serialize());
    state.insert(kQXHistoryLayersKey, layers);
    return state;
}

// The completion, when given, runs before this returns and exactly once: with nullopt if the
// manager is not the processor's own, if there is no initial layer, or if the write failed, and
// otherwise with the state.
void QXRavxProcessor::historyManagerSaveStateForHistoryWithUUID(QXHistoryManagerProtocol& manager, const QString& uuid,
                                                                const QXHistoryStateCompletion& completion)
{
    const auto own = historyManager();
    // Without an image there is no state to come back to.
    if (own.get() != &manager || !initialLayer()) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    QVariantMap state = historyStateDictionary();
    QXError error;
    const bool written = manager.writeStateWithUUID(uuid, state, &error);
    if (!written)
        QXLOG(QStringLiteral("The history state %1 was not written: %2").arg(uuid, error.localizedDescription()));
    if (!completion)
        return;
    if (!written) {
        completion(std::nullopt);
        return;
    }
    // Added after the write, so the hash goes to the caller but is not part of the stored file.
    state.insert(kQXHistoryStateHashKey, stateHashWithCropInfo(true));
    completion(state);
}

// ---- file names and removal

bool QXRavxProcessor::stateNamesAreSafe(const QVariantMap& state)
{
    // The initial layer is stored apart from the list, so it is checked separately. A state
    // lacking either part passes for that part.
    if (state.contains(kQXHistoryInitialLayerDictionaryKey)
        && !layerNamesAreSafe(state.value(kQXHistoryInitialLayerDictionaryKey).toMap()))
        return false;
    for (const QVariant& layer : QXLayerState::mapsOf(state.value(kQXHistoryLayersKey)))
        if (!layerNamesAreSafe(layer.toMap()))
            return false;
    return true;
}

// The state is read here only to check its names; the helper then goes by the identifier again.
// Nullopt means the list could not be made (no manager, unreadable state, refused name), which is
// different from a state that uses no textures.
std::optional<QStringList> QXRavxProcessor::allTexturesFromStateUUID(const QString& uuid)
{
    const auto own = historyManager();
    if (!own)
        return std::nullopt;
    const std::optional<QVariantMap> state = own->stateWithUUID(uuid, nullptr);
    if (!state)
        return std::nullopt;
    if (!stateNamesAreSafe(*state)) {
        QXLOG(QStringLiteral("The history state %1 names files outside its resources; none of them is used").arg(uuid));
        return std::nullopt;
    }
    return QXClearHistoryHelper::allTexturesFromStateUUID(uuid, own->historyPath(), own.get());
}

std::optional<QStringList> QXRavxProcessor::historyManagerAllTexturesFromStateUUID(QXHistoryManagerProtocol&,
                                                                                   const QString& uuid)
{
    // The manager that asks is ignored: the list comes from the processor's own one. Removal, in
    // contrast, does nothing for any other manager.
    return allTexturesFromStateUUID(uuid);
}

void QXRavxProcessor::historyManagerRemoveStateForUUID(QXHistoryManagerProtocol& manager, const QString& uuid)
{
    if (historyManager().get() != &manager)
        return;
    QXClearHistoryHelper::removeStateWithUUID(uuid, manager, *this);
}

// ---- restoring

std::shared_ptr<QXIPLayer> QXRavxProcessor::findLayerWithState(const QXLayerState& state,
                                                               const QList<std::shared_ptr<QXIPLayer>>& layers)
{
    // Layers without a state and states without an identifier never match; otherwise two
    // unidentified layers would be taken for the same one. With duplicates, the first in list
    // order wins.
    for (const auto& layer : layers) {
        const auto current = layer ? layer->state() : nullptr;
        if (current && !state.identifier().isEmpty() && current->identifier() == state.identifier())
            return layer;
    }
    return nullptr;
}

// Walks the entries by position and makes slot i of the live list fit entry i by keeping, moving,
// replacing or creating a layer, then trims what is left over. A refusal leaves the document
// untouched. The completion runs before this returns.
void QXRavxProcessor::historyManagerRestoreStateForUUID(QXHistoryManagerProtocol& manager,
                                                        const std::optional<QString>& uuid,
                                                        const QXHistoryStateCompletion& completion)
{
    const auto own = historyManager();
    // An empty reason refuses without a log line, as for a manager that is not this processor's.
    // The lambda captures by reference and is used only during this call.
    const auto refuse = [&](const QString& why) {
        if (!why.isEmpty())
            QXLOG(why);
        if (completion)
            completion(std::nullopt);
    };
    if (own.get() != &manager)
        return refuse({});
    // Everything that can refuse is checked before the document changes.
    if (!uuid)
        return refuse(QStringLiteral("No history state to restore"));
    QXError error;
    const std::optional<QVariantMap> file = manager.stateWithUUID(*uuid, &error);
    if (!file)
        return refuse(QStringLiteral("The history state %1 cannot be read: %2").arg(*uuid, error.localizedDescription()));
    const QVariant layersValue = file->value(kQXHistoryLayersKey);
    const QVariant initialValue = file->value(kQXHistoryInitialLayerDictionaryKey);
    // A key may be missing, but if present it must have the right type. A state without a layer
    // list thus counts as an empty one.
    if ((file->contains(kQXHistoryLayersKey) && layersValue.typeId() != QMetaType::QVariantList)
        || (file->contains(kQXHistoryInitialLayerDictionaryKey) && initialValue.typeId() != QMetaType::QVariantMap))
        return refuse(QStringLiteral("The history state %1 is damaged").arg(*uuid));
    if (!stateNamesAreSafe(*file))
        return refuse(QStringLiteral("The history state %1 names files outside its resources").arg(*uuid));

    // The resolver is handed to layer states that can outlive this call, so it holds the manager
    // weakly and the resources path by value.
    const std::weak_ptr<QXHistoryManagerProtocol> weakHistory = own;
    const QString resources = manager.resourcesPath();
    const Resolver resolve = [weakHistory, resources](const QString& path) -> std::optional<QString> {
        // The layer reads the cache's copy itself; a package's source is never copied again.
        if (const auto history = weakHistory.lock())
            if (history->cachedPathForTextureWithPath(path))
                return path;
        return QXOutsideTexturePath::resolvedPath(path, resources);
    };
    // Paths inside effects are resolved in the dictionary before the state is built from it; the
    // state and its substates receive the resolver afterwards.
    const auto read = [&](const QVariantMap& entry, const std::shared_ptr<QXIPLayer>& layer) {
        auto state = QXLayerState::initWithDic(withResolvedDataPaths(entry, resolve), layer);
        setResolverRecursively(*state, resolve);
        return state;
    };
    // A light reading without sublayers or effects, and without a layer to belong to. It is needed
    // before the layer exists, to tell which kind to create.
    const auto readTextureFields = [&](const QVariantMap& entry) {
        auto state = QXLayerState::initWithoutSublayersAndEffectsFromInfo(entry);
        state->setPathResolver(resolve);
        return state;
    };

    // Posted after the last possible refusal, so observers hear of it only when the document is
    // really about to change.
    QXNotificationCenter::defaultCenter().post(kQXHistoryStateWillRestoreNotification, this);
    auto& center = QXNotificationCenter::defaultCenter();

    setOrientation(file->contains(kQXHistoryDictionaryOrientationKey)
                       ? quint64(file->value(kQXHistoryDictionaryOrientationKey).toLongLong())
                       : 1);
    if (file->value(kQXHistoryCropDescriptionKey).typeId() == QMetaType::QVariantMap) {
        QXTCropDescription crop(file->value(kQXHistoryCropDescriptionKey).toMap());
        // A crop is tied to the image size it was made for. One saved at 4000 by 3000 is converted
        // when the canvas is now 2000 by 1500; with no canvas size yet, it is taken as saved.
        const QSizeF canvas = canvasSize();
        if (!canvas.isEmpty() && crop.imageSize() != canvas)
            crop.convertToImageSize(canvas);
        setCropDescription(crop);
    } else {
        setCropDescription(std::nullopt);
    }

    QVariantList entries = QXLayerState::mapsOf(layersValue);
    qint64 activeIndex = file->value(kQXHistoryActiveLayerIndexKey).toLongLong();
    if (file->contains(kQXHistoryInitialLayerDictionaryKey)) {
        QVariantMap initialEntry = initialValue.toMap();
        if (const auto initial = initialLayer()) {
            // The image open now wins over the one the state was saved with.
            const QString current = initial->textureURL();
            if (!current.isEmpty() && current != initialEntry.value(QXLayerState::kTexturePathKey).toString())
                initialEntry.insert(QXLayerState::kTexturePathKey, current);
            auto initialState = read(initialEntry, initial);
            initialState->setInitialLayer(true);
            initial->setState(initialState);
        }
        // If the initial layer is to be the first one but the saved list starts with another, it
        // is put in front and the active index moves along: 1 becomes 2. The not-found value is no
        // position and must not be shifted.
        if (useInitialLayerAsFirst() && !entries.isEmpty()) {
            const QString identifier = initialValue.toMap().value(QXLayerState::kIdentifierKey).toString();
            if (identifier != entries.first().toMap().value(QXLayerState::kIdentifierKey).toString()) {
                entries.prepend(initialValue);
                if (activeIndex != kQXHistoryNotFoundIndex)
                    ++activeIndex;
            }
        }
    }

    // A copy of the list from before the loop, so layers made during the restore are not
    // candidates for a match. It also keeps removed layers alive until the end.
    const QList<std::shared_ptr<QXIPLayer>> before = m_layers;
    std::shared_ptr<QXLayerState> restoredActive;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QVariantMap entry = entries[i].toMap();
        const bool createdHere = i >= m_layers.size();
        if (createdHere) {
            const auto textureFields = readTextureFields(entry);
            if (textureFields->isTexture()) {
                if (const auto created = createImageLayerAtIndex(quint64(m_layers.size())))
                    created->setTextureState(textureFields);
            } else {
                createLayer();
            }
            // Creation can leave the list as short as before. Stopping here keeps the access to
            // slot i below within bounds.
            if (i >= m_layers.size()) {
                QXLOG(QStringLiteral("The history state %1 has more layers than can be made").arg(*uuid));
                break;
            }
        }
        std::shared_ptr<QXIPLayer> layer = m_layers[i];
        auto state = read(entry, layer);

        // Both comparisons need the layer's old state, so they come before anything in this slot
        // is moved, replaced or given its new state.
        if (layer == activeIPLayer() && i == activeIndex) {
            const auto current = stateOf(*layer);
            if (current && current->historyTextureName() != state->historyTextureName())
                center.postOnMainThread(kQXImageProcessorActiveLayerDidChange, this);
        }
        // Only layers below the active one count: with active index 2 and four layers, slots 0 and
        // 1 are compared. The size test leaves out an index beyond the list as it stands now.
        if (activeIndex < m_layers.size() && i < activeIndex) {
            const auto current = stateOf(*layer);
            if (current && current->stateHash() != state->stateHash())
                center.postOnMainThread(kQXImageProcessorBottomLayersDidChange, this);
        }

        auto match = findLayerWithState(*state, before);
        if (match && indexOfLayer(match) < 0)
            match.reset(); // taken out earlier in this restore
        if (match == layer) {
            // Unchanged since the save.
        } else if (match) {
            // Live layers A, B, C and saved entries B, A: slot 0 moves B to the front, giving B,
            // A, C; slot 1 then finds A in place; C is trimmed after the loop. A matched layer
            // keeps its own state, and the one read from the file is not applied to it.
            moveLayer(match, quint64(i));
            layer = match;
        } else {
            const QXIPLayer& present = *layer;
            // The class is compared exactly, so a layer of a class derived from either one is
            // neither case: it stays and just receives the state.
            const bool isImageLayer = typeid(present) == typeid(QXIPImageLayer);
            // A layer made above for this very entry already is of the kind it needs.
            const bool isPlainLayer = typeid(present) == typeid(QXIPLayer) && !createdHere;
            std::shared_ptr<QXIPLayer> replacement;
            // The new layer comes first, so the list never runs short of its last layer.
            if (isImageLayer && !state->isTexture()) {
                replacement = createLayerAtIndex(quint64(i));
            } else if (isPlainLayer && state->isTexture()) {
                replacement = createImageLayerAtIndex(quint64(i));
                if (replacement)
                    replacement->setTextureState(readTextureFields(entry));
            }
            // The old layer is removed only once its replacement exists. The state is read again
            // because it was built for the old layer and has to belong to the new one.
            if (replacement) {
                removeLayer(layer);
                layer = replacement;
                state = read(entry, layer);
            }
            layer->setState(state);
        }
        // Uses the layer that ended up in the slot, after any move or replacement. An index
        // outside the entries makes no layer active here and leaves restoredActive empty.
        if (i == activeIndex) {
            setActiveLayer(layer);
            restoredActive = state;
        }
    }
    // The count is compared after each removal, because a removal that has no effect would
    // otherwise keep this loop running forever.
    while (m_layers.size() > entries.size()) {
        const qsizetype count = m_layers.size();
        removeLastLayer();
        if (m_layers.size() >= count)
            break; // the list keeps its last layer
    }
    // Comes after the trimming, which may have taken the active layer away, and also covers a
    // saved index that fitted no entry.
    validateActiveLayerAndSkipStateDidChangeNotification(true);

    // The flag works once and is cleared before queueing. The empty trip through the processing
    // queue puts the notification behind the work queued before it, and a processor gone by then
    // posts nothing.
    if (m_needProgressForChangingState) {
        m_needProgressForChangingState = false;
        const std::weak_ptr<QXRavxProcessor> weak = weak_from_this();
        performOnImageProcessingQueue(
            [weak] {
                qxdispatch::asyncMain(whileAlive(weak, [](const auto& self) {
                    QXNotificationCenter::defaultCenter().post(
                        kQXImageProcessorHardStateFinishChangeNotification, self.get());
                }));
            },
            false);
    }
    // The caller gets the dictionary as it was read, without the converted crop or an initial
    // entry put in front, and before the notification below.
    if (completion)
        completion(*file);
    // Sent only if an entry became active. QVariant finds a value by its exact type, so the
    // pointer is cast to the protocol type, and receivers have to ask for that same type.
    if (restoredActive)
        center.post(kQXHistoryStateDidRestoreNotification, this,
                    { { kQXHistoryStateKey,
                        QVariant::fromValue(std::static_pointer_cast<QXLayerStateModelProtocol>(restoredActive)) } });
}
