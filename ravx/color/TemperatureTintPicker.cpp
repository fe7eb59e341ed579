/*
 * Works out the temperature and tint that turn a picked colour grey, starting either from image
 * pixels or from three sRGB values. Both routes bring the colour into the working space and then
 * call write, since the solver behind it expects linear working-space channels. The solution is
 * measured against a reference balance, read from the metadata in one route and built from the
 * caller's as-shot numbers in the other. No state is kept between calls.
 */
#include "ravx/color/TemperatureTintPicker.h"

#include "ravx/color/WhiteBalance.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/core/Image.h"

#include <algorithm>
#include <cmath>

namespace ravx {

namespace {

// One colour of `profile` into the working space.
bool toWorking(PixelRGB<float>& colour, ImageDataColorProfileType profile)
{
    if (profile == ColorProfileWorking)
        return true;
    // The separate output pixel keeps colour unchanged when the conversion fails.
    PixelRGB<float> out {};
    if (!colorTransformIpp(&colour, &out, profile, ColorProfileWorking, ColorDataTypeRGBFloat, { 1, 1 }))
        return false;
    colour = out;
    return true;
}

bool write(const float rgb[3], const TemperatureTint& reference, float& temperature, float& tint)
{
    const auto result = whitebalance::neutralisingTemperatureTint(rgb, reference);
    if (!result)
        return false;
    // Both outputs are set together and only once a solution exists, so callers can pass their own
    // outputs straight through.
    temperature = result->temperature;
    tint = result->tint;
    return true;
}

} // namespace

bool getTemperatureTintForPickedPoint(const std::shared_ptr<const RGBImageData>& pixels, const ImageMetadata& metadata,
                                      const _Point<int>& point, float& temperature, float& tint)
{
    if (!pixels || point.x < 0 || point.y < 0 || point.x >= pixels->width() || point.y >= pixels->height())
        return false;
    double sum[3] = { 0, 0, 0 };
    int count = 0;
    // Clamping the window to the image leaves 4 pixels for the corner (0, 0) of a 10 x 10 image
    // and 9 for an inner point. The bounds check above keeps the point itself inside, so count is
    // at least 1 when it divides the sums.
    for (int y = std::max(0, point.y - 1); y <= std::min(pixels->height() - 1, point.y + 1); ++y)
        for (int x = std::max(0, point.x - 1); x <= std::min(pixels->width() - 1, point.x + 1); ++x) {
            const PixelRGB<float>& p = pixels->at(x, y);
            sum[0] += p.r;
            sum[1] += p.g;
            sum[2] += p.b;
            ++count;
        }
    PixelRGB<float> colour { float(sum[0] / count), float(sum[1] / count), float(sum[2] / count) };
    if (!toWorking(colour, pixels->colorProfile()))
        return false;
    const float rgb[3] = { colour.r, colour.g, colour.b };
    return write(rgb, whitebalance::referenceBalance(metadata), temperature, tint);
}

bool getDefaultTemperatureTint(const std::shared_ptr<const Image>& image, float& temperature, float& tint)
{
    // The empty reference for a null image is never read, because fromCamera is false then.
    const TemperatureTint reference = image ? whitebalance::referenceBalance(image->metadata()) : TemperatureTint {};
    const bool fromCamera = image && image->metadata().hasEntry(ImageMetadata::kAsShotTemperatureKey);
    temperature = fromCamera ? reference.temperature : whitebalance::kDefaultTemperature;
    tint = fromCamera ? reference.tint : 0.0f;
    return fromCamera;
}

} // namespace ravx

void grfx_temperature_tint_for_picked_point(float red, float green, float blue, float asShotTemperature,
                                            float asShotTint, float* temperature, float* tint)
{
    if (!temperature || !tint)
        return;
    ravx::PixelRGB<float> colour { red, green, blue };
    if (!ravx::toWorking(colour, ravx::ColorProfileSRGB))
        return;
    const float rgb[3] = { colour.r, colour.g, colour.b };
    // One unusable number discards the pair: a valid temperature with a NaN tint still falls back
    // to the default balance.
    const bool usable = std::isfinite(asShotTemperature) && asShotTemperature > 0 && std::isfinite(asShotTint);
    const ravx::TemperatureTint reference = usable ? ravx::TemperatureTint { asShotTemperature, asShotTint }
                                                   : ravx::TemperatureTint { ravx::whitebalance::kDefaultTemperature, 0 };
    // Channels are tested for being positive after conversion, so an sRGB colour with a zero
    // channel can still have a solution. The result is dropped; unchanged outputs are the caller's
    // only sign of failure.
    ravx::write(rgb, reference, *temperature, *tint);
}

float grfx_map_tint_percents(bool direction, float tint)
{
    // An engine tint of 30 becomes 20 percent and 20 percent becomes 30 again; neither direction
    // clamps.
    return direction ? ravx::whitebalance::tintPercentOfEngineTint(tint) : ravx::whitebalance::engineTintOfTintPercent(tint);
}
