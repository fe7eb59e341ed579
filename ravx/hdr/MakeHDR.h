#pragma once

#include "ravx/core/Geometry.h"
#include "ravx/core/Image.h"
#include "ravx/core/ImageData.h"
#include "ravx/hdr/HDRSettings.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ravx {

// Called with the fraction done (0…1), on the merging thread.
using HDRProgressFunction = std::function<void(double)>;

// Merges bracketed exposures of one scene. The brackets are read at `size`
// (SizeZero: full size), ordered by their EXIF exposure (brightness when EXIF is
// missing), optionally aligned on the middle one, merged into linear radiance in
// the middle bracket's exposure and tone mapped into 0…1 so that highlights the
// middle bracket clips keep their detail while its mid-tones stay. As the settings ask,
// lateral colour fringes are measured and undone, colour noise of RAW brackets removed,
// and a single picture given the tone mapping of one exposure. Answers the
// merged image and the middle bracket's pixels; both are empty when a bracket
// cannot be read or the brackets differ in size.
std::pair<ImagePtr, RGBImageDataPtr> make_HDR(const std::vector<std::string>& paths, const HDRSettings& settings,
                                              const _Size<int>& size, const HDRProgressFunction& progress);

} // namespace ravx
