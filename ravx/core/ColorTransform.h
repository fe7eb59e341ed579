#pragma once

#include "ravx/core/ColorProfile.h"
#include "ravx/core/ImageData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ravx {

// Sample layouts colorTransformIpp converts: packed RGB triples of each kind.
enum ColorDataType : int {
    ColorDataTypeRGB8 = 0,     // unsigned 8-bit
    ColorDataTypeRGB16 = 1,    // unsigned 16-bit, native byte order
    ColorDataTypeRGBFloat = 2, // 32-bit float, 0…1 nominal, not clipped
    // 32-bit float on its way to integer samples: the caller clips the result to 0…1, so
    // values beyond the target's range may come out clipped already (which spares their
    // exact curve).
    ColorDataTypeRGBFloatToClip = 3,
};

// Converts size.width × size.height packed pixels between two profiles (relative
// colorimetric, through lcms2; transforms are made once per pair and shared by all threads).
// `source` and `target` may be the same buffer. False for an unknown profile or data
// type, or an empty size; equal profiles copy.
bool colorTransformIpp(const void* source, void* target, ImageDataColorProfileType sourceType,
                       ImageDataColorProfileType targetType, int dataType, const _Size<int>& size);

// Converts `pixels` packed float pixels from `sourceType` into integer samples of `bits` (8 or 16)
// bits in `targetType`, straight into `target` (3 × pixels samples, native byte order): each
// value clipped to 0…1 (not-a-number as black), encoded and rounded half away from zero, exactly
// as the ColorDataTypeRGBFloatToClip road followed by that rounding. On the calling thread, eight
// pixels at a time where the processor has AVX2. False for an unknown profile or bit depth.
bool colorTransformToSamples(const PixelRGB<float>* source, void* target, ImageDataColorProfileType sourceType,
                             ImageDataColorProfileType targetType, int bits, size_t pixels);

// Pixel data converted to another profile (a copy; the same data converted in place by the second).
std::shared_ptr<RGBImageData> convertedToColorProfile(const RGBImageData& data, ImageDataColorProfileType target);
bool convertToColorProfile(RGBImageData& data, ImageDataColorProfileType target);

// The ICC profile of a profile type, for embedding in exported files; empty for an unknown type.
const std::vector<uint8_t>& iccProfileData(ImageDataColorProfileType type);
// A short name of the profile ("sRGB", "Linear Rec. 2020", ...).
const char* colorProfileName(ImageDataColorProfileType type);

// Transform from a file's embedded ICC profile into the working profile, for readers.
class EmbeddedProfileTransform {
public:
    enum Input { RGB = 3, Gray = 1, CMYK = 4 }; // float channels per input pixel, 0…1

    // Null when the bytes are not a usable ICC profile of that colour model.
    static std::shared_ptr<EmbeddedProfileTransform> toWorking(const std::vector<uint8_t>& icc, Input input = RGB);
    ~EmbeddedProfileTransform();

    Input input() const { return m_input; }
    // Converts `pixels` input pixels (input() floats each) into working RGB triples; rows run
    // in parallel for large counts. Safe to call from several threads at once.
    void apply(const float* source, PixelRGB<float>* target, size_t pixels) const;
    // Converts RGB data in the file's profile, in place, and labels it working.
    void apply(RGBImageData& data) const;

    // Whether the profile is the common matrix-and-curves kind, converted by the fast float
    // road (curve tables and one matrix) instead of lcms2's general pipeline.
    bool isMatrixShaper() const { return !m_tables.empty(); }

    EmbeddedProfileTransform(void* transform, Input input) : m_transform(transform), m_input(input) { }
    EmbeddedProfileTransform(const EmbeddedProfileTransform&) = delete;
    EmbeddedProfileTransform& operator=(const EmbeddedProfileTransform&) = delete;

private:
    void prepareMatrixShaper(const std::vector<uint8_t>& icc);
    float decode(int channel, float x) const;

    void* m_transform; // cmsHTRANSFORM, the general road
    Input m_input;
    // Fast road: per-channel curve tables over 0…1, the curves themselves beyond, the matrix.
    std::vector<std::vector<float>> m_tables;
    void* m_curves[3] = {}; // cmsToneCurve*
    float m_matrix[9] = {};
};

} // namespace ravx
