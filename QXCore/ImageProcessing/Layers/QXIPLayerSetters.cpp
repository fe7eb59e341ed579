// The layer's own settings: switches, amounts, blend mode, name, hidden flag, the preset and
// workspace associations, the cached state, and the queries over them.
#include "Frameworks/QXServices/QXLogger.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXLayerStateModelProtocol.h"
#include "QXCore/Services/Workspaces/QXWorkspace.h"

#include <QQueue>

#include <cmath>
#include <limits>

namespace {

// 100 × value as the history shows it: truncated toward zero (amount) or rounded with halves
// away from zero after narrowing to float (effects amount). Values are finite here.
qint64 truncatedPercent(double value)
{
    // 0.297 gives 29 and -0.297 gives -29.
    return qint64(std::trunc(100.0 * value));
}

qint64 roundedPercent(double value)
{
    // 0.125 gives 12.5 and so 13; -0.125 gives -13.
    return qint64(std::lround(float(100.0 * value)));
}

QString signedPercentText(double value, qint64 percent)
{
    // The minus comes with the number itself, so only the plus has to be added: 0.5 gives "+50",
    // and 0 stays without a sign. The sign follows the value, not the percent, so 0.001 shows as
    // "+0".
    return QStringLiteral("%1%2").arg(value > 0 ? QStringLiteral("+") : QString()).arg(percent);
}

// Amounts are fractions; a value beyond any sensible range, or not a number, is refused
// (it would reach the engine as a NaN or infinite opacity).
bool isUsableAmount(double value)
{
    // The bound also keeps 100 × value below 1e8, which fits the long that lround returns.
    return std::isfinite(value) && std::fabs(value) < 1e6;
}

} // namespace

// ---- switches

void QXIPLayer::updateCppLayerEnabledState()
{
    if (!shouldUpdateCppLayerEnabledState())
        return;
    // A hidden filter counts as deleted for rendering as well: it stays in the tree and the
    // engine list (so showing it again or undoing brings it back) but draws nothing.
    const bool enabled = m_active && m_enabled && !m_hidden;
    // The block may run after this method has returned. It therefore takes the computed flag and
    // the engine layer by value, and does nothing once the layer itself is gone.
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    const auto engine = m_cppLayer;
    performOnParentProcessingQueueBlock(
        [weak, engine, enabled] {
            if (weak.lock() && engine && engine->isEnabled() != enabled)
                engine->setEnabled(enabled);
        },
        false);
}

void QXIPLayer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // The step is registered while m_enabled still has its old value, and the cached state is
    // dropped because it describes the layer before the change. The other setters here keep the
    // same order: check, history, state, field, engine, notifications.
    registerHistory((enabled ? kQXEnabledActionFormat : kQXDisabledActionFormat).arg(m_name));
    setState(nullptr);
    m_enabled = enabled;
    enabledStateDidChange();
    climb({ { kQXChangeTypeStateInfoKey, kQXImageLayerEnableStateDidChange },
            { kQXImageLayerEnableStateDidChange, enabled } });
    post(kQXImageLayerEnableStateDidChange, this);
}

// Unlike setEnabled this registers no history and leaves the cached state alone. The skip flag
// holds back just the message to the parents; observers of the layer are still told.
void QXIPLayer::setActive(bool active, bool skipStateDidChangeNotification)
{
    if (active == m_active)
        return;
    m_active = active;
    updateCppLayerEnabledState();
    if (!skipStateDidChangeNotification)
        climb({ { kQXChangeTypeStateInfoKey, kQXImageLayerEnableStateDidChange },
                { kQXImageLayerEnableStateDidChange, active } });
    post(kQXImageLayerEnableStateDidChange, this);
}

void QXIPLayer::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    registerHistory((hidden ? kQXDeletedActionFormat : kQXAddedFilterActionFormat).arg(m_name));
    m_hidden = hidden;
    enabledStateDidChange();
    // Clearing the workspace registers no history step of its own. The resetState after it drops
    // the preset association along with the cached state.
    setWorkspace(nullptr);
    resetState();
    // Senders are whole objects (a layer, the processor), not one of their bases.
    post(kQXLayerDidChangeSublayersNotification, dynamic_cast<const void*>(parent().get()));
    climb({ { kQXChangeTypeStateInfoKey, kQXLayerDidChangeSublayersNotification } });
}

// ---- amounts and blend mode

void QXIPLayer::setAmount(double amount)
{
    if (amount == m_amount)
        return;
    // NaN compares unequal to everything, itself included, so it passes the equality check above
    // and has to be caught here, before history or engine see it.
    if (!isUsableAmount(amount)) {
        QXLOG(QStringLiteral("layer amount refused: %1").arg(amount));
        return;
    }
    const QString format = isDodgeBurnOverlayLayer() ? kQXAmountActionFormat : kQXOpacityActionFormat;
    registerHistory(format.arg(m_name), signedPercentText(amount, truncatedPercent(amount)));
    // The false keeps the preset association: a changed amount drops the cached state but the
    // layer still counts as made from its preset.
    resetState(false);
    m_amount = amount;
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    const auto engine = m_cppLayer;
    performOnParentProcessingQueueBlock(
        [weak, engine, amount] {
            if (weak.lock() && engine)
                engine->setOpacity(float(amount));
        },
        false);
    post(kQXImageLayerAmountDidChange, this);
    climb({ { kQXChangeTypeStateInfoKey, kQXImageLayerAmountDidChange }, { kQXImageLayerAmountDidChange, amount } });
}

void QXIPLayer::setEffectsAmount(double amount)
{
    if (amount == m_effectsAmount)
        return;
    if (!isUsableAmount(amount)) {
        QXLOG(QStringLiteral("layer filters amount refused: %1").arg(amount));
        return;
    }
    // Shown rounded, where setAmount truncates: 0.297 appears as +30 here and as +29 there.
    registerHistory(kQXFiltersAmountActionFormat.arg(m_name), signedPercentText(amount, roundedPercent(amount)));
    resetState(false);
    m_effectsAmount = amount;
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    const auto engine = m_cppLayer;
    performOnParentProcessingQueueBlock(
        [weak, engine, amount] {
            if (weak.lock() && engine)
                engine->setEffectAmount(float(amount));
        },
        false);
    post(kQXImageLayerEffectsAmountDidChange, this);
    climb({ { kQXChangeTypeStateInfoKey, kQXImageLayerEffectsAmountDidChange },
            { kQXImageLayerEffectsAmountDidChange, amount },
            { kQXProcessingSyncNotifyKey, true } });
}

// Made on first use, so callers get a mode even for a layer that was never given one. Reading
// m_blendMode directly has no such guarantee.
std::shared_ptr<QXBlendMode> QXIPLayer::blendMode()
{
    if (!m_blendMode)
        m_blendMode = std::make_shared<QXBlendMode>();
    return m_blendMode;
}

// Needs m_blendMode to be set already, as it is dereferenced without a check. An identifier
// without an engine number leaves the engine's mode as it is.
void QXIPLayer::pushBlendModeToEngine()
{
    const std::optional<int> number = QXBlendMode::engineBlendModeForIdentifier(m_blendMode->identifier());
    if (!number)
        return;
    const std::weak_ptr<QXIPLayer> weak = weak_from_this();
    const auto engine = m_cppLayer;
    performOnParentProcessingQueueBlock(
        [weak, engine, mode = *number] {
            if (weak.lock() && engine)
                engine->setBlendMode(mode);
        },
        false);
}

void QXIPLayer::setBlendMode(const std::shared_ptr<QXBlendMode>& blendMode)
{
    // The same object is let through while the modified flag is off, so choosing the current mode
    // explicitly can still set the flag. A null mode is ignored.
    if (!blendMode || (blendMode == m_blendMode && m_blendModeModified))
        return;
    registerHistory(kQXBlendActionFormat.arg(m_name), QXSLocalization::localizedStringForKey(blendMode->identifier()));
    setState(nullptr);
    m_blendMode = blendMode;
    pushBlendModeToEngine();
    // Comes after m_blendMode is set, because setBlendModeModified announces the current mode
    // itself. Returning to normal does not clear the flag.
    if (blendMode->identifier() != QXBlendMode::kQXBlendModeNormal)
        setBlendModeModified(true);
    climb({ { kQXChangeTypeStateInfoKey, kQXImageLayerBlendModeDidChange },
            { kQXImageLayerBlendModeDidChange, QVariant::fromValue(blendMode) } });
    post(kQXImageLayerBlendModeDidChange, this,
         { { kQXBlendUserInfoKey, QVariant::fromValue(blendMode) },
           { kQXAdjustmentLayerUserInfoKey, QVariant::fromValue(std::shared_ptr<QXLayerProtocol>(weak_from_this().lock())) } });
}

void QXIPLayer::setBlendModeModified(bool modified)
{
    if (modified == m_blendModeModified)
        return;
    setState(nullptr); // the flag is part of the layer's state
    m_blendModeModified = modified;
    // Goes through blendMode() because the flag can change before a mode was ever set.
    const auto mode = blendMode();
    climb({ { kQXChangeTypeStateInfoKey, kQXImageLayerBlendModeDidChange },
            { kQXImageLayerBlendModeDidChange, QVariant::fromValue(mode) } });
    post(kQXImageLayerBlendModeDidChange, this,
         { { kQXBlendUserInfoKey, QVariant::fromValue(mode) },
           { kQXAdjustmentLayerUserInfoKey, QVariant::fromValue(std::shared_ptr<QXLayerProtocol>(weak_from_this().lock())) } });
}

// ---- name and associations

void QXIPLayer::setName(const QString& name)
{
    // Texts are values here: the same text again is no change and no history step.
    if (name == m_name && name.isNull() == m_name.isNull())
        return;
    registerHistory(kQXRenameActionFormat.arg(m_name), name);
    setState(nullptr);
    m_name = name;
    post(kQXLayerDidChangeNameNotification, this);
}

void QXIPLayer::updateNameWithPrefix(const QString& prefix)
{
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the prefix
    // stays text. The change goes through setName and thus becomes a history step.
    setName(QStringLiteral("%1 %2").arg(prefix, m_name));
}

void QXIPLayer::setPresetUUID(const QString& uuid)
{
    // A null text means no preset. QString treats null and empty as equal, so the null test is
    // needed to tell them apart.
    if (uuid == m_presetUUID && uuid.isNull() == m_presetUUID.isNull())
        return;
    const bool hadOne = !m_presetUUID.isNull();
    m_presetUUID = uuid;
    post(uuid.isNull() && hadOne ? kQXLayerPresetDidReset : kQXLayerPresetDidSet, this);
}

void QXIPLayer::setWorkspace(std::shared_ptr<QXWorkspace> workspace)
{
    // The flag stops re-entry: replacing the layers below can lead back here, as setHidden does
    // when it clears the workspace, and that would undo the selection in progress.
    if (workspace == m_workspace || m_changingWorkspace)
        return;
    if (workspace && m_workspace && workspace->identifier() == m_workspace->identifier())
        return;
    m_changingWorkspace = true;
    if (workspace) {
        // Choosing a workspace is a history step, clearing one is not.
        registerHistory(kQXWorkspaceSelectedActionFormat.arg(workspace->localizedName()));
        m_workspace.reset();
        // When the workspace already shares this layer's sublayers there is nothing to replace,
        // and the cached state and preset stay. Otherwise entries that are not QXIPLayer are left
        // out of the new list.
        if (workspace->subLayers() != subLayers()) {
            Layers layers;
            for (const auto& layer : workspace->subLayers()) {
                if (auto ipLayer = std::dynamic_pointer_cast<QXIPLayer>(layer))
                    layers.append(std::move(ipLayer));
            }
            setLayers(layers);
            resetState();
        }
    }
    m_workspace = std::move(workspace);
    // Posted with the flag still set, so an observer that calls setWorkspace during the post is
    // ignored.
    post(kQXLayerWorkspaceDidChangeNotification, this);
    m_changingWorkspace = false;
}

// ---- state cache

void QXIPLayer::setState(const std::shared_ptr<QXLayerStateModelProtocol>& state)
{
    if (state == m_state)
        return;
    if (state && m_state && state->identifier() == m_state->identifier())
        return;
    // The old state goes first and the new one is stored after updateLayer. The setters of this
    // layer call setState(nullptr), so a state stored earlier would be wiped by the very values it
    // applies.
    m_state.reset();
    if (state) {
        state->updateLayer(*this);
        m_state = state;
    }
}

void QXIPLayer::resetState(bool resetPreset)
{
    setState(nullptr);
    if (resetPreset)
        setPresetUUID(QString());
}

// Clears the cached state here and in the chain of parent layers, since a parent's state covers
// its sublayers. The walk ends at the first parent that is not a QXIPLayer, such as the processor.
void QXIPLayer::resetStateAscending()
{
    setState(nullptr);
    auto layer = std::dynamic_pointer_cast<QXIPLayer>(parent());
    while (layer) {
        layer->setState(nullptr);
        layer = std::dynamic_pointer_cast<QXIPLayer>(layer->parent());
    }
}

// ---- queries

QXIPLayer::Layers QXIPLayer::visibleLayers() const
{
    // Returns a new list in tree order. An index into it is not an index into m_subLayers once a
    // layer before it is hidden.
    Layers visible;
    for (const auto& layer : m_subLayers) {
        if (!layer->hidden())
            visible.append(layer);
    }
    return visible;
}

// Names run from the layer outwards: "C" under a parent whose full name is "B A" gives "C B A". An
// empty name passes the parent's through, and a parent without a full name ends the chain.
std::optional<QString> QXIPLayer::fullName() const
{
    if (!m_hasEffectsList)
        return std::nullopt;
    const auto parentNode = parent();
    const std::optional<QString> parentName = parentNode ? parentNode->fullName() : std::nullopt;
    if (!parentName)
        return m_name;
    if (m_name.isEmpty())
        return parentName;
    return QStringLiteral("%1 %2").arg(m_name, *parentName);
}

// The block writes to a local by reference, so the call has to wait for it. An adjustment layer
// has no picture of its own and answers for its base image layer.
bool QXIPLayer::hasSky() const
{
    bool sky = false;
    const auto engine = m_cppLayer;
    performOnParentProcessingQueueBlock(
        [&] {
            if (!engine)
                return;
            if (engine->kind() == ravx::LayerKindImage) {
                sky = engine->hasSky();
            } else if (const auto adjustment = std::dynamic_pointer_cast<ravx::AdjustmentLayer>(engine)) {
                const auto base = adjustment->getBaseImageLayer();
                sky = base && base->hasSky();
            }
        },
        true);
    return sky;
}

// Looks at the first sublayer alone, hidden or not, so a Develop filter has to stand at index 0 to
// be found.
bool QXIPLayer::containsDevelop() const
{
    return !m_subLayers.isEmpty() && m_subLayers.first()->isDevelopLayer();
}

std::shared_ptr<QXIPLayer> QXIPLayer::developLayer() const
{
    return containsDevelop() ? m_subLayers.first() : nullptr;
}

// Searches downwards from the given layer, breadth first and hidden sublayers included. A layer
// belongs to itself; null gives false.
bool QXIPLayer::belongsTo(const std::shared_ptr<QXIPLayer>& layer) const
{
    if (!layer)
        return false;
    QQueue<std::shared_ptr<QXIPLayer>> queue;
    queue.enqueue(layer);
    while (!queue.isEmpty()) {
        const auto next = queue.dequeue();
        if (next.get() == this)
            return true;
        for (const auto& child : next->m_subLayers)
            queue.enqueue(child);
    }
    return false;
}

// Walks upwards from the given layer, so it is true when this layer is that layer or stands above
// it. belongsTo asks the opposite: whether this layer lies at or below it.
bool QXIPLayer::isEqualToLayerOrItsAncestors(const std::shared_ptr<QXIPLayer>& layer) const
{
    for (auto current = layer; current; current = std::dynamic_pointer_cast<QXIPLayer>(current->parent())) {
        if (current.get() == this)
            return true;
    }
    return false;
}

bool QXIPLayer::isDevelopLayerOrDescendant() const
{
    if (isDevelopLayer())
        return true;
    const auto parentLayer = std::dynamic_pointer_cast<QXIPLayer>(parent());
    return parentLayer && parentLayer->isDevelopLayerOrDescendant();
}
