/*
 * Works out rendition sizes and the output rectangle that a source change touches, in stateless
 * functions that answer zero when nothing is left to draw. The unit template sizes its thumbnails
 * and previews with them and limits re-rendering to the returned rectangle.
 */
#include "QXCore/ImageProcessing/ComputeUnits/ImageDataComputeUnit.h"

namespace ravx {

namespace computeunits {

_Size<int> thumbnailSizeForExtent(const _Size<int>& extent)
{
    const int w = extent.width, h = extent.height;
    // Integer division: 400 × 300 gives 100 × 75, while a width below 4 gives 0 and so no
    // thumbnail.
    const int tw = std::min(w / 4, kThumbnailMaxWidth);
    if (w <= 0 || tw <= 0)
        return SizeZero;
    return { tw, roundToInt(float(tw) / float(w) * float(h)) };
}

_Size<int> previewSizeForExtent(const _Size<int>& extent)
{
    // Small canvases scale up to touch the box; a canvas without area has no preview.
    if (extent.width <= 0 || extent.height <= 0)
        return SizeZero;
    const float w = float(extent.width), h = float(extent.height);
    // The tighter side decides: 1000 × 800 scales by 0.5 to 500 × 400.
    const float s = std::min(kPreviewSide / w, kPreviewSide / h);
    return { roundToInt(w * s), roundToInt(h * s) };
}

_Rect<int> imageRectForRect(
    const _Rect<int>& rect, const _Rect<float>& roi, const _Size<int>& size, const CropDescription& crop)
{
    _Rect<float> f { float(rect.x), float(rect.y), float(rect.width), float(rect.height) };
    if (crop != CropDescriptionNone)
        f = crop.roiForWorkingRoi(f);
    f = { f.x - 1.0f, f.y - 1.0f, f.width + 2.0f, f.height + 2.0f };

    const float left = std::max(roi.x, f.x), top = std::max(roi.y, f.y);
    const float iw = std::min(roi.right(), f.right()) - left, ih = std::min(roi.bottom(), f.bottom()) - top;
    if (!(iw > 0.0f) || !(ih > 0.0f))
        return RectZero;

    const float sx = float(size.width) / roi.width, sy = float(size.height) / roi.height;
    const float cw = std::ceil(iw * sx), ch = std::ceil(ih * sy);
    // Casting an infinite or NaN float to int is undefined, so both are turned away first.
    if (!(cw > 0.0f) || !(ch > 0.0f) || !std::isfinite(cw) || !std::isfinite(ch))
        return RectZero;
    const int w = int(cw), h = int(ch);
    const int x = int(std::floor(sx * (left - roi.x))), y = int(std::floor(sy * (top - roi.y)));

    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Rounding up can pass the edge: x 48 and w 3 in a width of 50 leave 2 columns.
    const int right = std::min(x + w, size.width), bottom = std::min(y + h, size.height);
    if (right - x0 <= 0 || bottom - y0 <= 0)
        return RectZero;
    return { x0, y0, right - x0, bottom - y0 };
}

} // namespace computeunits

// Matches the header's extern declarations, which keep including files from instantiating these
// themselves.
template class ImageDataComputeUnit<RGBImageData, RGBImageData>;
template class ImageDataComputeUnit<FloatImageData, FloatImageData>;
template class ImageDataComputeUnit<RGBImageData, const RGBImageData>;

} // namespace ravx
