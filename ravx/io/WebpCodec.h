#pragma once

#include "ravx/format/FormatProbe.h"
#include "ravx/io/DecodedImage.h"

#include <span>

namespace ravx {

// WebP through libwebp, with the ICCP and EXIF chunks of the extended format honoured.
bool readWebpInfo(std::span<const uint8_t> file, ImageFileInfo& info);
DecodedImage decodeWebp(std::span<const uint8_t> file, const DecodeRequest& request);

} // namespace ravx
