#include "ravx/inpaint/GaussianRows.h"

#include "ravx/render/KernelSupport.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace ravx;

namespace {

// Rough, signed values (a blur error hides in smooth ones).
cv::Mat noise(int rows, int cols, int type)
{
    cv::Mat image(rows, cols, type);
    cv::RNG rng(rows * 131 + cols);
    rng.fill(image, cv::RNG::UNIFORM, -1.0, 2.0);
    return image;
}

} // namespace

// Any band of rows of the blur equals those rows of OpenCV's blur of the whole picture,
// with its borders reflected: at the picture's edges, across tiles, on pictures narrower or
// shorter than the kernel, for one and three channels, on both instruction roads.
TEST(GaussianRows, BandsEqualOpenCvsBlurOfTheWholePicture)
{
    struct Case {
        int rows, cols, type;
        double sigma;
        int y0, y1;
    };
    const Case cases[] = {
        { 300, 700, CV_32FC3, 16, 0, 300 }, // wider than a tile, the whole picture
        { 300, 700, CV_32FC3, 16, 120, 170 }, // a band in the middle
        { 300, 700, CV_32FC3, 16, 250, 300 }, // a band at the bottom edge
        { 90, 97, CV_32FC1, 3.1, 0, 90 }, // a kernel size OpenCV rounds up
        { 40, 30, CV_32FC3, 16, 5, 35 }, // smaller than the kernel both ways
        { 50, 1, CV_32FC3, 5, 0, 50 }, // one column
    };
    for (const bool baseline : { false, true }) {
        kernels::setBaselineRoadsOnly(baseline);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                << c.rows << "x" << c.cols << " ch " << CV_MAT_CN(c.type) << " sigma " << c.sigma << " rows "
                << c.y0 << "-" << c.y1 << " baseline " << baseline);
            const cv::Mat image = noise(c.rows, c.cols, c.type);
            cv::Mat expected;
            cv::GaussianBlur(image, expected, { 0, 0 }, c.sigma);
            cv::Mat band(c.y1 - c.y0, c.cols, c.type, cv::Scalar::all(99));
            gaussianRows(image, c.y0, c.y1, gaussianTaps(c.sigma), band);
            EXPECT_LE(cv::norm(band, expected.rowRange(c.y0, c.y1), cv::NORM_INF), 2e-5);
        }
    }
    kernels::setBaselineRoadsOnly(false);
}
