#pragma once

#include "ravx/core/Geometry.h"

namespace ravx::render {

// How the pixels of one render (the domain: output pixels, origin at the output's top
// left, extending beyond the output to the canvas edges) relate to the canvas.
// The centre of domain pixel (u, v) lies at crop-space point
// (roi.x + (u + 0.5) / scale, roi.y + (v + 0.5) / scale); crop space maps to canvas
// pixels through `cropToCanvas`.
struct DomainMapping {
    float scale = 1;            // output pixels per canvas pixel
    float roiX = 0, roiY = 0;   // region of interest origin, crop space
    bool hasCrop = false;
    AffineTransform cropToCanvas {};
    _Size<int> canvasSize {};   // uncropped canvas
    _Size<int> cropSize {};     // crop-space extent (canvas size without crop)
    _Rect<int> domain {};       // the domain pixels that lie on the (cropped) canvas

    _Point<float> cropPoint(float u, float v) const
    {
        return { roiX + (u + 0.5f) / scale, roiY + (v + 0.5f) / scale };
    }
    _Point<float> canvasPoint(float u, float v) const
    {
        const _Point<float> p = cropPoint(u, v);
        return hasCrop ? cropToCanvas.apply(p) : p;
    }
    // Domain position (pixel units, not centre-adjusted) of a crop-space point.
    _Point<float> domainOfCropPoint(const _Point<float>& p) const
    {
        return { (p.x - roiX) * scale, (p.y - roiY) * scale };
    }
};

} // namespace ravx::render
