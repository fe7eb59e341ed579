#include "QXCore/ImageProcessing/QXZivezor18Processor.h"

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
    if (!data)
        data = image->getWorkingImageWithRawDevelop();
    return QXIPImage::imageWithImageData(std::move(data), QXImageColorSpaceUnspecified, 16, true);
}
