#include "ravx/core/Settings.h"

namespace ravx {

bool ImageTransformSettings::operator==(const ImageTransformSettings& o) const
{
    return canvasSize == o.canvasSize && floatEqual(roi.x, o.roi.x) && floatEqual(roi.y, o.roi.y)
        && floatEqual(roi.width, o.roi.width) && floatEqual(roi.height, o.roi.height)
        && outputSize == o.outputSize && transformMode == o.transformMode && transform == o.transform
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
