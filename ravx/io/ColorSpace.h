#pragma once

#include "ravx/core/ColorProfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ravx {

// The colour space of a colour-profile type as an ICC profile, which the
// platform layer turns into its own colour-space object. Owned by the caller.
struct ColorSpace {
    ImageDataColorProfileType type = ColorProfileSRGB;
    std::vector<uint8_t> iccProfile;
    bool isValid() const { return !iccProfile.empty(); }
};

// Types 0, 2, 3, 4 and 6; any other type gives an invalid colour space.
ColorSpace createColorSpace(ImageDataColorProfileType type);

} // namespace ravx
