#pragma once

#include <QRectF>
#include <QSizeF>

#include <cmath>

// The one place that decides how the canvas treats a screen's backing scale, fractional ones
// (1.25, 1.5) included. Geometry uses the exact scale; device pixels of a length in points
// are rounded to the nearest whole pixel; where a choice is made by "scale above 1" (a
// high-density screen), the scale is first rounded to the nearest whole scale, so 1.25
// counts as 1 and 1.5 as 2.
namespace qxbacking {

inline double devicePixels(double points, double scale)
{
    return std::round(points * scale);
}

inline int integralScale(double scale)
{
    return scale > 1 ? int(std::lround(scale)) : 1;
}

inline bool isHighDensity(double scale)
{
    return integralScale(scale) > 1;
}

// Whether a frame of `points` shown from `pixels` maps one pixel to one device pixel on a
// screen of `scale` above 1 (the case a preview layer is placed without a transform).
inline bool isOnePixelPerDevicePixel(const QSizeF& points, const QSizeF& pixels, double scale)
{
    return scale > 1 && !pixels.isEmpty() && devicePixels(points.width(), scale) == pixels.width()
        && devicePixels(points.height(), scale) == pixels.height();
}

} // namespace qxbacking
