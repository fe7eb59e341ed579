#pragma once

#include "ravx/core/ColorProfile.h"
#include "ravx/core/ImageData.h"

#include <cstdint>
#include <span>
#include <vector>

// The reader's road into the working space (linear light, Rec. 2020 primaries,
// D65). Decoders hand over pixels as the file encodes them plus the file's ICC
// profile; this is the one place that turns them into working pixels.
namespace ravx {

// Converts `data` (values 0..1 in the space `iccProfile` describes; sRGB when the
// profile is empty, unreadable or not an RGB profile) into the working space in
// place and marks it as such. Returns false only when no transform could be made.
bool convertToWorkingSpace(RGBImageData& data, std::span<const uint8_t> iccProfile);

// Linear sRGB (BT.709 primaries, D65) to the working space, row-major.
const float (&linearSRGBToWorkingMatrix())[3][3];

// An ICC profile of the given type (sRGB, working, ProPhoto, Adobe RGB, P3), empty
// for any other type.
std::vector<uint8_t> iccProfileForColorProfileType(ImageDataColorProfileType type);

} // namespace ravx
