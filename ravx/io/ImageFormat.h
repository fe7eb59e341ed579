#pragma once

#include "ravx/core/FileBytes.h"
#include "ravx/format/FormatProbe.h"
#include "ravx/io/DecodedImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ravx {

// Decoding and header reading by format; Unknown gives nothing.
DecodedImage decodeImage(ImageFileFormat format, std::span<const uint8_t> file, const DecodeRequest& request);
bool readImageInfo(ImageFileFormat format, std::span<const uint8_t> file, ImageFileInfo& info);

} // namespace ravx
