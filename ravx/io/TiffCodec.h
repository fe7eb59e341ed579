#pragma once

#include "ravx/io/DecodedImage.h"

#include <span>

namespace ravx {

// TIFF through libtiff: 8, 16 and 32 bits (integer or float) grey and RGB, strips
// or tiles, interleaved or planar, with the ICC profile and orientation tag kept;
// other layouts (palette, CMYK, YCbCr, 1-bit) through libtiff's RGBA road in 8 bits.
bool readTiffInfo(std::span<const uint8_t> file, ImageFileInfo& info);
DecodedImage decodeTiff(std::span<const uint8_t> file, const DecodeRequest& request);

} // namespace ravx
