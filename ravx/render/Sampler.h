#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/Settings.h"
#include "ravx/render/DomainMapping.h"
#include "ravx/render/ImagePyramid.h"
#include "ravx/render/PlanarImage.h"

namespace ravx::render {

// The mapping of a render of `roi` (crop space) into `outputSize` pixels. Every user
// (renders, working masks, update rectangles) derives it here so that they agree.
DomainMapping makeMapping(const _Rect<float>& roi, const _Size<int>& outputSize, const _Size<int>& canvasSize,
                          const CropDescription& crop);
// Output size for fitting `roi` into `fit` (zero fit: native size), aspect kept.
_Size<int> fittedOutputSize(const _Rect<float>& roi, const _Size<int>& fit);

// Where a source lies on the canvas: texture pixel → canvas pixel.
struct Placement {
    AffineTransform textureToCanvas {};
    _Size<int> textureSize {};
};

// Fills planes 0..2 of `out` over `area` with the source as placed, and plane 3 (when
// present) with its coverage (1 on the texture, 0 off it). Samples the pyramid level
// closest above the needed resolution, bilinear.
void sampleImage(ImagePyramid& pyramid, const Placement& placement, const DomainMapping& mapping, PlanarImage& out,
                 const _Rect<int>& area, int levelBias = 0);

// Fills one plane with a canvas-sized mask (pixels of the uncropped canvas) over `area`.
// Samples the level maskLevelFor gives, bilinear.
void sampleMask(MaskPyramid& pyramid, const DomainMapping& mapping, float* out, ptrdiff_t stride,
                const _Rect<int>& area);
// The pyramid level sampleMask reads for `mapping` (0: the full-size mask).
int maskLevelFor(const DomainMapping& mapping, int maxLevel);

// The domain rectangle touched by a change of canvas pixels `canvasRect`.
_Rect<int> domainRectForCanvasRect(const DomainMapping& mapping, const _Rect<int>& canvasRect);

} // namespace ravx::render
