#pragma once

#include "ravx/effects/EffectDescriptor.h"

namespace ravx::kernels {

// Where a point row lies in image space: its first pixel's centre and the step from
// one pixel to the next, so a kernel can walk positions without a branch. With
// `uncropped` the positions are canvas pixels, otherwise pixels of the cropped image.
struct RowPositions {
    float x0, y0, dx, dy;
};
RowPositions rowPositions(const PointRow& row, const KernelContext& context, bool uncropped);

// Size of the image the positions above are measured in.
_Size<float> positionSpaceSize(const KernelContext& context, bool uncropped);

// A linear gradient across a line through (shiftX, shiftY) of the image (fractions, 0, 0 at
// the top left) turned by `degrees`; `blend` is the half-width of the transition as a
// fraction of the image height. Along a row the signed coordinate across the line is
// s0 + ds·i; `gradientWeight` turns it into 0 (top side) … 1 (bottom side).
struct GradientLine {
    float cosine = 1, sine = 0, shiftX = 0.5f, shiftY = 0.5f, blend = 0.125f;
};
GradientLine gradientLine(float degrees, float shiftX, float shiftY, float blend);
struct GradientRow {
    float s0, ds;
};
GradientRow gradientRow(const GradientLine& line, const RowPositions& p, const _Size<float>& size);
inline float gradientWeight(float s)
{
    const float t = s < -1 ? 0.0f : (s > 1 ? 1.0f : 0.5f + 0.5f * s);
    return t * t * (3 - 2 * t);
}

} // namespace ravx::kernels
