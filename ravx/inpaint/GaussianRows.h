#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace ravx {

// The weights cv::GaussianBlur(…, { 0, 0 }, sigma) takes for a float picture, the centre first,
// then the weight at ±k.
std::vector<float> gaussianTaps(double sigma);

// Rows [y0, y1) of the Gaussian blur of `image` (CV_32F, any number of channels) into `out`
// (y1 − y0 rows of the image's width and type, allocated by the caller), borders reflected
// (101) as cv::GaussianBlur does: the same values to float rounding. The taps are folded about
// the centre and the work goes in column tiles whose rows stay in cache, which wide blurs of
// large pictures need (OpenCV's takes seconds on 24 MP at a sigma of 16). Serial: callers run
// bands of rows side by side.
void gaussianRows(const cv::Mat& image, int y0, int y1, const std::vector<float>& taps, cv::Mat& out);

} // namespace ravx
