/*
 * Pairs the renditions of an engine image with a second unit over a mask of ones, present only
 * while the transformed canvas reaches outside the image. setTransform updates the base first,
 * then keeps, creates or drops that unit. The mask getters just read it, so they give null until
 * setTransform has found a need.
 */
#include "QXCore/ImageProcessing/ComputeUnits/ImageComputeUnit.h"

#include <cassert>

namespace ravx {

ImageComputeUnit::ImageComputeUnit(std::shared_ptr<Image> image)
    : ImageDataComputeUnit(std::move(image))
{ }

ImageComputeUnit::ImageComputeUnit(const ImageComputeUnit& other)
    : ImageDataComputeUnit(other)
{
    // The base copy takes the settings only, so the source is shared here. The mask unit stays
    // empty until the copy's own setTransform.
    _image = other._image;
}

bool ImageComputeUnit::needProcessMaskForTransformSettings(const ImageTransformSettings& settings) const
{
    if (settings.transformMode == 0 || !_image)
        return false;
    const float w = float(settings.canvasSize.width), h = float(settings.canvasSize.height);
    const _Rect<int> r = _image->rect();
    for (const _Point<float>& corner :
        { _Point<float> { 0, 0 }, _Point<float> { 0, h }, _Point<float> { w, h }, _Point<float> { w, 0 } }) {
        // Under an affine mapping four corners suffice: the image rectangle is convex, so corners
        // inside mean the whole canvas is inside.
        const _Point<float> p = settings.transformPointToImageCoordinateSystem(corner);
        // Written so that a corner mapped to NaN counts as outside.
        const bool inside
            = p.x >= float(r.x) && p.x <= float(r.right()) && p.y >= float(r.y) && p.y <= float(r.bottom());
        if (!inside)
            return true;
    }
    return false;
}

void ImageComputeUnit::setTransform(const ImageTransformSettings& settings)
{
    ImageDataComputeUnit::setTransform(settings);
    if (_image && needProcessMaskForTransformSettings(settings)) {
        // An existing unit is reused, so renditions that the new settings leave valid survive.
        if (!m_processMaskUnit)
            m_processMaskUnit = std::make_shared<MaskComputeUnit>(_image->size());
        m_processMaskUnit->setTransform(settings);
    } else {
        m_processMaskUnit.reset();
    }
}

std::shared_ptr<MaskImage> ImageComputeUnit::getWorkingProcessMask()
{
    return m_processMaskUnit ? m_processMaskUnit->workingImage() : nullptr;
}

std::shared_ptr<MaskImage> ImageComputeUnit::getProcessMaskThumbnail()
{
    return m_processMaskUnit ? m_processMaskUnit->thumbnail() : nullptr;
}

std::shared_ptr<MaskImage> ImageComputeUnit::getProcessMaskPreview()
{
    return m_processMaskUnit ? m_processMaskUnit->preview() : nullptr;
}

void ImageComputeUnit::setUpdateCallback(ListenerPtr listener)
{
    if (_image)
        _image->setUpdateCallback(std::move(listener));
}

ImageLoadState ImageComputeUnit::getLoadState() const
{
    return _image ? _image->getLoadState() : ImageLoadStateNone;
}

int ImageComputeUnit::distortionCorrectionType() const
{
    if (!_image)
        return 0;
    const ImageMetadata metadata = _image->metadata();
    // A lens profile entry wins over the file's own amount. Without one, an amount of 0.02 gives
    // 2, while exactly 0.01 gives 0.
    if (metadata.hasEntry(ImageMetadata::kLensProfileDistortionKey))
        return 1;
    const auto amount = metadata.number(ImageMetadata::kOpcodeDistortionAmountKey);
    return amount && *amount > kOpcodeDistortionThreshold ? 2 : 0;
}

bool ImageComputeUnit::hasSky() const
{
    // With asserts compiled out, a missing image answers false.
    assert(_image && "hasSky needs a source image");
    return _image && _image->hasSky();
}

} // namespace ravx
