#pragma once

namespace ravx {

// Colour-profile numbers of the interface. The working profile is linear light
// with wide-gamut primaries; everything inside the engine is in it.
enum ImageDataColorProfileType : int {
    ColorProfileSRGB = 0,
    ColorProfileWorking = 2,
    ColorProfileProPhoto = 3,
    ColorProfileAdobeRGB = 4,
    ColorProfileP3 = 6,
};

} // namespace ravx
