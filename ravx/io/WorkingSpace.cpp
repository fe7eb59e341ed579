#include "ravx/io/WorkingSpace.h"

#include "ravx/core/ColorTransform.h"

#include <cstring>
#include <vector>

#include <immintrin.h>

namespace ravx {

WorkingSpaceConversion::WorkingSpaceConversion(std::span<const uint8_t> iccProfile)
{
    if (!iccProfile.empty()) {
        const std::vector<uint8_t> icc(iccProfile.begin(), iccProfile.end());
        m_rgb = EmbeddedProfileTransform::toWorking(icc, EmbeddedProfileTransform::RGB);
        // A grey picture comes out of the decoders as equal RGB; its grey profile still says
        // what the levels mean, and sRGB would not.
        if (!m_rgb)
            m_grey = EmbeddedProfileTransform::toWorking(icc, EmbeddedProfileTransform::Gray);
    }
    if (!m_rgb && !m_grey) {
        // Without a usable profile the values are sRGB; the float road must exist for them.
        float probe[3] = { 0.5f, 0.5f, 0.5f };
        m_valid = colorTransformIpp(probe, probe, ColorProfileSRGB, ColorProfileWorking, ColorDataTypeRGBFloat, { 1, 1 });
    }
}

void WorkingSpaceConversion::apply(PixelRGB<float>* pixels, size_t count) const
{
    if (!m_valid || !pixels || count == 0)
        return;
    if (m_rgb) {
        m_rgb->apply(&pixels[0].r, pixels, count);
    } else if (m_grey) {
        std::vector<float> grey(count);
        for (size_t i = 0; i < count; ++i)
            grey[i] = pixels[i].g;
        m_grey->apply(grey.data(), pixels, count);
    } else {
        colorTransformIpp(pixels, pixels, ColorProfileSRGB, ColorProfileWorking, ColorDataTypeRGBFloat,
                          { int(count), 1 });
    }
}

bool convertToWorkingSpace(RGBImageData& data, std::span<const uint8_t> iccProfile)
{
    if (data.isEmpty()) {
        data.setColorProfile(ColorProfileWorking);
        return true;
    }
    const WorkingSpaceConversion conversion(iccProfile);
    if (!conversion.valid())
        return false;
    conversion.apply(data.data(), data.pixelCount());
    data.setColorProfile(ColorProfileWorking);
    return true;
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

namespace {

// The shares as four floats an entry, so that a pixel is three loads and two adds of four lanes
// (the same sums in the same order as the three-float tables give).
struct PaddedShares {
    alignas(16) float red[256][4], green[256][4], blue[256][4];
};

const PaddedShares& paddedShares()
{
    static const PaddedShares padded = [] {
        const Srgb8Shares& t = srgb8Shares();
        PaddedShares p {};
        for (size_t v = 0; v < 256; ++v)
            for (int c = 0; c < 3; ++c) {
                p.red[v][c] = (&t.red[v].r)[c];
                p.green[v][c] = (&t.green[v].r)[c];
                p.blue[v][c] = (&t.blue[v].r)[c];
            }
        return p;
    }();
    return padded;
}

} // namespace

void srgb8ToWorking(const uint8_t* in, size_t step, size_t count, PixelRGB<float>* out)
{
    const PaddedShares& t = paddedShares();
    if (count == 0)
        return;
    float* o = &out[0].r;
    // Each pixel's four lanes are stored whole (the fourth lands on the next pixel's red, which is
    // written after it); the last pixel's three only.
    for (size_t x = 0; x + 1 < count; ++x) {
        const uint8_t* p = in + x * step;
        _mm_storeu_ps(o + 3 * x, _mm_add_ps(_mm_add_ps(_mm_load_ps(t.red[p[0]]), _mm_load_ps(t.green[p[1]])),
                                            _mm_load_ps(t.blue[p[2]])));
    }
    const uint8_t* p = in + (count - 1) * step;
    alignas(16) float last[4];
    _mm_store_ps(last, _mm_add_ps(_mm_add_ps(_mm_load_ps(t.red[p[0]]), _mm_load_ps(t.green[p[1]])), _mm_load_ps(t.blue[p[2]])));
    std::memcpy(o + 3 * (count - 1), last, 3 * sizeof(float));
}

void srgb8ToWorkingPlanes(const uint8_t* in, size_t step, size_t count, float* r, float* g, float* b)
{
    const PaddedShares& t = paddedShares();
    const auto pixel = [&](size_t x) {
        const uint8_t* p = in + x * step;
        return _mm_add_ps(_mm_add_ps(_mm_load_ps(t.red[p[0]]), _mm_load_ps(t.green[p[1]])), _mm_load_ps(t.blue[p[2]]));
    };
    size_t x = 0;
    // Four pixels' sums, turned so that each channel's four values lie in one register.
    for (; x + 4 <= count; x += 4) {
        __m128 p0 = pixel(x), p1 = pixel(x + 1), p2 = pixel(x + 2), p3 = pixel(x + 3);
        _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
        _mm_storeu_ps(r + x, p0);
        _mm_storeu_ps(g + x, p1);
        _mm_storeu_ps(b + x, p2);
    }
    for (; x < count; ++x) {
        alignas(16) float v[4];
        _mm_store_ps(v, pixel(x));
        r[x] = v[0];
        g[x] = v[1];
        b[x] = v[2];
    }
}

} // namespace ravx
