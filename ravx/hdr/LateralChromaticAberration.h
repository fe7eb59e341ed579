#pragma once

#include "ravx/core/ImageData.h"

namespace ravx {

// Transverse (lateral) chromatic aberration: the lens images red and blue slightly larger
// or smaller than green, about the picture's centre, so that edges far from the centre
// carry colour fringes. A scale s means a channel's content at radius r belongs at r / s.
struct LateralChromaticAberration {
    float redScale = 1;
    float blueScale = 1;
};

// Measures the aberration on a picture (display-referred, 0…1): for red and for blue, the
// scale within ±0.5 % that best lines the channel's edges up with green's, to about a
// hundredth of a per cent. A picture with too few edges answers no aberration.
LateralChromaticAberration measureLateralChromaticAberration(const RGBImageData& image);

// Resamples red and blue so that they line up with green again.
void correctLateralChromaticAberration(RGBImageData& image, const LateralChromaticAberration& aberration);

} // namespace ravx
