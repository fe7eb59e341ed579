#pragma once

#include "ravx/core/ColorProfile.h"
#include "ravx/core/Geometry.h"
#include "ravx/core/PixelBuffer.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace ravx {

template <typename T> struct PixelRGB {
    T r {}, g {}, b {};
    bool operator==(const PixelRGB&) const = default;
};
static_assert(sizeof(PixelRGB<float>) == 3 * sizeof(float), "pixels are packed float triples");

// How resize samples. High quality (the interface's flag set) is Area when both axes
// shrink and Lanczos-3 otherwise; Bilinear is the quick road.
enum class ResizeFilter { Bilinear, Area, Lanczos3, HighQuality };

// Interleaved pixel data of the interface: width × height pixels, row by row from the top,
// no padding between rows. Values are linear-light floats in the data's colour profile.
// The renderer works on planar tiles (render::PlanarImage) and converts at its edge.
template <typename P> class _ImageData {
public:
    using Pixel = P;
    static constexpr int channelCount = int(sizeof(P) / sizeof(float));

    _ImageData() = default;
    // A zero-filled image; a size with a side ≤ 0 gives an empty image of that size.
    _ImageData(const _Size<int>& size, ImageDataColorProfileType profile = ColorProfileWorking)
        : m_size(size), m_profile(profile), m_pixels(pixelCountFor(size))
    {
    }
    // Every pixel is written by the caller before it is read.
    _ImageData(const _Size<int>& size, UnfilledTag, ImageDataColorProfileType profile = ColorProfileWorking)
        : m_size(size), m_profile(profile), m_pixels(pixelCountFor(size), Unfilled)
    {
    }
    _ImageData(const _Size<int>& size, const P& fill, ImageDataColorProfileType profile = ColorProfileWorking)
        : m_size(size), m_profile(profile), m_pixels(pixelCountFor(size), fill)
    {
    }
    // Copies width × height pixels from `values` (none when null).
    _ImageData(const P* values, const _Size<int>& size, ImageDataColorProfileType profile = ColorProfileWorking)
        : _ImageData(size, profile)
    {
        if (values)
            std::copy(values, values + m_pixels.size(), m_pixels.begin());
    }

    const _Size<int>& size() const { return m_size; }
    int width() const { return m_size.width; }
    int height() const { return m_size.height; }
    _Rect<int> rect() const { return { 0, 0, m_size.width, m_size.height }; }
    bool isEmpty() const { return m_pixels.empty(); }
    ImageDataColorProfileType colorProfile() const { return m_profile; }
    void setColorProfile(ImageDataColorProfileType profile) { m_profile = profile; }

    P* data() { return m_pixels.data(); }
    const P* data() const { return m_pixels.data(); }
    float* floats() { return reinterpret_cast<float*>(m_pixels.data()); }
    const float* floats() const { return reinterpret_cast<const float*>(m_pixels.data()); }
    P* row(int y) { return m_pixels.data() + size_t(y) * size_t(m_size.width); }
    const P* row(int y) const { return m_pixels.data() + size_t(y) * size_t(m_size.width); }
    P& at(int x, int y) { return row(y)[x]; }
    const P& at(int x, int y) const { return row(y)[x]; }
    size_t pixelCount() const { return m_pixels.size(); }
    size_t byteCount() const { return m_pixels.size() * sizeof(P); }

    // A new image of `rect` (RectZero: all of it). Parts of the rectangle outside this
    // image are zero in the copy.
    std::shared_ptr<_ImageData> copy(const _Rect<int>& rect = RectZero) const;

    // A new image of `size` made from `rect` of this one (RectZero: all; a zero size: the
    // rectangle's own size). `highQuality` selects ResizeFilter::HighQuality, else Bilinear.
    std::shared_ptr<_ImageData> resize(const _Size<int>& size, const _Rect<int>& rect, bool highQuality) const;
    std::shared_ptr<_ImageData> resize(const _Size<int>& size, const _Rect<int>& rect, ResizeFilter filter) const;

    // Renders `roi` of the space that `transform` maps this image into, scaled to the whole
    // target, into `targetRect` of the target (RectZero: all of it). Target pixels whose
    // centre falls outside this image become zero; the rest of the target is untouched.
    // An empty roi means the target's own extent at scale 1.
    void copyAffineTransformedTo(_ImageData& target, const _Rect<float>& roi, const AffineTransform& transform,
                                 const _Rect<int>& targetRect = RectZero) const;
    void copyAffineTransformedTo(const std::shared_ptr<_ImageData>& target, const _Rect<float>& roi,
                                 const AffineTransform& transform, const _Rect<int>& targetRect = RectZero) const
    {
        if (target)
            copyAffineTransformedTo(*target, roi, transform, targetRect);
    }

    // Every channel value into 0…1; not-a-number becomes 0.
    void clamp();
    // Sets `rect` (RectZero: all; clipped to the image) to `value`.
    void fill(const P& value, const _Rect<int>& rect = RectZero);

    bool operator==(const _ImageData&) const = default;

private:
    static size_t pixelCountFor(const _Size<int>& s)
    {
        return s.width > 0 && s.height > 0 ? size_t(s.width) * size_t(s.height) : 0;
    }

    _Size<int> m_size {};
    ImageDataColorProfileType m_profile = ColorProfileWorking;
    PixelBuffer<P> m_pixels;
};

extern template class _ImageData<PixelRGB<float>>;
extern template class _ImageData<float>;

using RGBImageData = _ImageData<PixelRGB<float>>;
using FloatImageData = _ImageData<float>;
using RGBImageDataPtr = std::shared_ptr<RGBImageData>;
using ConstRGBImageDataPtr = std::shared_ptr<const RGBImageData>;

// A mask: one value 0…1 per pixel. The same type as single-channel data, so mask
// renditions and single-channel renditions pass between the two without copies.
using MaskImage = _ImageData<float>;
using MaskImagePtr = std::shared_ptr<MaskImage>;

} // namespace ravx
