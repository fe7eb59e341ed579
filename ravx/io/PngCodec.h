#pragma once

#include "ravx/io/DecodedImage.h"

#include <span>

namespace ravx {

// PNG through libpng: 8 and 16 bits, palette and grey expanded to RGB, alpha
// dropped, the iCCP profile kept.
bool readPngInfo(std::span<const uint8_t> file, ImageFileInfo& info);
DecodedImage decodePng(std::span<const uint8_t> file, const DecodeRequest& request);

} // namespace ravx
