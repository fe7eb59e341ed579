/*
 * Helpers for commands whose argument arrives as a QVariant: they wrap and unwrap layers, read
 * numeric steps, find effects and parameters in a layer tree, and work out positions in the
 * processor's top-level list. Bad input is answered with null, an empty optional, a default or -1,
 * so callers must check for these.
 */
#include "Classes/Commands/QXCommandObjects.h"

#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXIPChangeInfo.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

namespace qxcommands {

QVariant objectForLayer(const std::shared_ptr<QXLayerProtocol>& layer)
{
    return layer ? QVariant::fromValue(layer) : QVariant();
}

bool isLayerObject(const QVariant& object)
{
    // The stored type must be exactly the QXLayerProtocol pointer; a variant made from a
    // std::shared_ptr<QXIPLayer> is refused, hence objectForLayer for wrapping.
    return object.metaType() == QMetaType::fromType<std::shared_ptr<QXLayerProtocol>>()
        && object.value<std::shared_ptr<QXLayerProtocol>>() != nullptr;
}

std::shared_ptr<QXIPLayer> layerFromObject(const QVariant& object)
{
    if (!isLayerObject(object))
        return nullptr;
    return std::dynamic_pointer_cast<QXIPLayer>(object.value<std::shared_ptr<QXLayerProtocol>>());
}

bool isDodgeBurnLayer(const std::shared_ptr<QXIPLayer>& layer)
{
    return layer && layer->identifier() == QXIPLayer::kQXDodgeBurnLayerIdentifier;
}

std::optional<double> numberFromObject(const QVariant& object)
{
    // Goes by the stored type, not by what QVariant could convert: the string "3" or a bool gives
    // nothing.
    switch (object.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return object.toDouble();
    default:
        return std::nullopt;
    }
}

double stepFromObject(const QVariant& object, double defaultStep)
{
    // The default stands in only for a missing number; a given 0 stays 0.
    return numberFromObject(object).value_or(defaultStep);
}

qint64 wholeStep(double step)
{
    // Cuts toward zero: 2.9 gives 2 and -0.5 gives 0. The step must be finite and within qint64's
    // range, as the cast is undefined otherwise.
    return qint64(step);
}

std::shared_ptr<QXIPEffect> effectWithIdentifier(const QString& effectIdentifier, const std::shared_ptr<QXIPLayer>& layer)
{
    if (!layer)
        return nullptr;
    // The layer's own effects come before those of nested layers, which are searched depth first;
    // with duplicate identifiers the first one met wins.
    for (const auto& effect : layer->effects())
        if (effect && effect->identifier() == effectIdentifier)
            return effect;
    for (const auto& filter : layer->layers())
        if (auto found = effectWithIdentifier(effectIdentifier, filter))
            return found;
    return nullptr;
}

std::shared_ptr<QXIPParameter> effectParameterWithIdentifier(const QString& parameterIdentifier,
                                                             const QString& effectIdentifier,
                                                             const std::shared_ptr<QXIPLayer>& layer)
{
    // Only the first matching effect is examined. If it lacks the parameter the answer is null,
    // even when a later effect with the same identifier has it.
    const auto effect = effectWithIdentifier(effectIdentifier, layer);
    if (!effect)
        return nullptr;
    for (const auto& parameter : effect->parameters())
        if (parameter && parameter->identifier() == parameterIdentifier)
            return parameter;
    return nullptr;
}

qsizetype topLevelIndexOfLayer(const QXRavxProcessor& processor, const std::shared_ptr<QXLayerProtocol>& layer)
{
    auto current = std::dynamic_pointer_cast<QXIPLayer>(layer);
    // Bounded by the depth of the tree; a parent that is no layer is the processor.
    while (current) {
        // Climbs from the layer through its parents until one is found in the processor's list, so
        // a nested layer yields the index of the top-level layer that holds it.
        const qsizetype index = processor.indexOfLayer(current);
        if (index >= 0)
            return index;
        current = std::dynamic_pointer_cast<QXIPLayer>(current->parent());
    }
    return -1;
}

quint64 insertionIndexAboveActiveLayer(const QXRavxProcessor& processor)
{
    const qsizetype index = topLevelIndexOfLayer(processor, processor.activeLayer());
    // With the active layer in or under index 2 the answer is 3; with no active layer, or one not
    // found, it is the list's size, which appends.
    return index < 0 ? quint64(processor.layers().size()) : quint64(index + 1);
}

} // namespace qxcommands
