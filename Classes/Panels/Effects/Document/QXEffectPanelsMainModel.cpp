/*
 * Turns the QObject that panels hold into the document interface they use, then steps from there
 * to the processor and its active layer. Each step passes null on, so callers need to test only
 * the final result.
 */
#include "Classes/Panels/Effects/Document/QXEffectPanelsMainModel.h"

#include "Classes/Panels/Effects/Document/QXMainModelEffectPanels.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayer.h"
#include "QXCore/ImageProcessing/QXRavxProcessor.h"

#include <QObject>

QXEffectPanelsMainModel* QXEffectPanelsMainModel::fromObject(QObject* mainModel)
{
    if (!mainModel)
        return nullptr;
    // QXEffectPanelsMainModel is not a QObject, so this casts across and succeeds only when the
    // object's class inherits both.
    if (auto* adopted = dynamic_cast<QXEffectPanelsMainModel*>(mainModel))
        return adopted;
    auto* document = dynamic_cast<QXMainModelProtocol*>(mainModel);
    // An object of neither kind yields null instead of an adapter.
    if (!document)
        return nullptr;
    // One adapter per document, owned by it, so it goes when the document goes.
    if (auto* adapter = mainModel->findChild<QXMainModelEffectPanels*>(QString(), Qt::FindDirectChildrenOnly))
        return adapter;
    return new QXMainModelEffectPanels(*document, mainModel);
}

std::shared_ptr<QXRavxProcessor> QXEffectPanelsMainModel::imageProcessorOf(QObject* mainModel)
{
    QXEffectPanelsMainModel* document = fromObject(mainModel);
    return document ? document->imageProcessor() : nullptr;
}

std::shared_ptr<QXIPLayer> QXEffectPanelsMainModel::activeLayerOf(QObject* mainModel)
{
    const auto processor = imageProcessorOf(mainModel);
    return processor ? processor->activeIPLayer() : nullptr;
}
