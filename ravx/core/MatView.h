#pragma once

#include "ravx/core/ImageData.h"

#include <opencv2/core.hpp>

namespace ravx {

// OpenCV headers over engine pixel buffers, no copy. The const form is for reading
// only; OpenCV has no read-only Mat, so the constness is the caller's promise.
template <typename P> cv::Mat matView(_ImageData<P>& image)
{
    return cv::Mat(image.height(), image.width(), CV_32FC(_ImageData<P>::channelCount), image.data());
}
template <typename P> cv::Mat matView(const _ImageData<P>& image)
{
    return cv::Mat(image.height(), image.width(), CV_32FC(_ImageData<P>::channelCount),
                   const_cast<P*>(image.data()));
}

} // namespace ravx
