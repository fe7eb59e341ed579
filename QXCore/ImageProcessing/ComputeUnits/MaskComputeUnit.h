#pragma once

#include "QXCore/ImageProcessing/ComputeUnits/ImageDataComputeUnit.h"

#include <memory>

namespace ravx {

// Renditions of a mask (single-channel floats, handed out as masks). Made from a size, the
// source is a new mask of that size filled with 1.
class MaskComputeUnit : public ImageDataComputeUnit<MaskImage, MaskImage> {
public:
    explicit MaskComputeUnit(const _Size<int>& size);
    explicit MaskComputeUnit(std::shared_ptr<MaskImage> mask);
    // The settings and the same source.
    MaskComputeUnit(const MaskComputeUnit& other);
};

} // namespace ravx
