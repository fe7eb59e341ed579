#pragma once

#include "ravx/core/ImageData.h"

#include <atomic>
#include <cstdint>

namespace ravx {

// What inpaint_image answers (and writes to its status): only InpaintResultSuccess
// leaves a finished picture in the destination.
enum InpaintResult : int {
    InpaintResultSuccess = 0,
    InpaintResultCancelled = 1,
    InpaintResultFailed = 2,          // nothing left outside the area to fill it from
    InpaintResultInvalidArguments = 3, // missing or empty images, sizes that differ, unknown method
};

enum InpaintMethod : int {
    InpaintMethodFast = 0,      // diffusion from the border (Telea) for every area
    InpaintMethodAutomatic = 1, // diffusion for thin areas, patches for large ones
    InpaintMethodPatches = 2,   // patches for every area
};

// Called with the fraction done (0…1) and the caller's context, on the inpainting thread.
using InpaintProgressFunction = void (*)(double fraction, void* context);

// Fills the area where `mask` is above zero with what surrounds it and writes the
// whole picture to `destination` (the source's size; it may be the source itself, the
// area then filled in place, with nothing copied). Large areas are filled on a
// pyramid: a smooth base interpolated from the border plus detail copied from the
// best-matching patches of the rest of the picture (PatchMatch search, averaged
// votes); a soft mask edge blends the fill with the source. `parameter` (0…1) is
// the effort: more search iterations per pyramid level. `cancel`, when given, is
// read between steps; raising it answers InpaintResultCancelled with the
// destination unspecified. `progress` and `status` may be null.
int inpaint_image(const std::shared_ptr<const RGBImageData>& source, const RGBImageDataPtr& destination,
                  const std::shared_ptr<const MaskImage>& mask, int method, float parameter,
                  const std::atomic<uint8_t>* cancel, InpaintProgressFunction progress, int* status, void* context);

} // namespace ravx
