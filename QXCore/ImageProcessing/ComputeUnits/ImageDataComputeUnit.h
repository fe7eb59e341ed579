#pragma once

#include "ravx/core/Image.h"
#include "ravx/core/ImageData.h"
#include "ravx/core/Settings.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <type_traits>
#include <utility>

namespace ravx {

namespace computeunits {

// Halves away from zero, as the size rules want (std::round does exactly that).
inline int roundToInt(float value)
{
    return std::isfinite(value) ? int(std::round(value)) : 0;
}
inline _Rect<int> truncated(const _Rect<float>& r)
{
    return { int(r.x), int(r.y), int(r.width), int(r.height) };
}
inline bool sameRoi(const _Rect<float>& a, const _Rect<float>& b)
{
    return floatEqual(a.x, b.x) && floatEqual(a.y, b.y) && floatEqual(a.width, b.width)
        && floatEqual(a.height, b.height);
}
// The bounding box of a pending rectangle and a new one; the zero rectangle means none pending.
inline _Rect<int> grown(const _Rect<int>& pending, const _Rect<int>& r)
{
    if (pending == RectZero)
        return r;
    const int l = std::min(pending.x, r.x), t = std::min(pending.y, r.y);
    const int right = std::max(pending.right(), r.right()), bottom = std::max(pending.bottom(), r.bottom());
    return { l, t, right - l, bottom - t };
}

// Thumbnails are at most this wide (a quarter of the canvas below that); previews fit this box.
inline constexpr int kThumbnailMaxWidth = 120;
inline constexpr float kPreviewSide = 500.0f;

_Size<int> thumbnailSizeForExtent(const _Size<int>& extent);
_Size<int> previewSizeForExtent(const _Size<int>& extent);
// The rectangle of an output of `size` showing `roi` that a change of `rect` (source pixels,
// grown by one pixel for the resampling reach) touches; RectZero when none.
_Rect<int> imageRectForRect(
    const _Rect<int>& rect, const _Rect<float>& roi, const _Size<int>& size, const CropDescription& crop);

} // namespace computeunits

// Renditions of one source at the sizes and geometries the processing bridge needs, under a
// layer's transform settings: a working image (region of interest at the output size), a
// preview (the whole canvas fitted into 500 × 500), a thumbnail (at most 120 pixels wide) and
// the transformed image (the whole canvas at canvas size). Renditions are made on demand and
// dropped when new settings make them stale; a change of the source inside a rectangle
// re-renders only the matching part, and the unit gathers what changed for its owner to redraw.
// T is the rendition type, U the source type. No lock: the owner calls from one thread at a
// time; renditions are handed out shared and may be read elsewhere while the unit moves on.
template <typename T, typename U> class ImageDataComputeUnit {
public:
    using RenditionPtr = std::shared_ptr<T>;
    using SourcePtr = std::shared_ptr<U>;

    explicit ImageDataComputeUnit(SourcePtr image = nullptr)
        : _image(std::move(image))
    { }
    // Takes the transform settings only: source, renditions and pending rectangles start empty.
    ImageDataComputeUnit(const ImageDataComputeUnit& other)
        : m_settings(other.m_settings)
    { }
    ImageDataComputeUnit& operator=(const ImageDataComputeUnit&) = delete;
    virtual ~ImageDataComputeUnit() = default;

    SourcePtr image() const { return _image; }

    RenditionPtr thumbnail()
    {
        if (!m_thumbnail)
            createThumbnail();
        return m_thumbnail;
    }
    RenditionPtr workingImage()
    {
        if (!m_workingImage)
            createWorkingImage();
        return m_workingImage;
    }
    RenditionPtr preview()
    {
        if (!m_preview)
            createPreview();
        return m_preview;
    }
    RenditionPtr transformedImage()
    {
        if (!m_transformedImage)
            createTransformedImage();
        return m_transformedImage;
    }
    bool hasWorkingImage() const { return m_workingImage != nullptr; }
    bool hasThumbnail() const { return m_thumbnail != nullptr; }
    bool hasPreview() const { return m_preview != nullptr; }

    void createThumbnail() { m_thumbnail = createTransformedRoi(getThumbnailSize(), getThumbnailRoi()); }
    void createWorkingImage()
    {
        m_workingImage = createTransformedRoi(m_settings.outputSize, m_settings.roi);
        m_workingImageUpdateRect = m_workingImage ? m_workingImage->rect() : RectZero;
    }
    void createPreview()
    {
        m_preview = createTransformedRoi(getPreviewSize(), getPreviewRoi());
        m_previewUpdateRect = m_preview ? m_preview->rect() : RectZero;
    }

    // The crop's size when there is a crop, else the canvas.
    _Size<int> canvasExtent() const
    {
        return m_settings.crop != CropDescriptionNone ? m_settings.crop.rect.size() : m_settings.canvasSize;
    }
    _Size<int> getThumbnailSize() const { return computeunits::thumbnailSizeForExtent(canvasExtent()); }
    _Size<int> getPreviewSize() const { return computeunits::previewSizeForExtent(canvasExtent()); }
    _Rect<float> getThumbnailRoi() const { return wholeExtentRoi(); }
    _Rect<float> getPreviewRoi() const { return wholeExtentRoi(); }

    // New settings: what they make stale is dropped, what they leave valid is kept (a new
    // region keeps the preview; a new output size resizes a kept working image).
    virtual void setTransform(const ImageTransformSettings& settings)
    {
        if (settings != m_settings) {
            m_transformedImage.reset();
            m_workingImage.reset();
            m_thumbnail.reset();
            m_workingImageUpdateRect = RectZero;
        }
        if (!computeunits::sameRoi(settings.roi, m_settings.roi))
            m_workingImage.reset();
        if (m_workingImage && settings.outputSize != m_settings.outputSize) {
            m_settings.outputSize = settings.outputSize;
            updateFinalSize();
        }
        // The canvas decides the preview's size and content as much as the geometry does.
        if (settings.transformMode != m_settings.transformMode
            || !(settings.transform == m_settings.transform) || settings.crop != m_settings.crop
            || settings.canvasSize != m_settings.canvasSize) {
            m_preview.reset();
            m_previewUpdateRect = RectZero;
        }
        m_settings = settings;
    }
    ImageTransformSettings imageTransformSettings() const { return m_settings; }

    void updateFinalSize()
    {
        if (m_workingImage)
            m_workingImage = m_workingImage->resize(m_settings.outputSize, RectZero, true);
    }

    // The source changed inside `rect` (source pixels): re-render that part of the working
    // image. The pixels come from the unit's own source; `image` tells which size it has.
    void updateWorkingImage(const std::shared_ptr<const T>& image, const _Rect<int>& rect)
    {
        if (!acceptsUpdate(image, rect))
            return;
        const _Rect<int> r = workingRectForRect(rect);
        if (r != RectZero) {
            if (m_workingImage)
                updateTransformedRoi(m_workingImage, m_settings.roi, r);
            markWorkingImageUpdatedInRect(r);
        }
        m_thumbnail.reset();
    }
    void updatePreview(const std::shared_ptr<const T>& image, const _Rect<int>& rect)
    {
        if (!acceptsUpdate(image, rect))
            return;
        const _Rect<int> r = previewRectForRect(rect);
        if (r == RectZero)
            return;
        if (m_preview)
            updateTransformedRoi(m_preview, getPreviewRoi(), r);
        markPreviewUpdatedInRect(r);
    }

    _Rect<int> workingRectForRect(const _Rect<int>& rect) const
    {
        return imageRectForRect(rect, m_settings.roi, m_settings.outputSize);
    }
    _Rect<int> previewRectForRect(const _Rect<int>& rect) const
    {
        return imageRectForRect(rect, getPreviewRoi(), getPreviewSize());
    }
    _Rect<int> imageRectForRect(const _Rect<int>& rect, const _Rect<float>& roi, const _Size<int>& size) const
    {
        return computeunits::imageRectForRect(rect, roi, size, m_settings.crop);
    }

    // A new rendition of `roi` at `size`; null without a source or for an empty size.
    RenditionPtr createTransformedRoi(const _Size<int>& size, const _Rect<float>& roi) const
    {
        if (!_image || size.isEmpty())
            return nullptr;
        if (m_settings.crop == CropDescriptionNone && m_settings.transformMode == 0
            && roi.width >= float(size.width) && roi.height >= float(size.height))
            return _image->resize(size, computeunits::truncated(roi), true);
        auto rendition = std::make_shared<T>(size, _image->colorProfile());
        updateTransformedRoi(rendition, roi, RectZero);
        return rendition;
    }
    // Renders `roi` into `targetRect` of `target` (RectZero: all of it). Transform modes
    // other than 0 and 1 leave the target as it is.
    void updateTransformedRoi(
        const RenditionPtr& target, const _Rect<float>& roi, const _Rect<int>& targetRect) const
    {
        if (!_image || !target)
            return;
        const AffineTransform crop = m_settings.crop.getAffineTransform();
        if (m_settings.transformMode == 0) {
            _image->copyAffineTransformedTo(*target, roi, crop, targetRect);
        } else if (m_settings.transformMode == 1) {
            AffineTransform t = m_settings.transform;
            t.append(crop);
            _image->copyAffineTransformedTo(*target, roi, t, targetRect);
        }
    }

    // The whole canvas at canvas size; without crop or transform the source filling the
    // canvas, centred (shared when the sizes already agree).
    void createTransformedImage()
    {
        const _Size<int> canvas = m_settings.canvasSize;
        if (canvas.width == 0 || canvas.height == 0 || !_image || _image->width() == 0
            || _image->height() == 0) {
            std::cerr << __PRETTY_FUNCTION__
                      << " Can't create transformed image with these canvas and/or image sizes!" << std::endl;
            return;
        }
        if (m_settings.transformMode != 0 || m_settings.crop != CropDescriptionNone) {
            m_transformedImage
                = createTransformedRoi(canvas, { 0.0f, 0.0f, float(canvas.width), float(canvas.height) });
            return;
        }
        if (canvas == _image->size()) {
            if constexpr (std::is_same_v<T, U>)
                m_transformedImage = _image;
            else
                m_transformedImage = _image->copy(RectZero);
            return;
        }
        const float s = std::max(
            float(canvas.width) / float(_image->width()), float(canvas.height) / float(_image->height()));
        const int w = int(float(_image->width()) * s), h = int(float(_image->height()) * s);
        const auto scaled = _image->resize({ w, h }, RectZero, true);
        m_transformedImage = scaled->copy({ int(float(w - canvas.width) * 0.5f),
            int(float(h - canvas.height) * 0.5f), canvas.width, canvas.height });
    }

    void markWorkingImageUpdatedInRect(const _Rect<int>& r)
    {
        m_workingImageUpdateRect = computeunits::grown(m_workingImageUpdateRect, r);
    }
    void markPreviewUpdatedInRect(const _Rect<int>& r)
    {
        m_previewUpdateRect = computeunits::grown(m_previewUpdateRect, r);
    }
    // Hand out the pending rectangle once; the next call answers RectZero until more changes.
    _Rect<int> getWorkingImageUpdateRect() { return std::exchange(m_workingImageUpdateRect, RectZero); }
    _Rect<int> getPreviewUpdateRect() { return std::exchange(m_previewUpdateRect, RectZero); }

    void clearCache()
    {
        m_thumbnail.reset();
        m_workingImage.reset();
        m_transformedImage.reset();
        m_preview.reset();
    }

protected:
    _Rect<float> wholeExtentRoi() const
    {
        const _Size<int> e = canvasExtent();
        return { 0.0f, 0.0f, float(e.width), float(e.height) };
    }
    bool acceptsUpdate(const std::shared_ptr<const T>& image, const _Rect<int>& rect)
    {
        if (!image)
            return false;
        if (!_image) {
            std::cout << "Should not be here." << std::endl;
            _image = image->copy(RectZero);
            return false;
        }
        return image->size() == _image->size() && rect.x >= 0 && rect.y >= 0
            && rect.right() <= _image->width() && rect.bottom() <= _image->height();
    }

    SourcePtr _image;

private:
    RenditionPtr m_thumbnail;
    RenditionPtr m_transformedImage;
    RenditionPtr m_preview;
    RenditionPtr m_workingImage;
    _Rect<int> m_workingImageUpdateRect {};
    _Rect<int> m_previewUpdateRect {};
    ImageTransformSettings m_settings;
};

// The members over pixel data: RGB floats, single-channel floats (the masks' base) and the
// read-only RGB source of the unedited rendition.
using RGBImageDataComputeUnit = ImageDataComputeUnit<RGBImageData, RGBImageData>;
using FloatImageDataComputeUnit = ImageDataComputeUnit<FloatImageData, FloatImageData>;
using ReadOnlyRGBImageDataComputeUnit = ImageDataComputeUnit<RGBImageData, const RGBImageData>;

extern template class ImageDataComputeUnit<RGBImageData, RGBImageData>;
extern template class ImageDataComputeUnit<FloatImageData, FloatImageData>;
extern template class ImageDataComputeUnit<RGBImageData, const RGBImageData>;

} // namespace ravx
