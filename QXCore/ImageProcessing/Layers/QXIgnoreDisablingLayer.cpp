#include "QXCore/ImageProcessing/Layers/QXIgnoreDisablingLayer.h"

#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"

QXIgnoreDisablingLayer::QXIgnoreDisablingLayer()
{
    cppLayer()->setTag(QXIPLayerFactory::engineTagForLayerType(QXIPLayerFactory::kQXLayerTypeIgnoreDisabling));
}

void QXIgnoreDisablingLayer::enumerateEffects(
    const std::function<void(const std::shared_ptr<QXIPEffect>&, quint64, bool&)>& block) const
{
    bool stop = false;
    const Effects list = effects();
    for (qsizetype i = 0; i < list.size() && !stop; ++i)
        block(list.at(i), quint64(i), stop);
}

void QXIgnoreDisablingLayer::validateEffectsIgnoring()
{
}
