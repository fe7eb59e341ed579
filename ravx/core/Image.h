#pragma once

#include "ravx/core/ImageSource.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ravx {

// The engine's image: a shared, read-only view of an image source, in the source's full
// pixel coordinates, with a lazily built pyramid of 2× area-reduced levels (linear light)
// so that small renditions never read the full-resolution pixels twice.
// All operations are safe from any thread.
class Image {
public:
    explicit Image(std::shared_ptr<ImageSource> source);
    // An image over pixels that are all there (load state full).
    static std::shared_ptr<Image> create(std::shared_ptr<const RGBImageData> data, ImageMetadata metadata = {});

    const std::shared_ptr<ImageSource>& source() const { return m_source; }

    _Size<int> size() const { return m_source->size(); }
    int width() const { return size().width; }
    int height() const { return size().height; }
    _Rect<int> rect() const { return { 0, 0, width(), height() }; }
    ImageDataColorProfileType colorProfile() const { return m_source->colorProfile(); }
    ImageLoadState getLoadState() const { return m_source->getLoadState(); }
    ImageMetadata metadata() const { return m_source->metadata(); }

    // Pixels of `rect` (RectZero: all) at `size` (SizeZero: the rectangle's own size). Zero
    // size and zero rectangle give the source's data itself, shared, not copied. While the
    // source holds only a preview, rectangles are scaled onto it. `highQuality` as in resize.
    std::shared_ptr<const RGBImageData> imageData(const _Size<int>& size, const _Rect<int>& rect, bool highQuality) const;

    // A new image of `size` from `rect` (RectZero: all), see _ImageData::resize.
    std::shared_ptr<RGBImageData> resize(const _Size<int>& size, const _Rect<int>& rect, bool highQuality) const;

    // See _ImageData::copyAffineTransformedTo; `transform` maps this image's full pixel
    // coordinates. Strong reductions read a pyramid level instead of the full pixels.
    void copyAffineTransformedTo(RGBImageData& target, const _Rect<float>& roi, const AffineTransform& transform,
                                 const _Rect<int>& targetRect = RectZero) const;
    void copyAffineTransformedTo(const std::shared_ptr<RGBImageData>& target, const _Rect<float>& roi,
                                 const AffineTransform& transform, const _Rect<int>& targetRect = RectZero) const
    {
        if (target)
            copyAffineTransformedTo(*target, roi, transform, targetRect);
    }

    // How much larger than an output pixel a pyramid level's pixels may be and still be the
    // level read. Half of an odd side rounds up (301 pixels of 601), a hair above half:
    // bilinear taps on the finer level would show single pixels where their average belongs,
    // while the coarser level, enlarged by at most this much, looks no softer.
    static constexpr float kLevelMagnificationTolerance = 1.02f;

    // Pyramid level `level` of the current data: 0 is the data itself, each next one half
    // the size (rounded up), down to one pixel. Beyond the last level, the last one.
    std::shared_ptr<const RGBImageData> pyramidLevel(int level) const;

    void setUpdateCallback(ListenerPtr listener) { m_source->setUpdateCallback(std::move(listener)); }
    ListenerPtr updateCallback() const { return m_source->updateCallback(); }

    // Whether the upper part of the picture looks like open sky (bright, smooth, bluish or
    // overcast-grey), judged once on a small pyramid level.
    bool hasSky() const;

private:
    // Pyramid and sky answer belong to one data buffer; a new buffer starts them afresh.
    struct Derived {
        std::shared_ptr<const RGBImageData> data;
        std::vector<std::shared_ptr<const RGBImageData>> levels;
        std::optional<bool> sky;
    };
    Derived& derivedFor(const std::shared_ptr<const RGBImageData>& data) const; // with m_mutex held
    std::shared_ptr<const RGBImageData> levelOf(const std::shared_ptr<const RGBImageData>& data, int level) const;

    std::shared_ptr<ImageSource> m_source;
    mutable std::mutex m_mutex;
    mutable Derived m_derived;
};

using ImagePtr = std::shared_ptr<Image>;

} // namespace ravx
