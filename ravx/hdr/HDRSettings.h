#pragma once

#include <cstdint>

namespace ravx {

// Options of an HDR merge, in the order callers fill them.
struct HDRSettings {
    bool alignment = false;      // align the brackets on the reference by median-threshold bitmaps
    bool ghostReduction = false; // down-weight pixels that disagree with the reference bracket
    int32_t ghostRefImageIdx = 0; // reference bracket for ghost reduction, darkest first; out of range: the middle one
    int32_t ghostAmount = 0;      // 0…100, strength of ghost reduction; 0 with ghostReduction on means 50
    bool radianceOutput = false;  // answer the linear radiance (middle exposure = 1) without tone mapping
    bool colorDenoise = true;     // smooth colour noise of RAW brackets, luminance kept
    bool chromaticAbberationReduction = false; // measure and undo lateral colour fringes
    bool singleImageToneMapping = true; // one picture only: open shadows, calm highlights, keep detail
    bool fullOpen = false;
};

} // namespace ravx
