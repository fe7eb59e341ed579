#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/core/ImageData.h"
#include "ravx/core/ImageMetadata.h"

#include <memory>

namespace ravx {

class Image;

// The temperature (kelvin) and tint (engine units) that make the pixel at `point` of
// `pixels` neutral, measured against the balance the pixels carry (the metadata's
// as-shot values for a RAW). The pixel is the mean of the 3 x 3 pixels around the point
// that lie inside, so sensor noise does not decide the answer. False, with the outputs
// untouched, for a point outside the pixels or a colour that has no neutral (black or
// with a channel at or below zero).
bool getTemperatureTintForPickedPoint(const std::shared_ptr<const RGBImageData>& pixels, const ImageMetadata& metadata,
                                      const _Point<int>& point, float& temperature, float& tint);

// The as-shot white balance of an image: the camera's for a RAW developed with it,
// 6500 K and no tint otherwise. True when it came from the camera.
bool getDefaultTemperatureTint(const std::shared_ptr<const Image>& image, float& temperature, float& tint);

} // namespace ravx

// The temperature and tint that make the colour (red, green, blue in sRGB, 0..1 as a
// colour picker gives them) neutral on an image whose as-shot balance is given; the
// outputs stay as they are for a colour without a neutral.
void grfx_temperature_tint_for_picked_point(float red, float green, float blue, float asShotTemperature,
                                            float asShotTint, float* temperature, float* tint);

// Tint between the engine's units and the tint parameter's percent: `direction` true
// turns an engine tint into percent, false turns percent into engine tint.
float grfx_map_tint_percents(bool direction, float tint);
