#pragma once

#include "ravx/core/ImageData.h"

#include <cstdint>
#include <span>

// The reader's road into the working space. Decoders hand over pixels as the file
// encodes them plus the file's ICC profile; this turns them into working pixels
// through the engine's colour transforms.
namespace ravx {

// Converts `data` (values 0..1 in the space `iccProfile` describes; sRGB when the
// profile is empty, unreadable or not an RGB profile) into the working space in
// place and labels it so. False only when no transform could be made.
bool convertToWorkingSpace(RGBImageData& data, std::span<const uint8_t> iccProfile);

// Linear sRGB (BT.709 primaries, D65) to the working space, row-major: the engine's
// sRGB-to-working transform read off on the unit colours.
const float (&linearSRGBToWorkingMatrix())[3][3];

} // namespace ravx
