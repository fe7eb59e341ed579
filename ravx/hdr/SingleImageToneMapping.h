#pragma once

#include "ravx/core/ImageData.h"

namespace ravx {

// The HDR look from one exposure: the picture's large-scale brightness (an edge-keeping
// base of its log luminance, about 1/50 of the long side across) is pulled towards its
// log-average, so that shadows open and highlights come down, while the detail on top of
// the base is kept and lifted a little. Colours keep their ratios. Works in linear light;
// the result may leave 0…1 and is brought back by the merge's tone curve.
void toneMapSingleImage(RGBImageData& image);

} // namespace ravx
