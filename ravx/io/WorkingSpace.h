#pragma once

#include "ravx/core/ImageData.h"

#include <array>

#include <cstdint>
#include <memory>
#include <span>

// The reader's road into the working space. Decoders hand over pixels as the file
// encodes them plus the file's ICC profile; this turns them into working pixels
// through the engine's colour transforms.
namespace ravx {

// Converts `data` (values 0..1 in the space `iccProfile` describes; sRGB when the
// profile is empty, unreadable or not an RGB profile) into the working space in
// place and labels it so. False only when no transform could be made.
bool convertToWorkingSpace(RGBImageData& data, std::span<const uint8_t> iccProfile);

class EmbeddedProfileTransform;

// The conversion convertToWorkingSpace makes, made once and applied to runs of pixels in place
// (a band at a time); each pixel comes out as the whole picture's conversion gives it.
class WorkingSpaceConversion {
public:
    explicit WorkingSpaceConversion(std::span<const uint8_t> iccProfile);
    void apply(PixelRGB<float>* pixels, size_t count) const;
    // False only when no transform could be made.
    bool valid() const { return m_valid; }

private:
    std::shared_ptr<EmbeddedProfileTransform> m_rgb, m_grey;
    bool m_valid = true;
};

// Linear sRGB (BT.709 primaries, D65) to the working space, row-major: the engine's
// sRGB-to-working transform read off on the unit colours.
const float (&linearSRGBToWorkingMatrix())[3][3];

// Each 8-bit sRGB sample's share of the working RGB value, per channel: the sRGB decode and
// the working matrix of the float colour road in one table read, so that the sum of a
// pixel's three shares is exactly what that road gives (products and sum in the same order).
struct Srgb8Shares {
    std::array<PixelRGB<float>, 256> red, green, blue, grey, invertedGrey;
};
const Srgb8Shares& srgb8Shares();

// `count` pixels of 8-bit sRGB, `step` bytes apart (red, green, blue first), into working RGB.
void srgb8ToWorking(const uint8_t* in, size_t step, size_t count, PixelRGB<float>* out);
// The same values, each channel into its own plane.
void srgb8ToWorkingPlanes(const uint8_t* in, size_t step, size_t count, float* r, float* g, float* b);

} // namespace ravx
