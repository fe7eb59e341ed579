/*
 * Carries the layer's off or hidden state over to its effects. A change of the enabled state
 * reaches validateEffectsIgnoring through enabledStateDidChange. That method walks the effects
 * with enumerateEffects and sets the flag on those that support it.
 */
#include "QXCore/ImageProcessing/Layers/QXIgnoreDisablingLayer.h"

#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffect.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"

QXIgnoreDisablingLayer::QXIgnoreDisablingLayer()
{
    cppLayer()->setTag(QXIPLayerFactory::engineTagForLayerType(QXIPLayerFactory::kQXLayerTypeIgnoreDisabling));
}

void QXIgnoreDisablingLayer::enumerateEffects(
    const std::function<void(const std::shared_ptr<QXIPEffect>&, quint64, bool&)>& block) const
{
    bool stop = false;
    // The list is a copy held for the whole walk, so a block that adds or removes effects does not
    // shift the indices.
    const Effects list = effects();
    for (qsizetype i = 0; i < list.size() && !stop; ++i)
        block(list.at(i), quint64(i), stop);
}

void QXIgnoreDisablingLayer::validateEffectsIgnoring()
{
    // Off or hidden: the engine layer stays on, so the effects show their defaults instead.
    const bool ignore = !isEnabled() || hidden();
    enumerateEffects([ignore](const std::shared_ptr<QXIPEffect>& effect, quint64, bool&) {
        if (const auto e = std::dynamic_pointer_cast<QXIgnoreDisablingEffect>(effect))
            e->setIgnoreDisabling(ignore);
    });
}
