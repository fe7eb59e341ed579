#pragma once

namespace ravx {

// Colour-profile numbers of the interface. Every profile is RGB with a transfer curve;
// the working profile (2) is linear light with Rec. 2020 primaries and a D65 white, and
// everything inside the engine is in it. 7 stands for a colour space the engine lacks.
enum ImageDataColorProfileType : int {
    ColorProfileSRGB = 0,     // IEC 61966-2-1 primaries and curve, D65
    ColorProfileWorking = 2,  // linear Rec. 2020, D65
    ColorProfileProPhoto = 3, // ROMM primaries, D50, gamma 1.8 with its linear toe
    ColorProfileAdobeRGB = 4, // Adobe RGB (1998) primaries, D65, gamma 563/256
    ColorProfileP3 = 6,       // Display P3: P3 primaries, D65, the sRGB curve
    ColorProfileInvalid = 7,
};

// Whether the engine has that profile (0, 2, 3, 4, 6).
constexpr bool isSupportedColorProfile(int type)
{
    return type == ColorProfileSRGB || type == ColorProfileWorking || type == ColorProfileProPhoto
        || type == ColorProfileAdobeRGB || type == ColorProfileP3;
}

} // namespace ravx
