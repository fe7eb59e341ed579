#include "ravx/core/Settings.h"

namespace ravx {

bool ImageTransformSettings::operator==(const ImageTransformSettings& o) const
{
    // What the whole-canvas renditions depend on. The region of interest and the output size
    // only choose a view of them; callers that render a view compare those themselves, so a
    // pan or zoom keeps thumbnails and previews, and a new output size can resize a kept image.
    return canvasSize == o.canvasSize && transformMode == o.transformMode && transform == o.transform
        && crop == o.crop && orientation == o.orientation;
}

_Point<float> ImageTransformSettings::transformPointToImageCoordinateSystem(const _Point<float>& point) const
{
    // Canvas pixels back to texture pixels: only the layer's own transform lies between them
    // (the crop maps the canvas onward to the cropped canvas).
    if (transformMode != 1)
        return point;
    return transform.inverted().apply(point);
}

} // namespace ravx
