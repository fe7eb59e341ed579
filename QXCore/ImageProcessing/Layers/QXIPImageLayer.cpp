#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"

#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"

QXIPImageLayer::QXIPImageLayer()
{
    cppLayer()->setTag(QXIPLayerFactory::engineTagForLayerType(QXIPLayerFactory::kQXLayerTypeImage));
}
