#include "ravx/hdr/LateralChromaticAberration.h"

#include "ravx/render/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ravx {

namespace {

float perceptual(float v) { return std::sqrt(std::clamp(v, 0.0f, 1.0f)); }

float channel(const PixelRGB<float>& p, int c) { return c == 0 ? p.r : (c == 1 ? p.g : p.b); }

float sample(const RGBImageData& image, int c, float x, float y)
{
    // Pixel centres at i + 0.5.
    x = std::clamp(x - 0.5f, 0.0f, float(image.width() - 1));
    y = std::clamp(y - 0.5f, 0.0f, float(image.height() - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, image.width() - 1), y1 = std::min(y0 + 1, image.height() - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const float a = channel(image.at(x0, y0), c), b = channel(image.at(x1, y0), c);
    const float d = channel(image.at(x0, y1), c), e = channel(image.at(x1, y1), c);
    return (a + (b - a) * fx) * (1 - fy) + (d + (e - d) * fx) * fy;
}

// Catmull-Rom weights for a fraction t between the middle two of four taps.
inline void cubicWeights(float t, float w[4])
{
    const float t2 = t * t, t3 = t2 * t;
    w[0] = 0.5f * (-t3 + 2 * t2 - t);
    w[1] = 0.5f * (3 * t3 - 5 * t2 + 2);
    w[2] = 0.5f * (-3 * t3 + 4 * t2 + t);
    w[3] = 0.5f * (t3 - t2);
}

// Bicubic, so that the moved channels stay as sharp as green (bilinear would soften them
// by up to half a pixel, itself a fringe), over one plane of floats.
float sampleCubic(const std::vector<float>& plane, int width, int height, float x, float y)
{
    x = std::clamp(x - 0.5f, 0.0f, float(width - 1));
    y = std::clamp(y - 0.5f, 0.0f, float(height - 1));
    const int x0 = int(x), y0 = int(y);
    float wx[4], wy[4];
    cubicWeights(x - float(x0), wx);
    cubicWeights(y - float(y0), wy);
    int columns[4];
    for (int i = 0; i < 4; ++i)
        columns[i] = std::clamp(x0 - 1 + i, 0, width - 1);
    float sum = 0;
    for (int j = 0; j < 4; ++j) {
        const float* row = plane.data() + size_t(std::clamp(y0 - 1 + j, 0, height - 1)) * size_t(width);
        sum += wy[j] * (wx[0] * row[columns[0]] + wx[1] * row[columns[1]] + wx[2] * row[columns[2]] + wx[3] * row[columns[3]]);
    }
    return sum;
}

struct EdgeSample {
    float x, y; // image coordinates
    float green; // perceptual
};

// Pixels on strong edges that run across the radius, away from the centre: where a wrong
// scale shows most.
std::vector<EdgeSample> edgeSamples(const RGBImageData& image)
{
    const int w = image.width(), h = image.height();
    const float cx = 0.5f * float(w), cy = 0.5f * float(h);
    const float halfDiagonal = 0.5f * std::hypot(float(w), float(h));
    struct Candidate {
        float x, y, g, s;
    };
    // At most about a million pixels are looked at, evenly spread, rows side by side.
    const int stride = std::max(1, int(std::sqrt(double(w) * h / 1.0e6)));
    const int rows = (h - 2 + stride - 1) / stride;
    std::vector<std::vector<Candidate>> perRow(size_t(std::max(rows, 0)));
    render::parallelFor(rows, [&](int index) {
        const int y = 1 + index * stride;
        if (y + 1 >= h)
            return;
        for (int x = 1; x + 1 < w; x += stride) {
            const float px = float(x) + 0.5f - cx, py = float(y) + 0.5f - cy;
            const float r = std::hypot(px, py);
            if (r < 0.3f * halfDiagonal)
                continue;
            const float gx = perceptual(image.at(x + 1, y).g) - perceptual(image.at(x - 1, y).g);
            const float gy = perceptual(image.at(x, y + 1).g) - perceptual(image.at(x, y - 1).g);
            const float g = std::hypot(gx, gy);
            if (g < 0.05f || std::fabs(gx * px + gy * py) < 0.7f * g * r)
                continue;
            perRow[size_t(index)].push_back({ float(x) + 0.5f, float(y) + 0.5f, perceptual(image.at(x, y).g), g });
        }
    });
    std::vector<Candidate> candidates;
    for (auto& row : perRow)
        candidates.insert(candidates.end(), row.begin(), row.end());
    // The strongest edges, at most 100 000 of them.
    const size_t keep = std::min<size_t>(candidates.size(), 100000);
    std::nth_element(candidates.begin(), candidates.begin() + ptrdiff_t(keep ? keep - 1 : 0), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.s > b.s; });
    std::vector<EdgeSample> out;
    out.reserve(keep);
    for (size_t i = 0; i < keep; ++i)
        out.push_back({ candidates[i].x, candidates[i].y, candidates[i].g });
    return out;
}

// How well channel c, scaled by s about the centre, follows green on the edge samples.
double correlation(const RGBImageData& image, const std::vector<EdgeSample>& samples, int c, float s)
{
    const float cx = 0.5f * float(image.width()), cy = 0.5f * float(image.height());
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (const auto& e : samples) {
        const double a = e.green;
        const double b = perceptual(sample(image, c, cx + (e.x - cx) * s, cy + (e.y - cy) * s));
        sa += a;
        sb += b;
        saa += a * a;
        sbb += b * b;
        sab += a * b;
    }
    const double n = double(samples.size());
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

float bestScale(const RGBImageData& image, const std::vector<EdgeSample>& samples, int c)
{
    constexpr int steps = 25;          // each side of 1
    constexpr float range = 0.005f;    // ±0.5 %
    constexpr float step = range / steps;
    std::vector<double> score(2 * steps + 1);
    render::parallelFor(int(score.size()), [&](int i) {
        score[size_t(i)] = correlation(image, samples, c, 1.0f + float(i - steps) * step);
    });
    const int best = int(std::max_element(score.begin(), score.end()) - score.begin());
    float offset = 0;
    if (best > 0 && best < 2 * steps) {
        // The peak between the grid's points: a parabola through the best and its neighbours.
        const double l = score[size_t(best - 1)], m = score[size_t(best)], r = score[size_t(best + 1)];
        const double d = l - 2 * m + r;
        if (d < 0)
            offset = float(std::clamp(0.5 * (l - r) / d, -0.5, 0.5));
    }
    return 1.0f + (float(best - steps) + offset) * step;
}

} // namespace

LateralChromaticAberration measureLateralChromaticAberration(const RGBImageData& image)
{
    if (image.width() < 16 || image.height() < 16)
        return {};
    const auto samples = edgeSamples(image);
    if (samples.size() < 50)
        return {};
    return { bestScale(image, samples, 0), bestScale(image, samples, 2) };
}

void correctLateralChromaticAberration(RGBImageData& image, const LateralChromaticAberration& aberration)
{
    if (aberration.redScale == 1 && aberration.blueScale == 1)
        return;
    const int w = image.width(), h = image.height();
    const float cx = 0.5f * float(w), cy = 0.5f * float(h);
    // Red and blue are read from copies of their planes while the picture is rewritten.
    const size_t n = image.pixelCount();
    std::vector<float> red(n), blue(n);
    render::parallelFor(h, [&](int y) {
        const auto* row = image.row(y);
        const size_t o = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            red[o + size_t(x)] = row[x].r;
            blue[o + size_t(x)] = row[x].b;
        }
    });
    render::parallelFor(h, [&](int y) {
        auto* row = image.row(y);
        const float py = float(y) + 0.5f - cy;
        for (int x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f - cx;
            row[x].r = sampleCubic(red, w, h, cx + px * aberration.redScale, cy + py * aberration.redScale);
            row[x].b = sampleCubic(blue, w, h, cx + px * aberration.blueScale, cy + py * aberration.blueScale);
        }
    });
}

} // namespace ravx
