#pragma once

#include "ravx/core/ImageData.h"

namespace ravx {

// Removes colour noise from a linear picture (any range, as a merged radiance is): the
// chroma, taken relative to luminance so that it does not grow with brightness, is
// smoothed over a window of about 1/500 of the long side (at least 4 pixels) except across
// edges the luminance shows; the luminance itself is kept exactly.
void reduceColorNoise(RGBImageData& image);

} // namespace ravx
