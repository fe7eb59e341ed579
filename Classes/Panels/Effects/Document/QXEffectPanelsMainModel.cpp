#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"

#include <QObject>

namespace {
std::function<QXEffectPanelsMainModel*(QObject*)>& resolver()
{
    static std::function<QXEffectPanelsMainModel*(QObject*)> instance;
    return instance;
}
} // namespace

QXEffectPanelsMainModel* QXEffectPanelsMainModel::fromObject(QObject* mainModel)
{
    if (!mainModel)
        return nullptr;
    if (auto* adopted = dynamic_cast<QXEffectPanelsMainModel*>(mainModel))
        return adopted;
    return resolver() ? resolver()(mainModel) : nullptr;
}

void QXEffectPanelsMainModel::setResolver(std::function<QXEffectPanelsMainModel*(QObject*)> r) { resolver() = std::move(r); }
