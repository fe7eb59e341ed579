/*
 * Smooths a picture by fitting, in each window, the source as a linear function a x guide + b,
 * then averaging the coefficients of overlapping windows before applying them to the guide.
 */
#include "ravx/hdr/GuidedFilter.h"

#include <opencv2/imgproc.hpp>

namespace ravx {

namespace {
cv::Mat boxMean(const cv::Mat& m, int radius)
{
    cv::Mat out;
    cv::boxFilter(m, out, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true,
                  cv::BORDER_REFLECT);
    return out;
}
} // namespace

cv::Mat guidedFilter(const cv::Mat& guide, const cv::Mat& source, int radius, float eps)
{
    CV_Assert(guide.type() == CV_32F && source.type() == CV_32F && guide.size() == source.size());
    const cv::Mat meanI = boxMean(guide, radius);
    const cv::Mat meanP = boxMean(source, radius);
    const cv::Mat corrIP = boxMean(guide.mul(source), radius);
    const cv::Mat corrII = boxMean(guide.mul(guide), radius);
    const cv::Mat varI = corrII - meanI.mul(meanI);
    const cv::Mat covIP = corrIP - meanI.mul(meanP);
    cv::Mat a;
    // Where the guide is flat, a is 0 and the result is a plain mean. With source equal to guide
    // and variance equal to eps, a is 0.5.
    cv::divide(covIP, varI + eps, a);
    const cv::Mat b = meanP - a.mul(meanI);
    return boxMean(a, radius).mul(guide) + boxMean(b, radius);
}

} // namespace ravx
