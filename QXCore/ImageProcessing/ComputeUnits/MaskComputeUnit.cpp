/*
 * Builds mask units over a fresh mask of ones, a given mask or another unit's mask.
 */
#include "QXCore/ImageProcessing/ComputeUnits/MaskComputeUnit.h"

namespace ravx {

MaskComputeUnit::MaskComputeUnit(const _Size<int>& size)
    : ImageDataComputeUnit(std::make_shared<MaskImage>(size, 1.0f))
{ }

MaskComputeUnit::MaskComputeUnit(std::shared_ptr<MaskImage> mask)
    : ImageDataComputeUnit(std::move(mask))
{ }

MaskComputeUnit::MaskComputeUnit(const MaskComputeUnit& other)
    : ImageDataComputeUnit(other)
{
    // Shared, not duplicated: both units render from the same mask.
    _image = other._image;
}

} // namespace ravx
