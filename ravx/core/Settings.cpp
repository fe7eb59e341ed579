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
    AffineTransform t = crop.getAffineTransform();
    if (transformMode == 1) {
        AffineTransform full = transform;
        full.append(t);
        t = full;
    }
    return t.inverted().apply(point);
}

} // namespace ravx
