#include <gtest/gtest.h>

#include "ravx/core/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace ravx;

namespace {

double lanczos3(double x)
{
    x = std::fabs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3)
        return 0.0;
    return 3 * std::sin(M_PI * x) * std::sin(M_PI * x / 3) / (M_PI * x * M_PI * x);
}

// One output sample straight from the definition, in double: the widened kernel's taps around
// the output's centre in the source, edges repeated, weights normalised.
double direct(const cv::Mat& src, const cv::Rect2d& region, cv::Size out, int x, int y, int c)
{
    const auto taps = [](double origin, double length, int outLength, int i) {
        const double scale = length / outLength, stretch = std::max(1.0, scale);
        const double centre = origin + (i + 0.5) * scale;
        std::vector<std::pair<int, double>> t;
        for (int j = int(std::floor(centre - 3 * stretch)); j <= int(std::ceil(centre + 3 * stretch)); ++j)
            t.emplace_back(j, lanczos3((j + 0.5 - centre) / stretch));
        return t;
    };
    double sum = 0, weights = 0;
    for (const auto& [j, wy] : taps(region.y, region.height, out.height, y))
        for (const auto& [k, wx] : taps(region.x, region.width, out.width, x)) {
            const int row = std::clamp(j, 0, src.rows - 1), col = std::clamp(k, 0, src.cols - 1);
            sum += wy * wx * src.ptr<float>(row)[col * src.channels() + c];
            weights += wy * wx;
        }
    return sum / weights;
}

} // namespace

// Shrinking and enlarging, one to four channels, whole or part of the source, row counts that
// do and do not fill the rows resampled side by side: each sample as its definition gives it.
TEST(Resample, Lanczos3MatchesItsDefinition)
{
    const struct {
        cv::Size source, output;
        cv::Rect2d region; // empty: the whole source
    } cases[] = {
        { { 61, 45 }, { 30, 22 }, {} },      // half, the export's case
        { { 61, 45 }, { 17, 9 }, {} },       // a strong shrink
        { { 23, 19 }, { 50, 41 }, {} },      // enlarged
        { { 61, 45 }, { 20, 16 }, { 7.5, 4.25, 40, 30 } },
        { { 40, 3 }, { 13, 2 }, {} },        // fewer rows than are resampled together
    };
    for (const auto& c : cases)
        for (int channels = 1; channels <= 4; ++channels) {
            cv::Mat src(c.source, CV_32FC(channels));
            for (int y = 0; y < src.rows; ++y)
                for (int x = 0; x < src.cols * channels; ++x)
                    src.ptr<float>(y)[x] = float((x * 37 + y * 91 + (x * y) % 13) % 101) / 100.0f;
            const cv::Rect2d region = c.region.area() > 0 ? c.region : cv::Rect2d(0, 0, c.source.width, c.source.height);
            cv::Mat dst(c.output, CV_32FC(channels));
            resampleLanczos3(src, region, dst);
            const std::string what = std::to_string(c.source.width) + "x" + std::to_string(c.source.height) + " to "
                + std::to_string(c.output.width) + "x" + std::to_string(c.output.height) + ", "
                + std::to_string(channels) + " channels";
            double worst = 0;
            for (int y = 0; y < dst.rows; ++y)
                for (int x = 0; x < dst.cols; ++x)
                    for (int k = 0; k < channels; ++k)
                        worst = std::max(worst, std::fabs(dst.ptr<float>(y)[x * channels + k] - direct(src, region, c.output, x, y, k)));
            EXPECT_LT(worst, 1e-5) << what;
        }
}

// A band held as planes gives exactly the values of the same band interleaved, band by band:
// at half size and a third (every output with the same taps), an uneven shrink, a region, an
// enlargement, and widths that leave the vector loops a tail.
TEST(Resample, PlanarBandsEqualInterleavedBands)
{
    const struct {
        cv::Size source, output;
        cv::Rect2d region; // empty: the whole source
        int bandRows;
    } cases[] = {
        { { 61, 45 }, { 31, 23 }, {}, 5 },  // half, rounded up: the export's case
        { { 64, 40 }, { 32, 20 }, {}, 20 }, // exactly half, one band
        { { 63, 45 }, { 21, 15 }, {}, 4 },  // a third
        { { 61, 45 }, { 17, 9 }, {}, 3 },   // uneven taps
        { { 61, 45 }, { 20, 16 }, { 7.5, 4.25, 40, 30 }, 6 },
        { { 23, 19 }, { 50, 41 }, {}, 7 },  // enlarged
        { { 3, 9 }, { 2, 4 }, {}, 2 },      // narrower than the taps
    };
    for (const auto& c : cases)
        for (int channels : { 1, 3, 4 }) {
            cv::Mat src(c.source, CV_32FC(channels));
            cv::randu(src, -0.25, 1.5);
            std::vector<cv::Mat> planes;
            cv::split(src, planes);
            const cv::Rect2d region = c.region.area() > 0 ? c.region : cv::Rect2d(0, 0, c.source.width, c.source.height);
            const Lanczos3Resampler resampler(c.source, region, c.output);
            cv::Mat interleaved(c.output, CV_32FC(channels)), planar(c.output, CV_32FC(channels), cv::Scalar::all(-7));
            ASSERT_TRUE(resampler.resampleRows(src, 0, 0, interleaved));
            for (int y0 = 0; y0 < c.output.height; y0 += c.bandRows) {
                const int y1 = std::min(c.output.height, y0 + c.bandRows);
                const auto [first, last] = resampler.sourceRows(y0, y1);
                std::vector<cv::Mat> band;
                for (const cv::Mat& p : planes)
                    band.push_back(p.rowRange(first, last));
                cv::Mat rows = planar.rowRange(y0, y1);
                ASSERT_TRUE(resampler.resampleRows(band, first, y0, rows));
                // A band that misses a row the output rows read is refused.
                if (last - first > 1) {
                    std::vector<cv::Mat> short_;
                    for (const cv::Mat& p : planes)
                        short_.push_back(p.rowRange(first + 1, last));
                    EXPECT_FALSE(resampler.resampleRows(short_, first + 1, y0, rows));
                }
            }
            EXPECT_EQ(cv::norm(interleaved, planar, cv::NORM_INF), 0.0)
                << c.source.width << "x" << c.source.height << " to " << c.output.width << "x" << c.output.height << ", "
                << channels << " channels";
            EXPECT_EQ(std::memcmp(interleaved.data, planar.data, interleaved.total() * interleaved.elemSize()), 0);
        }
}
