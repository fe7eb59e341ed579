#pragma once

#include "ravx/io/DecodedImage.h"

#include <cstdint>
#include <span>

namespace ravx {

// JPEG through libjpeg-turbo: embedded ICC profile and EXIF orientation kept,
// DCT-domain downscaling when a smaller result is asked for.
bool readJpegInfo(std::span<const uint8_t> file, ImageFileInfo& info);
DecodedImage decodeJpeg(std::span<const uint8_t> file, const DecodeRequest& request);

// The TIFF-structured EXIF block of a JPEG's APP1 segment, empty when there is none.
std::vector<uint8_t> jpegExifBlock(std::span<const uint8_t> file);

} // namespace ravx
