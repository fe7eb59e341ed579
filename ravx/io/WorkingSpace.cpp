#include "ravx/io/WorkingSpace.h"

#include "ravx/core/ColorTransform.h"

#include <vector>

namespace ravx {

bool convertToWorkingSpace(RGBImageData& data, std::span<const uint8_t> iccProfile)
{
    if (data.isEmpty()) {
        data.setColorProfile(ColorProfileWorking);
        return true;
    }
    if (!iccProfile.empty()) {
        const std::vector<uint8_t> icc(iccProfile.begin(), iccProfile.end());
        if (const auto transform = EmbeddedProfileTransform::toWorking(icc, EmbeddedProfileTransform::RGB)) {
            transform->apply(data);
            data.setColorProfile(ColorProfileWorking);
            return true;
        }
        // A grey picture comes out of the decoders as equal RGB; its grey profile still says
        // what the levels mean, and sRGB would not.
        if (const auto transform = EmbeddedProfileTransform::toWorking(icc, EmbeddedProfileTransform::Gray)) {
            const size_t n = size_t(data.width()) * size_t(data.height());
            std::vector<float> grey(n);
            const PixelRGB<float>* pixels = data.data();
            for (size_t i = 0; i < n; ++i)
                grey[i] = pixels[i].g;
            transform->apply(grey.data(), data.data(), n);
            data.setColorProfile(ColorProfileWorking);
            return true;
        }
    }
    data.setColorProfile(ColorProfileSRGB);
    return convertToColorProfile(data, ColorProfileWorking);
}

const float (&linearSRGBToWorkingMatrix())[3][3]
{
    // The sRGB curve keeps 0 and 1, so the unit colours come out as the matrix's columns.
    static const auto matrix = [] {
        struct M {
            float m[3][3];
        } result {};
        float unit[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, out[9] = {};
        colorTransformIpp(unit, out, ColorProfileSRGB, ColorProfileWorking, ColorDataTypeRGBFloat, _Size<int>(3, 1));
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                result.m[row][column] = out[column * 3 + row];
        return result;
    }();
    return matrix.m;
}

} // namespace ravx
