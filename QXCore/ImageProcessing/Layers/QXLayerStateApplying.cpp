/*
 * Lays a snapshot onto a live layer and keeps the layer's cached state. updateLayer goes in a
 * fixed order: texture, sublayers, transform and plain settings, effects, mask, and last the
 * notification. Objects the layer already has are kept where they fit, and only their values
 * change. A sublayer gets its own snapshot through setState, so the tree is handled level by
 * level. Applying can alter the snapshot itself, which may gain a develop state and loses its
 * adjust-transform flag once used.
 */
#include "QXCore/ImageProcessing/Layers/QXLayerState.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "Platform/QXNotificationCenter.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Layers/QXBlendMode.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/ImageProcessing/Masks/QXLayerMask.h"
#include "QXCore/ImageProcessing/QXLayerHostProtocol.h"
#include "QXCore/Services/History/QXHistoryManagerProtocol.h"

// Laying a snapshot onto a live layer, and the layer's own state cache.

namespace {

bool isInitialLayerOfItsProcessor(const QXIPLayer& layer)
{
    // Compared by address; a layer without a processor counts as not initial.
    const QXLayerHostProtocol* processor = layer.currentProcessor();
    return processor && processor->initialLayer().get() == &layer;
}

} // namespace

void QXLayerState::updateTransform(std::optional<QTransform>& transform, const QSizeF& preferredSize,
                                   const QSizeF& fromSize, bool forInitialLayer)
{
    // A size with a zero side has no scale to give.
    if (!transform || preferredSize.width() == 0 || preferredSize.height() == 0 || fromSize.width() == 0
        || fromSize.height() == 0 || preferredSize == fromSize)
        return;
    // Going from a 1000 by 500 canvas to 2000 by 1000 gives 2 for both ratios, so an offset of
    // (10, 20) becomes (20, 40). The initial layer's matrix stays as it was, while another layer's
    // matrix entries double too.
    const double sx = fromSize.width() / preferredSize.width();
    const double sy = fromSize.height() / preferredSize.height();
    const QTransform& t = *transform;
    if (forInitialLayer)
        transform = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() * sx, t.dy() * sy);
    else
        transform = QTransform(t.m11() * sx, t.m12() * sx, t.m21() * sy, t.m22() * sy, t.dx() * sx, t.dy() * sy);
}

void QXLayerState::updateTextureOfLayer(QXIPLayer& layer)
{
    const QString current = layer.textureURL();
    if (!isInitialLayerOfItsProcessor(layer)) {
        bool keep = false;
        // Applies when the state knows its texture only by path. If the layer already shows that
        // file, or one whose cached copy is that path, its history name is left alone; otherwise
        // the state's name is set, even an empty one.
        if (!current.isEmpty() && !m_texturePath.isEmpty() && m_historyTextureName.isEmpty()) {
            keep = current == m_texturePath;
            if (!keep)
                if (const auto history = layer.historyManager())
                    keep = history->cachedPathForTextureWithPath(current) == m_texturePath;
        }
        if (!keep)
            layer.setHistoryTextureName(m_historyTextureName);
    }
    // The texture is asked for again, not taken from `current`, because the history name may have
    // been set in between. A layer that still has a texture keeps it.
    if (!m_texturePath.isEmpty() && layer.textureURL().isEmpty()) {
        const std::optional<QString> path = m_pathResolver ? m_pathResolver(m_texturePath) : m_texturePath;
        if (path)
            layer.setTextureFromURLAdjustTransform(*path, m_adjustTransform);
        else
            QXLOG(QStringLiteral("The texture of a history state is not in the history: %1").arg(m_texturePath));
        // The flag serves one load attempt, whether or not the path was resolved. When updateLayer
        // later passes it to setTextureScaleMode, it is already false.
        m_adjustTransform = false;
    }
}

std::shared_ptr<QXIPLayer> QXLayerState::sublayerWithUUID(const QXIPLayer& layer, const QString& uuid, qsizetype from)
{
    if (uuid.isEmpty())
        return nullptr;
    // Starting at `from` leaves out the places already filled, so two states with the same UUID
    // cannot claim one sublayer twice.
    for (qsizetype j = from; j < layer.layers().size(); ++j)
        if (layer.layers()[j]->layerUUID() == uuid)
            return layer.layers()[j];
    return nullptr;
}

bool QXLayerState::namesSublayer(qsizetype from, const QString& uuid) const
{
    if (uuid.isEmpty())
        return false;
    for (qsizetype j = from; j < m_subLayersStates.size(); ++j)
        if (m_subLayersStates[j]->layerUUID() == uuid)
            return true;
    return false;
}

void QXLayerState::updateLayer(QXIPLayer& layer)
{
    updateTextureOfLayer(layer);

    // A RAW image keeps its develop filter first, reset and hidden, when the state has none.
    if (layer.isRaw()) {
        if (const auto develop = layer.developLayer()) {
            if (m_subLayersStates.isEmpty()
                || m_subLayersStates.first()->layerIdentifier() != QXIPLayer::kQXDevelopLayerIdentifier) {
                develop->resetAll();
                develop->setHidden(true);
                // With its state in front, the develop filter takes place 0 in the loop below.
                // Otherwise the first ordinary state would claim that place. The state stays in
                // this snapshot, so applying it again finds it there.
                if (const auto developState = std::dynamic_pointer_cast<QXLayerState>(develop->state()))
                    m_subLayersStates.prepend(developState);
            }
        }
    }

    if (!m_layerUUID.isEmpty())
        layer.setLayerUUID(m_layerUUID);

    // After step i, places 0 to i hold their final sublayers. With layers A, C and states A, B, C,
    // step 1 finds no B and sees that state 2 names C, so a new filter goes in at 1 and C is found
    // at 2. With layers A, B, C and states A, C, step 1 moves C to 1 and leaves B at the end.
    for (qsizetype i = 0; i < m_subLayersStates.size(); ++i) {
        const auto& wanted = m_subLayersStates[i];
        // The filter a state was taken of goes back to the state's place as the same object, so
        // an undone removal or move leaves every other filter its own object, panel and mask,
        // instead of each taking its neighbour's values by position.
        std::shared_ptr<QXIPLayer> target = sublayerWithUUID(layer, wanted->layerUUID(), i);
        if (target) {
            layer.moveLayer(target, i);
        } else {
            target = layer.layers().value(i);
            // One that a later state names keeps its object: a new filter comes in before it.
            if (!target || namesSublayer(i + 1, target->layerUUID())) {
                target = QXIPLayerFactory::layer();
                layer.insertLayer(target, quint64(i), true);
            }
        }
        target->setState(wanted);
    }
    // The wanted sublayers now stand in front, so whatever is surplus is at the end. A develop
    // filter there ends the removal.
    while (layer.layers().size() > m_subLayersStates.size()) {
        const auto last = layer.layers().last();
        if (last->isDevelopLayer())
            break;
        const qsizetype before = layer.layers().size();
        layer.removeLastLayer();
        if (layer.layers().size() >= before)
            break; // the layer kept it: stop rather than ask again
    }

    // Works on a copy, so the snapshot keeps the transform that belongs to its own canvas size and
    // can be applied again to another size.
    std::optional<QTransform> transform = m_transform;
    updateTransform(transform, m_preferredCanvasSize, layer.canvasSize(), m_initialLayer);
    layer.setAffineTransform(transform);
    layer.setTextureScaleMode(m_textureScaleMode, m_adjustTransform);

    layer.setAmount(m_stateAmount);
    layer.setEffectsAmount(m_effectsAmount);
    layer.setEnabled(m_enabled);
    layer.setName(m_name);
    layer.setIdentifier(m_layerIdentifier);
    layer.setMaskEnabled(m_maskEnabled);
    layer.setBlendMode(QXBlendMode::blendModeWithIdentifier(m_blendModeIdentifier));
    layer.setBlendModeModified(m_blendModeModified);
    layer.setPresetUUID(m_presetUUID);
    layer.setHidden(m_hidden);

    // Unlike sublayers, effects are matched by position alone, so the surplus is cut from the end
    // before the comparison starts.
    while (layer.effects().size() > m_effects.size())
        layer.removeEffect(layer.effects().last());
    for (qsizetype i = 0; i < m_effects.size(); ++i) {
        const auto& wanted = m_effects[i];
        if (!wanted)
            continue;
        if (i < layer.effects().size()) {
            const auto present = layer.effects()[i];
            // Values are compared themselves: a hash can miss a change.
            if (present == wanted || effectsHaveEqualValues(*present, *wanted))
                continue;
            // With the same kind of effect in place, only values are copied and the layer's object
            // survives. Otherwise the snapshot's own object goes into the layer, and later edits
            // there show in this snapshot as well.
            if (present->identifier() == wanted->identifier()) {
                present->copyParamsFromEffect(*wanted);
            } else {
                layer.removeEffect(present);
                layer.addEffect(wanted, quint64(i));
            }
        } else {
            layer.addEffect(wanted);
        }
    }

    // A layer without a mask is left alone when the state has none either. One that has a mask
    // still gets the state's empty name and unset log, so the old ones do not stay.
    if (!m_historyMaskName.isEmpty() || m_historyBrushStack || layer.hasMask()) {
        const auto mask = layer.mask();
        QXError error;
        // A failure is only logged: the brush log is still set and the notification still goes
        // out.
        if (!mask->setHistoryMaskName(m_historyMaskName, &error))
            QXLOG(QStringLiteral("The mask of a history state was not restored: %1").arg(error.localizedDescription()));
        mask->setHistoryBrushStack(m_historyBrushStack);
    }

    // Posted last, so observers find the sublayers, settings, effects and mask already in place.
    QXNotificationCenter::defaultCenter().post(kQXLayerDidUpdateStateNotification, &layer);
}

// ---- the layer's state cache

std::shared_ptr<QXLayerStateModelProtocol> QXIPLayer::state()
{
    // While a state is cached, callers get the same object, not a fresh capture. The first capture
    // also fills the caches of the sublayers below, since initWithLayer asks each for its state.
    if (m_state)
        return m_state;
    auto captured = QXLayerState::initWithLayer(*this);
    m_state = captured;
    return captured;
}

void QXIPLayer::setTextureState(const std::shared_ptr<QXLayerStateModelProtocol>& state)
{
    const auto layerState = std::dynamic_pointer_cast<QXLayerState>(state);
    // An equal identifier means the layer already holds this snapshot. Otherwise only the texture
    // is taken over, and the cached state is not replaced here.
    if (!layerState || (m_state && m_state->identifier() == layerState->identifier()))
        return;
    layerState->updateTextureOfLayer(*this);
}
