#pragma once

#include "ravx/core/ColorProfile.h"
#include "ravx/core/Geometry.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ravx {

template <typename T> struct PixelRGB {
    T r {}, g {}, b {};
    bool operator==(const PixelRGB&) const = default;
};

// Interleaved pixel data of the interface: width × height pixels, row by row
// from the top. The renderer works on planar tiles and converts here at its edge.
template <typename P> class _ImageData {
public:
    using Pixel = P;

    _ImageData() = default;
    _ImageData(const _Size<int>& size, ImageDataColorProfileType profile = ColorProfileWorking)
        : m_size(size), m_profile(profile),
          m_pixels(size.isEmpty() ? 0 : size_t(size.width) * size_t(size.height))
    {
    }
    _ImageData(const _Size<int>& size, const P& fill,
               ImageDataColorProfileType profile = ColorProfileWorking)
        : m_size(size), m_profile(profile),
          m_pixels(size.isEmpty() ? 0 : size_t(size.width) * size_t(size.height), fill)
    {
    }
    // Copies `count` values from `values`, missing values staying zero.
    _ImageData(const P* values, const _Size<int>& size, ImageDataColorProfileType profile = ColorProfileWorking)
        : _ImageData(size, profile)
    {
        if (values)
            std::copy(values, values + m_pixels.size(), m_pixels.begin());
    }

    const _Size<int>& size() const { return m_size; }
    int width() const { return m_size.width; }
    int height() const { return m_size.height; }
    bool isEmpty() const { return m_pixels.empty(); }
    ImageDataColorProfileType colorProfile() const { return m_profile; }
    void setColorProfile(ImageDataColorProfileType profile) { m_profile = profile; }

    P* data() { return m_pixels.data(); }
    const P* data() const { return m_pixels.data(); }
    P* row(int y) { return m_pixels.data() + size_t(y) * size_t(m_size.width); }
    const P* row(int y) const { return m_pixels.data() + size_t(y) * size_t(m_size.width); }
    P& at(int x, int y) { return row(y)[x]; }
    const P& at(int x, int y) const { return row(y)[x]; }
    size_t pixelCount() const { return m_pixels.size(); }

    bool operator==(const _ImageData&) const = default;

private:
    _Size<int> m_size {};
    ImageDataColorProfileType m_profile = ColorProfileWorking;
    std::vector<P> m_pixels;
};

using RGBImageData = _ImageData<PixelRGB<float>>;
using FloatImageData = _ImageData<float>;

// A mask: one value 0..1 per pixel; all zeros counts as empty.
class MaskImage : public _ImageData<float> {
public:
    using _ImageData<float>::_ImageData;
    MaskImage() = default;
    MaskImage(const _Size<int>& size, float fill) : _ImageData<float>(size, fill) { }
    explicit MaskImage(const _ImageData<float>& data) : _ImageData<float>(data) { }
};

} // namespace ravx
