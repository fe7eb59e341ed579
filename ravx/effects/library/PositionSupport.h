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

} // namespace ravx::kernels
