#pragma once

#include <opencv2/core.hpp>

namespace ravx {

// Separable Lanczos-3 resampling of a float image (1 to 4 interleaved channels) into
// `dst` (already of the wanted size and type). When shrinking, the kernel widens with
// the scale so it filters instead of aliasing. `region` is the part of `src` mapped onto
// the whole of `dst`, in source pixels; taps beyond the source edge repeat the edge.
// Rows run in parallel on the engine pool.
void resampleLanczos3(const cv::Mat& src, const cv::Rect2d& region, cv::Mat& dst);

} // namespace ravx
