#pragma once

#include "ravx/format/FormatProbe.h"
#include "ravx/io/DecodedImage.h"

#include <span>

namespace ravx {

// JPEG 2000 (JP2 boxes or a bare codestream) through OpenJPEG, with the ICC
// profile of the colour box kept and a lower resolution level decoded when a
// smaller result is asked for.
bool readJpeg2000Info(std::span<const uint8_t> file, ImageFileInfo& info);
DecodedImage decodeJpeg2000(std::span<const uint8_t> file, const DecodeRequest& request);

} // namespace ravx
