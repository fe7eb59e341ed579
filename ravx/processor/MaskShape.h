#pragma once

#include "ravx/core/Geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace ravx {

// The gradients a mask is drawn with, as functions of a canvas point (pixel units, continuous:
// pixel x covers [x, x + 1)) and the mask's value there before the gradient.
namespace maskshape {
inline float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
} // namespace maskshape

// 0 before the line through (cx, cy), 1 past it, the transition `width` pixels wide along
// (dx, dy); `subtract` takes it out of the mask instead of adding it.
struct LinearGradientShape {
    float cx = 0, cy = 0, dx = 1, dy = 0, width = 1;
    bool subtract = false;

    bool operator==(const LinearGradientShape&) const = default;
    float operator()(float x, float y, float v) const
    {
        const float t = ((x - cx) * dx + (y - cy) * dy) / width + 0.5f;
        const float g = maskshape::smoothstep(0.0f, 1.0f, t);
        return subtract ? std::max(0.0f, v - g) : std::max(v, g);
    }
};

// 1 inside the inner ellipse, 0 outside the outer one (radii in units of rx, ry), turned by
// the angle whose cosine and sine are c and s; `invert` swaps inside and outside.
struct RadialGradientShape {
    float cx = 0, cy = 0, c = 1, s = 0, rx = 1, ry = 1, inner = 0, outer = 1;
    bool invert = false;

    bool operator==(const RadialGradientShape&) const = default;
    float operator()(float x, float y, float v) const
    {
        const float u = ((x - cx) * c + (y - cy) * s) / rx, w = (-(x - cx) * s + (y - cy) * c) / ry;
        const float d = std::sqrt(u * u + w * w);
        float g = 1.0f - maskshape::smoothstep(inner, outer, d);
        if (invert)
            g = 1.0f - g;
        return std::max(v, g);
    }
};

using MaskShape = std::variant<LinearGradientShape, RadialGradientShape>;

// The canvas pixels of a `canvas`-sized mask whose value may differ once `before` (none: the
// mask as it was) gives way to `after` over the same mask: the whole canvas when it cannot
// be told, RectZero when nothing differs.
_Rect<int> shapeChangeRect(const std::optional<MaskShape>& before, const MaskShape& after, const _Size<int>& canvas);

} // namespace ravx
