/*
 * Searches a layer tree for effects and their parameters, and reads or writes the lens-correction
 * switches on top of that search. Each lookup yields an empty pointer when a step finds nothing,
 * and the callers test for it before going on. A switch goes from layer to develop layer, to the
 * lens-correction sublayer, to its effect and finally to the parameter.
 */
#pragma once

// The layer-tree look-ups of KRCommon, written over any layer model whose
// objects answer identifier(), effects(), subLayers(), isAdjustmentLayer(),
// containsDevelop(), developLayer(), parameters(), ungrouppedParameters(),
// value(), setValue() and discreteValuesMultiplier(). Kept apart from the
// model so this layer of the interface needs nothing of the core.

#include <type_traits>
#include <utility>

namespace krcommon_detail {
// The plain element type of a container, so that the empty results and the found ones share one
// deduced return type.
template <class Container>
using ElementOf = std::decay_t<decltype(*std::begin(std::declval<const Container&>()))>;
} // namespace krcommon_detail

template <class LayerPtr> auto KRCommon::lensCorrectionEffectForLayer(const LayerPtr& layer)
{
    using Effect = krcommon_detail::ElementOf<decltype(layer->effects())>;
    if (!layer || layer->isAdjustmentLayer() || !layer->containsDevelop())
        return Effect {};
    const auto develop = layer->developLayer();
    if (!develop)
        return Effect {};
    for (const auto& sublayer : develop->subLayers()) {
        if (sublayer && sublayer->identifier() == kLensCorrectionSubLayerIdentifier) {
            // Bound once so that both iterators come from the same container, even if effects()
            // returns by value.
            const auto& effects = sublayer->effects();
            if (std::begin(effects) == std::end(effects))
                return Effect {};
            // The last effect wins: for effects A and B this returns B.
            return Effect(*std::prev(std::end(effects)));
        }
    }
    return Effect {};
}

template <class LayerPtr>
auto KRCommon::lensCorrectionParameterWithId(const QString& identifier, const LayerPtr& layer)
{
    const auto effect = lensCorrectionEffectForLayer(layer);
    using Parameter = krcommon_detail::ElementOf<decltype(effect->parameters())>;
    if (!effect)
        return Parameter {};
    for (const auto& parameter : effect->parameters())
        if (parameter && parameter->identifier() == identifier)
            return Parameter(parameter);
    return Parameter {};
}

// On is stored as the parameter's multiplier, for example 100 when that is 100, and off as 0.
// Without such a parameter nothing happens.
template <class LayerPtr>
void KRCommon::setLensSwitch(const QString& identifier, bool enabled, const LayerPtr& layer)
{
    // Through the parameter's own setter, so the change is an ordinary edit with its history step.
    if (const auto parameter = lensCorrectionParameterWithId(identifier, layer))
        parameter->setValue(enabled ? parameter->discreteValuesMultiplier() : 0);
}

template <class LayerPtr> bool KRCommon::lensSwitch(const QString& identifier, const LayerPtr& layer)
{
    const auto parameter = lensCorrectionParameterWithId(identifier, layer);
    // Any positive value reads as on, not just the full multiplier.
    return parameter && parameter->value() > 0;
}

template <class LayerPtr>
auto KRCommon::effectWithEffectIdentifier(const QString& effectIdentifier, const LayerPtr& layer)
{
    using Effect = krcommon_detail::ElementOf<decltype(layer->effects())>;
    // Ends the recursion at a null sublayer. This first return also fixes the deduced return type,
    // which the recursive call below needs.
    if (!layer)
        return Effect {};
    for (const auto& effect : layer->effects())
        if (effect && effect->identifier() == effectIdentifier)
            return Effect(effect);
    // The first match in depth-first order is returned, so later duplicates are not reached.
    for (const auto& sublayer : layer->subLayers())
        if (auto found = effectWithEffectIdentifier(effectIdentifier, sublayer))
            return Effect(found);
    return Effect {};
}

template <class LayerPtr>
auto KRCommon::effectParameterWithIdentifier(
    const QString& parameterIdentifier, const QString& effectIdentifier, const LayerPtr& layer)
{
    // Only the first matching effect is searched; a second one with the same identifier is not
    // tried if the parameter is absent.
    const auto effect = effectWithEffectIdentifier(effectIdentifier, layer);
    using Parameter = krcommon_detail::ElementOf<decltype(effect->parameters())>;
    if (!effect)
        return Parameter {};
    for (const auto& parameter : effect->parameters())
        if (parameter && parameter->identifier() == parameterIdentifier)
            return Parameter(parameter);
    for (const auto& parameter : effect->ungrouppedParameters())
        if (parameter && parameter->identifier() == parameterIdentifier)
            return Parameter(parameter);
    return Parameter {};
}
