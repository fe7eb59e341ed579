#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/effects/EffectParameter.h"

#include <array>
#include <vector>

namespace ravx {

// The transform group of the lens and transform panel as one projective map of the whole
// canvas, from the (lens-corrected) picture to what is shown. In canvas pixels about the
// canvas centre, x to the right and y down, the picture goes through, in order:
// - "Vertical" and "Horizontal" keystone: a point is divided by w = 1 + v·y/hy − h·x/hx, so
//   positive "Vertical" widens the top and positive "Horizontal" enlarges the right side
//   (v, h up to 0.4, so w stays positive over the picture);
// - "Rotate", degrees, positive turns the picture clockwise on screen;
// - "Aspect": positive stretches the height, negative the width, by up to √2;
// - "Scale", percent;
// - "OffsetX" and "OffsetY": 100 moves the picture by half the canvas width (height) to the
//   right (down).
// hx and hy are half the canvas width and height.
class PictureTransform {
public:
    PictureTransform() = default;
    // Values outside their ranges (or not numbers) are brought into them.
    static PictureTransform fromParameters(const std::vector<EffectParameter>& parameters, const _Size<int>& canvas);

    bool isIdentity() const { return m_identity; }
    // Where shown canvas point `p` comes from on the picture; false when no picture point
    // lands there (past the keystone's horizon).
    bool toPicture(const _Point<float>& p, _Point<float>& picture) const
    {
        const auto& m = m_inverse;
        const float w = m[6] * p.x + m[7] * p.y + m[8];
        if (!(w > 1e-6f))
            return false;
        picture = { (m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w };
        return true;
    }
    // Where picture point `p` is shown (for tests and reach estimates); false past the horizon.
    bool toShown(const _Point<float>& p, _Point<float>& shown) const;

    // Row-major 3×3 matrices of homogeneous canvas points (column vectors).
    const std::array<float, 9>& forward() const { return m_forward; }
    const std::array<float, 9>& inverse() const { return m_inverse; }

private:
    bool m_identity = true;
    std::array<float, 9> m_forward { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    std::array<float, 9> m_inverse { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
};

} // namespace ravx
