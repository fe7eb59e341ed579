#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/core/ImageData.h"

#include <cstdint>
#include <span>

namespace ravx {

// The pixels as they are meant to be seen; orientations outside 2..8 return them unchanged.
RGBImageData applyOrientation(RGBImageData&& data, int orientation);

// The orientation tag of a TIFF-structured EXIF block, 1 when absent or unusable.
int orientationFromExifBlock(std::span<const uint8_t> tiffBlock);

} // namespace ravx
