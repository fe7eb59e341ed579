#pragma once

#include <opencv2/core.hpp>

namespace ravx {

// The guided filter on whole single-channel float pictures: `source` smoothed over
// (2·radius + 1)² windows except where `guide` has structure stronger than sqrt(eps)
// (in the guide's units), which the result follows. Used by the merge's whole-picture
// steps; tile kernels have their own form on planar tiles.
cv::Mat guidedFilter(const cv::Mat& guide, const cv::Mat& source, int radius, float eps);

} // namespace ravx
