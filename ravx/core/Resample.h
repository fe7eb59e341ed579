#pragma once

#include <opencv2/core.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace ravx {

// Separable Lanczos-3 resampling of a float image (1 to 4 interleaved channels) into
// `dst` (already of the wanted size and type). When shrinking, the kernel widens with
// the scale so it filters instead of aliasing. `region` is the part of `src` mapped onto
// the whole of `dst`, in source pixels; taps beyond the source edge repeat the edge.
// Rows run in parallel on the engine pool.
void resampleLanczos3(const cv::Mat& src, const cv::Rect2d& region, cv::Mat& dst);

// The same resample, made once for a source and output size and run over bands of output
// rows from bands of source rows, so that a large source never has to exist whole (a
// render by regions feeds it). Every band gives exactly the rows the whole resample gives.
class Lanczos3Resampler {
public:
    Lanczos3Resampler(cv::Size source, const cv::Rect2d& region, cv::Size output);
    // The source rows [first, last) that output rows [y0, y1) read.
    std::pair<int, int> sourceRows(int y0, int y1) const;
    // Output rows first … first + dst.rows into `dst`, from `band`, which holds the source's
    // rows from `bandFirst` on (at least those sourceRows names). False, and `dst` left as it
    // was, when the band or the sizes do not fit.
    bool resampleRows(const cv::Mat& band, int bandFirst, int first, cv::Mat& dst) const;
    // The same from a band held as planes, one single-channel float Mat per channel of `dst`
    // (all of one size), into `dst` interleaved: the same values as from the band interleaved.
    bool resampleRows(const std::vector<cv::Mat>& planes, int bandFirst, int first, cv::Mat& dst) const;

private:
    struct Plan;
    std::shared_ptr<const Plan> m_plan;
};

} // namespace ravx
