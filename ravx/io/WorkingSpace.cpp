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

const Srgb8Shares& srgb8Shares()
{
    static const Srgb8Shares tables = [] {
        Srgb8Shares t {};
        std::vector<PixelRGB<float>> in(256 * 5), out(in.size());
        for (int v = 0; v < 256; ++v) {
            const float f = float(v) * (1.0f / 255.0f), inverted = 1.0f - f;
            in[size_t(v)] = { f, 0, 0 };
            in[size_t(256 + v)] = { 0, f, 0 };
            in[size_t(512 + v)] = { 0, 0, f };
            in[size_t(768 + v)] = { f, f, f };
            in[size_t(1024 + v)] = { inverted, inverted, inverted };
        }
        colorTransformIpp(in.data(), out.data(), ColorProfileSRGB, ColorProfileWorking, ColorDataTypeRGBFloat,
                          { int(in.size()), 1 });
        for (size_t v = 0; v < 256; ++v) {
            t.red[v] = out[v];
            t.green[v] = out[256 + v];
            t.blue[v] = out[512 + v];
            t.grey[v] = out[768 + v];
            t.invertedGrey[v] = out[1024 + v];
        }
        return t;
    }();
    return tables;
}

void srgb8ToWorking(const uint8_t* in, size_t step, size_t count, PixelRGB<float>* out)
{
    const Srgb8Shares& t = srgb8Shares();
    for (size_t x = 0; x < count; ++x) {
        const uint8_t* p = in + x * step;
        const PixelRGB<float>&r = t.red[p[0]], &g = t.green[p[1]], &b = t.blue[p[2]];
        out[x] = { r.r + g.r + b.r, r.g + g.g + b.g, r.b + g.b + b.b };
    }
}

} // namespace ravx
