/*
 * Sets the layer rules of an editor whose initial layer holds position 0, and picks which stage of
 * an image layer is shown as the original. Each rule for editing or removing first asks the base
 * class and then narrows its answer. The constructor switches the shared image reader to this
 * editor's way of opening files, once per process.
 */
#include "QXCore/ImageProcessing/QXZivezor18Processor.h"

#include "Frameworks/QXServices/QXLogger.h"
#include "QXCore/ImageProcessing/Layers/QXIPImageLayer.h"
#include "QXCore/ImageProcessing/Layers/QXIPLayerFactory.h"
#include "QXCore/Services/ImageIO/QXImageReader.h"
#include "ravx/processor/ImageLayer.h"

#include <mutex>

void QXZivezor18Processor::initializeClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const auto reader = QXImageReader::sharedReader();
        reader->setUseNewOpenMethod(true);
        reader->setApplyRawDevelop(false);
    });
}

void QXZivezor18Processor::setInitialLayer(const std::shared_ptr<QXIPImageLayer>& layer)
{
    // Compared before the base setter runs, because afterwards initialLayer() would answer the new
    // layer and no change would be seen.
    const bool changed = layer != initialLayer();
    QXRavxProcessor::setInitialLayer(layer);
    if (changed && layer)
        layer->developLayer(); // made when missing
}

std::shared_ptr<QXIPImage> QXZivezor18Processor::obtainOriginalRoiFromLayer(
    const std::shared_ptr<ravx::BaseLayer>& layer, bool quickPreviewMode, bool compare)
{
    const auto image = std::dynamic_pointer_cast<ravx::ImageLayer>(layer);
    if (!image)
        return nullptr;
    std::shared_ptr<ravx::RGBImageData> data;
    if (compare)
        data = image->getWorkingImageForCompare();
    else if (quickPreviewMode)
        data = image->getWorkingImageWithLensCorrection();
    // Compare wins over quick preview: when both are asked for and there is no compare image, the
    // lens-corrected one is skipped and the RAW-developed image is used.
    if (!data)
        data = image->getWorkingImageWithRawDevelop();
    if (!data)
        return nullptr;
    // Read before the call below, which moves the data away.
    const qint64 space = displayColorSpace(*data);
    return QXIPImage::imageWithImageData(std::move(data), space, 16, true);
}

std::shared_ptr<QXIPLayer> QXZivezor18Processor::createLayerAtIndex(quint64 index)
{
    if (index == 0 && useInitialLayerAsFirst()) {
        QXLOG(kFirstPositionRefusedMessage);
        return nullptr;
    }
    // Through the virtual form, so variants see every layer made here.
    return createLayerAtIndex(
        index, index == 0 ? QXIPLayerFactory::kQXLayerTypeFirst : QXIPLayerFactory::kQXLayerTypeAdjustment);
}

std::shared_ptr<QXIPLayer> QXZivezor18Processor::createImageLayerAtIndex(quint64 index)
{
    return createLayerAtIndex(index, QXIPLayerFactory::kQXLayerTypeImage);
}

bool QXZivezor18Processor::canEditLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    if (!QXRavxProcessor::canEditLayer(layer))
        return false;
    // With no layer given, the base class's consent is enough; returning here also keeps the calls
    // below off a null pointer.
    if (!layer)
        return true;
    return layer != initialLayer() && !layer->isDevelopLayer() && !layer->isDodgeBurnLayer();
}

bool QXZivezor18Processor::canRemoveLayer(const std::shared_ptr<QXIPLayer>& layer) const
{
    return QXRavxProcessor::canRemoveLayer(layer) && indexOfLayer(layer) != 0;
}
