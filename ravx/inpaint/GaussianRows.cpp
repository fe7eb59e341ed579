#include "ravx/inpaint/GaussianRows.h"

#include "ravx/render/KernelSupport.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace ravx {

namespace {

constexpr int kTile
    = 256; // floats of a column tile (a multiple of 32): its rows of row-blurred values stay in L2

using Float8 = float __attribute__((vector_size(32)));

// By reference: a 32-byte vector passed by value changes the ABI between the two roads.
__attribute__((always_inline)) inline void add8(Float8& acc, const float* a, const float* b, float tap)
{
    Float8 x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    acc += (x + y) * tap;
}

// out[i] = t0·c[i] + Σ tk·(c[i − k·step] + c[i + k·step]) for n floats (a multiple of 32): four
// vectors at a time, so that the sums do not wait on each other.
__attribute__((always_inline)) inline void foldedTaps(
    const float* c, ptrdiff_t step, const float* taps, int m, float* out, int n)
{
    for (int i = 0; i < n; i += 32) {
        Float8 acc[4];
        std::memcpy(acc, c + i, sizeof acc);
        for (Float8& a : acc)
            a *= taps[0];
        for (int k = 1; k <= m; ++k) {
            const float* below = c + i - k * step;
            const float* above = c + i + k * step;
            for (int v = 0; v < 4; ++v)
                add8(acc[v], below + 8 * v, above + 8 * v, taps[k]);
        }
        std::memcpy(out + i, acc, sizeof acc);
    }
}

struct Scratch {
    std::vector<float> line, rows, out;
};

// One column tile [x0, x0 + width) (in floats) of the output rows.
__attribute__((always_inline)) inline void tileBody(const cv::Mat& image, int y0, int y1,
    const std::vector<float>& taps, int x0, int width, cv::Mat& out, Scratch& s)
{
    const int cn = image.channels();
    const int floats = image.cols * cn;
    const int m = int(taps.size()) - 1;
    const int n = (width + 31) & ~31;
    const int pad = m * cn;
    const int rows = y1 - y0 + 2 * m;
    s.line.assign(size_t(n + 2 * pad), 0.0f);
    s.rows.resize(size_t(rows) * size_t(n));
    s.out.resize(size_t(n));
    // Floats of the line outside the picture read the reflected pixel's same channel.
    const int inside0 = std::clamp(pad - x0, 0, n + 2 * pad),
              inside1 = std::clamp(floats - x0 + pad, inside0, n + 2 * pad);
    const auto reflected = [&](const float* src, int j) {
        const int f = x0 - pad + j;
        const int pixel = f >= 0 ? f / cn : -((-f + cn - 1) / cn);
        const int channel = f - pixel * cn;
        return src[cv::borderInterpolate(pixel, image.cols, cv::BORDER_REFLECT_101) * cn + channel];
    };
    for (int r = 0; r < rows; ++r) {
        const float* src
            = image.ptr<float>(cv::borderInterpolate(y0 - m + r, image.rows, cv::BORDER_REFLECT_101));
        float* line = s.line.data();
        for (int j = 0; j < inside0; ++j)
            line[j] = reflected(src, j);
        std::memcpy(line + inside0, src + (x0 - pad + inside0), size_t(inside1 - inside0) * sizeof(float));
        for (int j = inside1; j < n + 2 * pad; ++j)
            line[j] = reflected(src, j);
        foldedTaps(line + pad, cn, taps.data(), m, s.rows.data() + size_t(r) * size_t(n), n);
    }
    for (int y = 0; y < y1 - y0; ++y) {
        foldedTaps(s.rows.data() + size_t(y + m) * size_t(n), n, taps.data(), m, s.out.data(), n);
        std::memcpy(out.ptr<float>(y) + x0, s.out.data(), size_t(width) * sizeof(float));
    }
}

__attribute__((target("avx2,fma"))) void tileAvx2(const cv::Mat& image, int y0, int y1,
    const std::vector<float>& taps, int x0, int width, cv::Mat& out, Scratch& s)
{
    tileBody(image, y0, y1, taps, x0, width, out, s);
}

void tileBaseline(const cv::Mat& image, int y0, int y1, const std::vector<float>& taps, int x0, int width,
    cv::Mat& out, Scratch& s)
{
    tileBody(image, y0, y1, taps, x0, width, out, s);
}

} // namespace

std::vector<float> gaussianTaps(double sigma)
{
    // OpenCV's own size for float pictures: four sigmas either side, odd.
    const int size = cvRound(sigma * 4 * 2 + 1) | 1;
    const cv::Mat kernel = cv::getGaussianKernel(size, sigma, CV_32F);
    std::vector<float> taps(size_t(size / 2 + 1));
    for (int k = 0; k <= size / 2; ++k)
        taps[size_t(k)] = kernel.at<float>(size / 2 + k);
    return taps;
}

void gaussianRows(const cv::Mat& image, int y0, int y1, const std::vector<float>& taps, cv::Mat& out)
{
    CV_Assert(image.depth() == CV_32F && !taps.empty() && out.type() == image.type() && out.cols == image.cols
        && out.rows == y1 - y0 && y0 >= 0 && y1 <= image.rows);
    const int floats = image.cols * image.channels();
    const bool avx2 = kernels::hasAvx2Fma();
    Scratch scratch;
    for (int x0 = 0; x0 < floats; x0 += kTile) {
        const int width = std::min(kTile, floats - x0);
        if (avx2)
            tileAvx2(image, y0, y1, taps, x0, width, out, scratch);
        else
            tileBaseline(image, y0, y1, taps, x0, width, out, scratch);
    }
}

} // namespace ravx
