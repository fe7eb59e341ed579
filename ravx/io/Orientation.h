#pragma once

#include "ravx/core/ImageData.h"

#include <cstdint>
#include <span>

namespace ravx {

// EXIF orientations 5..8 turn the picture by a quarter: width and height swap.
inline bool orientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size a stored size shows at once the orientation is applied.
inline _Size<int> orientedSize(const _Size<int>& stored, int orientation)
{
    return orientationSwapsSides(orientation) ? _Size<int>(stored.height, stored.width) : stored;
}

// The pixels as they are meant to be seen; orientations outside 2..8 return them unchanged.
RGBImageData applyOrientation(RGBImageData&& data, int orientation);

// The orientation tag of a TIFF-structured EXIF block, 1 when absent or unusable.
int orientationFromExifBlock(std::span<const uint8_t> tiffBlock);

} // namespace ravx
