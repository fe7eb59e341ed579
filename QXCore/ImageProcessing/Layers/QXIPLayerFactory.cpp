/*
 * Translates between layer type numbers, layer classes and engine layers. A number picks a class
 * through one clamp, layerClassForLayerType, which serves both the switch that makes new layers
 * and the one that wraps engine layers; a class gives its number back through dynamic casts.
 * Wrapping first reads the engine layer's kind and tags, through the parent's processing queue
 * when there is one, and only then builds and initialises the wrapper. No state is kept between
 * calls.
 */
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"

#include "Platform/QXOperationQueue.h"
#include "QXCore/Helpers/QXCoreHelpers.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFirst.h"
#include "QXCore/ImageProcessing/Layers/QXIgnoreDisablingLayer.h"
#include "QXCore/ImageProcessing/QXParentProtocol.h"

std::string QXIPLayerFactory::engineTagForLayerType(quint64 layerType)
{
    return QXCoreHelpers::layerTagForLayerType(layerType).toStdString();
}

quint64 QXIPLayerFactory::layerClassForLayerType(quint64 layerType)
{
    // Types 0 to 3 pass unchanged and larger ones fall to 0, so 7 gives 0. The number is unsigned,
    // so there is no negative case.
    return layerType <= kQXLayerTypeImage ? layerType : quint64(kQXLayerTypeAdjustment);
}

quint64 QXIPLayerFactory::layerTypeForLayerClass(const QXIPLayer& layer)
{
    // The first cast that succeeds decides, so a class deriving from another one tested here has
    // to be tested before it.
    if (dynamic_cast<const QXIgnoreDisablingLayer*>(&layer))
        return kQXLayerTypeIgnoreDisabling;
    if (dynamic_cast<const QXIPImageLayer*>(&layer))
        return kQXLayerTypeImage;
    if (dynamic_cast<const QXIPLayerFirst*>(&layer))
        return kQXLayerTypeFirst;
    return kQXLayerTypeAdjustment;
}

std::shared_ptr<QXIPLayer> QXIPLayerFactory::layerWithLayerType(quint64 layerType)
{
    switch (layerClassForLayerType(layerType)) {
    case kQXLayerTypeIgnoreDisabling:
        return std::make_shared<QXIgnoreDisablingLayer>();
    case kQXLayerTypeFirst:
        return std::make_shared<QXIPLayerFirst>();
    case kQXLayerTypeImage:
        return std::make_shared<QXIPImageLayer>();
    default:
        return std::make_shared<QXIPLayer>();
    }
}

std::shared_ptr<QXIPLayer> QXIPLayerFactory::layerWithClassOfLayer(const QXIPLayer& layer)
{
    return layerWithLayerType(layerTypeForLayerClass(layer));
}

// The switch mirrors the one in layerWithLayerType. A new type has to be added to both, or a layer
// would come back as another class when its engine layer is wrapped.
static std::shared_ptr<QXIPLayer> wrappedLayerOfType(quint64 layerType, std::shared_ptr<ravx::BaseLayer> cppLayer)
{
    switch (QXIPLayerFactory::layerClassForLayerType(layerType)) {
    case QXIPLayerFactory::kQXLayerTypeIgnoreDisabling:
        return std::make_shared<QXIgnoreDisablingLayer>(std::move(cppLayer));
    case QXIPLayerFactory::kQXLayerTypeFirst:
        return std::make_shared<QXIPLayerFirst>(std::move(cppLayer));
    case QXIPLayerFactory::kQXLayerTypeImage:
        return std::make_shared<QXIPImageLayer>(std::move(cppLayer));
    default:
        return std::make_shared<QXIPLayer>(std::move(cppLayer));
    }
}

std::shared_ptr<QXIPLayer> QXIPLayerFactory::layerWithCppLayer(const std::shared_ptr<ravx::BaseLayer>& cppLayer,
                                                               const std::shared_ptr<QXParentProtocol>& parent,
                                                               const std::shared_ptr<ravx::ImageProcessor>& cppProcessor)
{
    if (!cppLayer)
        return nullptr;
    quint64 layerType = kQXLayerTypeAdjustment;
    const auto readType = [&] {
        if (cppLayer->kind() == ravx::LayerKindImage) {
            layerType = kQXLayerTypeImage;
        } else if (cppLayer->kind() == ravx::LayerKindAdjustment) {
            // Highest number first, which settles the case of several tags: "3" together with "1"
            // gives 3. A "4" wins over them all and then takes the default branch, giving a plain
            // QXIPLayer.
            for (quint64 candidate : { 4, 3, 2, 1 }) {
                if (cppLayer->isTagPresent(engineTagForLayerType(candidate))) {
                    layerType = candidate;
                    break;
                }
            }
        }
    };
    // Waiting for the queue from work already running on it would never end: run inline then.
    QXOperationQueue* queue = parent ? parent->parentProcessingQueue() : nullptr;
    if (queue)
        queue->addOperationAndWait(readType);
    else
        readType();
    // Parent and processor are handed over only once a shared pointer owns the wrapper.
    auto layer = wrappedLayerOfType(layerType, cppLayer);
    layer->initWithCPPLayer(parent, cppProcessor);
    return layer;
}

std::shared_ptr<QXIPLayer> QXIPLayerFactory::layerWithUrl(const QString& path)
{
    return QXIPLayer::initWithURL<QXIPImageLayer>(path);
}

std::shared_ptr<QXIPLayer> QXIPLayerFactory::layerWithRavxImage(const std::shared_ptr<ravx::Image>& image)
{
    return QXIPLayer::initWithImage<QXIPImageLayer>(image);
}

std::shared_ptr<QXIPLayer> QXIPLayerFactory::layerWithImageData(const std::shared_ptr<const ravx::RGBImageData>& data)
{
    return QXIPLayer::initWithImageData<QXIPImageLayer>(data);
}
