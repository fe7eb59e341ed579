#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/processor/BrushSetting.h"

#include <algorithm>
#include <cmath>

namespace ravx {

// The footprint of one round brush dab on a canvas: a hard core out to (1 − softness)
// of the radius, then a smooth fall to the edge. Every brush of the engine weighs its
// pixels through this, so a mask brush and the clone brush of the same setting cover
// the same pixels equally.
struct BrushDab {
    float cx = 0, cy = 0; // centre, canvas pixels
    float radius = 0;     // pixels
    float inner = 0;      // relative radius where the fall starts
    float opacity = 0;
    _Rect<int> bounds {}; // pixels it may touch, inside the canvas; empty when none

    // `relativePoint` is a fraction of the canvas (origin top left); the radius is a
    // fraction of the shorter side. Non-finite input gives an empty dab.
    static BrushDab make(const _Point<float>& relativePoint, const BrushSetting& setting, const _Size<int>& canvas)
    {
        BrushDab dab;
        const int W = canvas.width, H = canvas.height;
        if (W <= 0 || H <= 0 || !std::isfinite(relativePoint.x) || !std::isfinite(relativePoint.y)
            || !std::isfinite(setting.radius) || !std::isfinite(setting.opacity) || !std::isfinite(setting.softness))
            return dab;
        dab.cx = relativePoint.x * float(W);
        dab.cy = relativePoint.y * float(H);
        dab.radius = std::clamp(setting.radius * float(std::min(W, H)), 0.5f, float(std::max(W, H)) * 2.0f);
        dab.opacity = std::clamp(setting.opacity, 0.0f, 1.0f);
        const float softness = std::clamp(setting.softness, 0.0f, 1.0f);
        // A hard brush still softens its last pixel against aliasing.
        dab.inner = std::min(1.0f - softness, 1.0f - 1.0f / dab.radius);
        // Clamped in float first, so a far-off centre never overflows the integer bounds.
        const auto clampTo = [](float v, int hi) { return std::clamp(v, -1.0f, float(hi) + 1.0f); };
        const int x0 = std::max(0, int(std::floor(clampTo(dab.cx - dab.radius, W))));
        const int x1 = std::min(W, int(std::ceil(clampTo(dab.cx + dab.radius, W))) + 1);
        const int y0 = std::max(0, int(std::floor(clampTo(dab.cy - dab.radius, H))));
        const int y1 = std::min(H, int(std::ceil(clampTo(dab.cy + dab.radius, H))) + 1);
        if (x1 > x0 && y1 > y0 && dab.opacity > 0)
            dab.bounds = { x0, y0, x1 - x0, y1 - y0 };
        return dab;
    }

    bool isEmpty() const { return bounds.isEmpty(); }

    // Coverage (0…opacity) at the centre of pixel (x, y).
    float alpha(int x, int y) const
    {
        const float dx = (float(x) + 0.5f - cx) / radius, dy = (float(y) + 0.5f - cy) / radius;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d >= 1.0f)
            return 0.0f;
        if (d <= inner)
            return opacity;
        const float t = std::clamp((d - inner) / (1.0f - inner), 0.0f, 1.0f);
        return opacity * (1.0f - t * t * (3 - 2 * t));
    }
};

} // namespace ravx
