/*
 * Works out the size an image should shrink to and resamples float RGB pixels to a given size with
 * OpenCV.
 */
#include "ravx/io/ImageResize.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ravx {

_Size<int> fittedSize(const _Size<int>& shown, const _Size<int>& wanted)
{
    if (shown.isEmpty())
        return shown;
    // With both sides wanted the tighter ratio wins: 6000x4000 into 1500x1500 takes 0.25, giving
    // 1500x1000. One side alone bounds the longer side.
    double scale = 1.0;
    if (wanted.width > 0 && wanted.height > 0)
        scale = std::min(double(wanted.width) / shown.width, double(wanted.height) / shown.height);
    else if (wanted.width > 0 || wanted.height > 0)
        scale = double(std::max(wanted.width, wanted.height)) / std::max(shown.width, shown.height);
    if (scale >= 1.0)
        return shown;
    // A thin picture keeps at least one pixel: 5000x2 at 0.1 would round to 500x0.
    return { std::max(1, int(std::lround(shown.width * scale))), std::max(1, int(std::lround(shown.height * scale))) };
}

RGBImageData resizeImageData(const RGBImageData& data, const _Size<int>& size)
{
    if (data.isEmpty() || size.isEmpty() || data.size() == size)
        return data;
    RGBImageData out(size, data.colorProfile());
    const cv::Mat src(data.height(), data.width(), CV_32FC3, const_cast<PixelRGB<float>*>(data.data()));
    // Already has the target size and type, so cv::resize writes straight into `out` without
    // reallocating.
    cv::Mat dst(size.height, size.width, CV_32FC3, out.data());
    const bool down = size.width <= data.width() && size.height <= data.height();
    cv::resize(src, dst, dst.size(), 0, 0, down ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

} // namespace ravx
