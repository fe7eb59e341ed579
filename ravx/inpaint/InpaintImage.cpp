#include "ravx/inpaint/InpaintImage.h"

#include "ravx/core/MatView.h"
#include "ravx/render/ParallelFor.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace ravx {

namespace {

constexpr float kHoleThreshold = 1.0f / 255; // mask values above this are filled
constexpr int kPatchRadius = 3;              // 7 × 7 patches
constexpr float kThinArea = 4;               // pixels from the border; thinner areas take the fast road

struct Run {
    const std::atomic<uint8_t>* cancel = nullptr;
    InpaintProgressFunction progress = nullptr;
    void* context = nullptr;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed) != 0; }
    void report(double fraction) const
    {
        if (progress)
            progress(std::clamp(fraction, 0.0, 1.0), context);
    }
};

using Vec = cv::Vec3f;

// Half the size: each coarse pixel averages its known fine pixels. The coarse pixel
// is a hole when all of them are (`anyHole` false) or when any is (`anyHole` true).
void downsample(const cv::Mat& image, const cv::Mat& hole, bool anyHole, cv::Mat& coarse, cv::Mat& coarseHole)
{
    const int cw = (image.cols + 1) / 2, ch = (image.rows + 1) / 2;
    coarse = cv::Mat(ch, cw, CV_32FC3, cv::Scalar::all(0));
    coarseHole = cv::Mat(ch, cw, CV_8U, cv::Scalar(0));
    render::parallelFor(ch, [&](int y) {
        for (int x = 0; x < cw; ++x) {
            Vec sum(0, 0, 0);
            int known = 0, total = 0;
            for (int fy = 2 * y; fy < std::min(2 * y + 2, image.rows); ++fy)
                for (int fx = 2 * x; fx < std::min(2 * x + 2, image.cols); ++fx) {
                    ++total;
                    if (!hole.at<uint8_t>(fy, fx)) {
                        sum += image.at<Vec>(fy, fx);
                        ++known;
                    }
                }
            if (known)
                coarse.at<Vec>(y, x) = sum / float(known);
            if (known == 0 || (anyHole && known < total))
                coarseHole.at<uint8_t>(y, x) = 255;
        }
    });
}

// The smoothest surface through the border (Laplace's equation over the hole),
// solved coarse to fine by Gauss-Seidel sweeps. Reproduces linear ramps exactly.
bool membraneFill(cv::Mat& image, const cv::Mat& hole, const Run& run)
{
    std::vector<cv::Point> targets;
    cv::findNonZero(hole, targets);
    if (targets.empty())
        return true;
    int sweeps = 400;
    if (std::min(image.cols, image.rows) > 16) {
        cv::Mat coarse, coarseHole;
        downsample(image, hole, false, coarse, coarseHole);
        if (!membraneFill(coarse, coarseHole, run))
            return false;
        cv::Mat up;
        cv::resize(coarse, up, image.size(), 0, 0, cv::INTER_LINEAR);
        for (const auto& p : targets)
            image.at<Vec>(p) = up.at<Vec>(p);
        sweeps = 60;
    } else {
        const cv::Scalar mean = cv::mean(image, ~hole);
        for (const auto& p : targets)
            image.at<Vec>(p) = Vec(float(mean[0]), float(mean[1]), float(mean[2]));
    }
    for (int s = 0; s < sweeps; ++s) {
        if (run.cancelled())
            return false;
        const bool forward = s % 2 == 0;
        for (size_t i = 0; i < targets.size(); ++i) {
            const auto& p = targets[forward ? i : targets.size() - 1 - i];
            Vec sum(0, 0, 0);
            int n = 0;
            if (p.x > 0) { sum += image.at<Vec>(p.y, p.x - 1); ++n; }
            if (p.x + 1 < image.cols) { sum += image.at<Vec>(p.y, p.x + 1); ++n; }
            if (p.y > 0) { sum += image.at<Vec>(p.y - 1, p.x); ++n; }
            if (p.y + 1 < image.rows) { sum += image.at<Vec>(p.y + 1, p.x); ++n; }
            image.at<Vec>(p) = sum / float(n);
        }
    }
    return true;
}

// One pyramid level of the patch search.
struct Level {
    cv::Mat image; // CV_32FC3, hole pixels meaningless
    cv::Mat hole;  // CV_8U, 255 in the hole
    cv::Mat valid; // CV_8U, 255 where a whole patch of known pixels is centred
    std::vector<cv::Point> sources;
};

void findSources(Level& level)
{
    const int r = kPatchRadius;
    cv::Mat grown;
    cv::dilate(level.hole, grown, cv::getStructuringElement(cv::MORPH_RECT, { 2 * r + 1, 2 * r + 1 }));
    level.valid = cv::Mat(level.hole.size(), CV_8U, cv::Scalar(0));
    // Rows side by side, gathered in row order so the list is the same on every run.
    const int rows = std::max(0, level.hole.rows - 2 * r);
    std::vector<std::vector<cv::Point>> perRow(static_cast<size_t>(rows));
    render::parallelFor(rows, [&](int i) {
        const int y = r + i;
        for (int x = r; x < level.hole.cols - r; ++x)
            if (!grown.at<uint8_t>(y, x)) {
                level.valid.at<uint8_t>(y, x) = 255;
                perRow[size_t(i)].emplace_back(x, y);
            }
    });
    size_t total = 0;
    for (const auto& row : perRow)
        total += row.size();
    level.sources.reserve(total);
    for (const auto& row : perRow)
        level.sources.insert(level.sources.end(), row.begin(), row.end());
}

class PatchSearch {
public:
    PatchSearch(const Level& level, cv::Mat& estimate, uint32_t seed)
        : m_level(level), m_estimate(estimate), m_seed(seed), m_random(seed)
    {
        cv::findNonZero(level.hole, m_targets);
        // Targets come row by row; each band of rows is searched by one thread in order.
        for (size_t i = 0; i < m_targets.size();) {
            size_t end = i;
            while (end < m_targets.size() && band(m_targets[end]) == band(m_targets[i]))
                ++end;
            m_bands.emplace_back(i, end);
            i = end;
        }
        m_index = cv::Mat(level.hole.size(), CV_32S, cv::Scalar(-1));
        for (size_t i = 0; i < m_targets.size(); ++i)
            m_index.at<int>(m_targets[i]) = int(i);
        m_nnf.resize(m_targets.size());
        m_cost.resize(m_targets.size());
        // Votes land only near the hole: their sums need no full-size buffers.
        const int r = kPatchRadius;
        m_box = m_targets.empty() ? cv::Rect() : cv::boundingRect(m_targets);
        m_box = cv::Rect(m_box.x - r, m_box.y - r, m_box.width + 2 * r, m_box.height + 2 * r)
            & cv::Rect(0, 0, level.hole.cols, level.hole.rows);
    }

    // Starts from the coarser level's matches, doubled, where they still point at a
    // whole known patch; elsewhere at random.
    void initialise(const PatchSearch* coarser)
    {
        for (size_t i = 0; i < m_targets.size(); ++i) {
            const cv::Point p = m_targets[i];
            cv::Point q = randomSource();
            if (coarser) {
                const cv::Point c(std::min(p.x / 2, coarser->m_index.cols - 1), std::min(p.y / 2, coarser->m_index.rows - 1));
                const int ci = coarser->m_index.at<int>(c);
                if (ci >= 0) {
                    const cv::Point up = coarser->m_nnf[size_t(ci)] * 2 + cv::Point(p.x % 2, p.y % 2);
                    if (isValid(up))
                        q = up;
                }
            }
            m_nnf[i] = q;
            m_cost[i] = distance(p, q, std::numeric_limits<float>::max());
        }
    }

    // One pass of propagation and random search, on every core. Each band of rows runs in
    // order on one thread with a random sequence of its own; a neighbour in another band is
    // read as it was before the pass. So the result never depends on how many threads ran.
    void iterate(bool forward)
    {
        const int step = forward ? 1 : -1;
        const std::vector<cv::Point> before = m_nnf;
        const uint32_t pass = m_passes++;
        const int bands = int(m_bands.size());
        render::parallelFor(bands, [&](int b) {
            const auto [first, end] = m_bands[size_t(forward ? b : bands - 1 - b)];
            std::mt19937 random(m_seed ^ (pass * 0x9E3779B9u) ^ (uint32_t(first) * 0x85EBCA6Bu));
            const size_t n = end - first;
            for (size_t k = 0; k < n; ++k) {
                const size_t i = forward ? first + k : end - 1 - k;
                const cv::Point p = m_targets[i];
                // Propagation: a neighbour's match, moved along.
                for (const cv::Point d : { cv::Point(step, 0), cv::Point(0, step) }) {
                    const cv::Point nb = p - d;
                    if (nb.x < 0 || nb.y < 0 || nb.x >= m_index.cols || nb.y >= m_index.rows)
                        continue;
                    const int ni = m_index.at<int>(nb);
                    if (ni >= 0)
                        tryCandidate(i, (band(nb) == band(p) ? m_nnf : before)[size_t(ni)] + d);
                }
                // Random search in shrinking windows around the best match.
                for (int radius = std::max(m_index.cols, m_index.rows); radius >= 1; radius /= 2) {
                    std::uniform_int_distribution<int> offset(-radius, radius);
                    const int dx = offset(random);
                    tryCandidate(i, m_nnf[i] + cv::Point(dx, offset(random)));
                }
            }
        });
    }

    // Every hole pixel becomes the average of what the patches covering it propose.
    void vote()
    {
        const int r = kPatchRadius;
        const cv::Point origin = m_box.tl();
        cv::Mat sum(m_box.size(), CV_32FC3, cv::Scalar::all(0));
        cv::Mat weight(m_box.size(), CV_32F, cv::Scalar(0));
        // Each band of rows gathers the votes landing in it, from every target whose patch
        // reaches it, in target order: each pixel adds the same values in the same order as
        // one pass over all targets would, on any number of threads.
        const auto byRow = [](const cv::Point& a, int y) { return a.y < y; };
        render::parallelFor(int(m_bands.size()), [&](int b) {
            const auto [first, end] = m_bands[size_t(b)];
            const int y0 = band(m_targets[first]) * kBandRows, y1 = y0 + kBandRows;
            const size_t from = size_t(std::lower_bound(m_targets.begin(), m_targets.end(), y0 - r, byRow) - m_targets.begin());
            const size_t to = size_t(std::lower_bound(m_targets.begin(), m_targets.end(), y1 + r, byRow) - m_targets.begin());
            for (size_t i = from; i < to; ++i) {
                const cv::Point p = m_targets[i], q = m_nnf[i];
                for (int dy = -r; dy <= r; ++dy) {
                    if (p.y + dy < y0 || p.y + dy >= y1)
                        continue;
                    for (int dx = -r; dx <= r; ++dx) {
                        const cv::Point x = p + cv::Point(dx, dy);
                        if (x.x < 0 || x.y < 0 || x.x >= m_estimate.cols || x.y >= m_estimate.rows
                            || !m_level.hole.at<uint8_t>(x))
                            continue;
                        sum.at<Vec>(x - origin) += m_level.image.at<Vec>(q + cv::Point(dx, dy));
                        weight.at<float>(x - origin) += 1;
                    }
                }
            }
        });
        render::parallelFor(int(m_bands.size()), [&](int b) {
            for (size_t i = m_bands[size_t(b)].first; i < m_bands[size_t(b)].second; ++i) {
                const cv::Point p = m_targets[i];
                m_estimate.at<Vec>(p) = sum.at<Vec>(p - origin) / weight.at<float>(p - origin);
            }
        });
        render::parallelFor(int(m_bands.size()), [&](int b) {
            for (size_t i = m_bands[size_t(b)].first; i < m_bands[size_t(b)].second; ++i)
                m_cost[i] = distance(m_targets[i], m_nnf[i], std::numeric_limits<float>::max());
        });
    }

private:
    static constexpr int kBandRows = 8;
    static int band(const cv::Point& p) { return p.y / kBandRows; }
    bool isValid(const cv::Point& q) const
    {
        return q.x >= 0 && q.y >= 0 && q.x < m_level.valid.cols && q.y < m_level.valid.rows
            && m_level.valid.at<uint8_t>(q);
    }
    cv::Point randomSource()
    {
        std::uniform_int_distribution<size_t> pick(0, m_level.sources.size() - 1);
        return m_level.sources[pick(m_random)];
    }
    void tryCandidate(size_t i, const cv::Point& q)
    {
        if (q == m_nnf[i] || !isValid(q))
            return;
        const float d = distance(m_targets[i], q, m_cost[i]);
        if (d < m_cost[i]) {
            m_cost[i] = d;
            m_nnf[i] = q;
        }
    }
    // Summed squared difference between the estimate around p and the known patch
    // around q; gives up once above `limit`.
    float distance(const cv::Point& p, const cv::Point& q, float limit) const
    {
        const int r = kPatchRadius;
        float sum = 0;
        for (int dy = -r; dy <= r; ++dy) {
            const int py = p.y + dy;
            if (py < 0 || py >= m_estimate.rows)
                continue;
            const Vec* e = m_estimate.ptr<Vec>(py);
            const Vec* s = m_level.image.ptr<Vec>(q.y + dy);
            for (int dx = -r; dx <= r; ++dx) {
                const int px = p.x + dx;
                if (px < 0 || px >= m_estimate.cols)
                    continue;
                const Vec d = e[px] - s[q.x + dx];
                sum += d.dot(d);
            }
            if (sum > limit)
                return sum;
        }
        return sum;
    }

    const Level& m_level;
    cv::Mat& m_estimate;
    uint32_t m_seed;
    uint32_t m_passes = 0;
    std::mt19937 m_random; // the starting matches only, drawn in order
    std::vector<cv::Point> m_targets;
    std::vector<std::pair<size_t, size_t>> m_bands; // [first, end) of targets per band of rows
    cv::Mat m_index;
    std::vector<cv::Point> m_nnf;
    std::vector<float> m_cost;
    cv::Rect m_box; // the hole's bounding box, grown by a patch radius
};

// Fills the hole of `image` from its best-matching known patches, coarse to fine.
// False when cancelled. Where no whole known patch exists it leaves the image alone.
bool patchFill(cv::Mat& image, const cv::Mat& hole, float effort, const Run& run, double from, double to)
{
    std::vector<Level> levels(1);
    levels[0].image = image;
    levels[0].hole = hole;
    findSources(levels[0]);
    if (levels[0].sources.empty())
        return true;
    cv::Mat distance;
    cv::distanceTransform(hole, distance, cv::DIST_L2, 3);
    double maxDistance = 0;
    cv::minMaxLoc(distance, nullptr, &maxDistance);
    // Down until the hole is about a patch across, while the level keeps enough to copy from.
    while (maxDistance > 2 * kPatchRadius && std::min(levels.back().image.cols, levels.back().image.rows) > 16 * kPatchRadius) {
        Level next;
        downsample(levels.back().image, levels.back().hole, true, next.image, next.hole);
        findSources(next);
        if (next.sources.size() < 16)
            break;
        levels.push_back(std::move(next));
        maxDistance /= 2;
    }

    const int iterations = 2 + int(std::lround(std::clamp(effort, 0.0f, 1.0f) * 6));
    const double steps = double(levels.size()) * iterations;
    int done = 0;
    std::vector<std::unique_ptr<PatchSearch>> searches(levels.size());
    std::vector<cv::Mat> estimates(levels.size());
    for (int l = int(levels.size()) - 1; l >= 0; --l) {
        Level& level = levels[size_t(l)];
        cv::Mat& estimate = estimates[size_t(l)];
        estimate = level.image.clone();
        std::vector<cv::Point> holePixels;
        cv::findNonZero(level.hole, holePixels);
        if (size_t(l) + 1 == levels.size()) {
            if (!membraneFill(estimate, level.hole, run))
                return false;
        } else {
            cv::Mat up;
            cv::resize(estimates[size_t(l) + 1], up, estimate.size(), 0, 0, cv::INTER_LINEAR);
            for (const auto& p : holePixels)
                estimate.at<Vec>(p) = up.at<Vec>(p);
        }
        searches[size_t(l)] = std::make_unique<PatchSearch>(level, estimate, 0x5eed + uint32_t(l));
        auto& search = *searches[size_t(l)];
        search.initialise(size_t(l) + 1 < levels.size() ? searches[size_t(l) + 1].get() : nullptr);
        for (int it = 0; it < iterations; ++it) {
            if (run.cancelled())
                return false;
            search.iterate(it % 2 == 0);
            search.vote();
            run.report(from + (to - from) * double(++done) / steps);
        }
        if (size_t(l) + 2 < searches.size())
            searches[size_t(l) + 2].reset(); // only the next coarser level's matches are needed
    }
    render::parallelFor(image.rows, [&](int y) {
        for (int x = 0; x < image.cols; ++x)
            if (hole.at<uint8_t>(y, x))
                image.at<Vec>(y, x) = estimates[0].at<Vec>(y, x);
    });
    return true;
}

// Telea's march from the border, per plane. OpenCV's float road answers values out
// of range, so each plane goes through 16 bits scaled to its own range.
bool teleaFill(const cv::Mat& image, const cv::Mat& hole, cv::Mat& filled)
{
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    for (auto& plane : planes) {
        double low = 0, high = 0;
        cv::minMaxLoc(plane, &low, &high, nullptr, nullptr, ~hole);
        const double scale = high > low ? 65535.0 / (high - low) : 1.0;
        cv::Mat quantised, out;
        plane.convertTo(quantised, CV_16U, scale, -low * scale);
        cv::inpaint(quantised, hole, out, 3, cv::INPAINT_TELEA);
        out.convertTo(plane, CV_32F, 1 / scale, low);
    }
    cv::merge(planes, filled);
    return true;
}

// A smooth base through the border plus detail from patches: the base carries ramps
// and shading exactly, the patches carry texture.
bool structureAndTextureFill(const cv::Mat& image, const cv::Mat& hole, float effort, const Run& run, cv::Mat& filled)
{
    cv::Mat known;
    cv::Mat(~hole).convertTo(known, CV_32F, 1.0 / 255);
    cv::Mat known3;
    cv::merge(std::vector<cv::Mat> { known, known, known }, known3);
    cv::Mat numerator, denominator;
    cv::GaussianBlur(image.mul(known3), numerator, { 0, 0 }, 3);
    cv::GaussianBlur(known, denominator, { 0, 0 }, 3);
    cv::Mat base(image.size(), CV_32FC3, cv::Scalar::all(0));
    render::parallelFor(image.rows, [&](int y) {
        for (int x = 0; x < image.cols; ++x) {
            const float d = denominator.at<float>(y, x);
            if (d > 1e-3f && !hole.at<uint8_t>(y, x))
                base.at<Vec>(y, x) = numerator.at<Vec>(y, x) / d;
        }
    });
    cv::Mat detail = image - base;
    detail.setTo(cv::Scalar::all(0), hole);
    run.report(0.05);
    if (!membraneFill(base, hole, run))
        return false;
    run.report(0.15);
    if (!patchFill(detail, hole, effort, run, 0.15, 0.95))
        return false;
    filled = base + detail;
    return true;
}

int finish(int result, int* status)
{
    if (status)
        *status = result;
    return result;
}

} // namespace

int inpaint_image(const std::shared_ptr<const RGBImageData>& source, const RGBImageDataPtr& destination,
                  const std::shared_ptr<const MaskImage>& mask, int method, float parameter,
                  const std::atomic<uint8_t>* cancel, InpaintProgressFunction progress, int* status, void* context)
{
    if (!source || !destination || !mask || source->isEmpty() || source->size() != destination->size()
        || source->size() != mask->size()
        || (method != InpaintMethodFast && method != InpaintMethodAutomatic && method != InpaintMethodPatches))
        return finish(InpaintResultInvalidArguments, status);
    const Run run { cancel, progress, context };
    if (run.cancelled())
        return finish(InpaintResultCancelled, status);

    const cv::Mat weights(mask->height(), mask->width(), CV_32F, const_cast<float*>(mask->data()));
    cv::Mat hole;
    cv::compare(weights, kHoleThreshold, hole, cv::CMP_GT);
    const cv::Mat image = matView(*source);
    const int holeCount = cv::countNonZero(hole);
    if (holeCount == 0) {
        std::copy(source->data(), source->data() + source->pixelCount(), destination->data());
        run.report(1);
        return finish(InpaintResultSuccess, status);
    }
    if (size_t(holeCount) == source->pixelCount())
        return finish(InpaintResultFailed, status);

    bool fast = method == InpaintMethodFast;
    if (method == InpaintMethodAutomatic) {
        cv::Mat distance;
        cv::distanceTransform(hole, distance, cv::DIST_L2, 3);
        double maxDistance = 0;
        cv::minMaxLoc(distance, nullptr, &maxDistance);
        fast = maxDistance <= kThinArea;
    }
    cv::Mat filled;
    if (fast ? !teleaFill(image, hole, filled) : !structureAndTextureFill(image, hole, parameter, run, filled))
        return finish(run.cancelled() ? InpaintResultCancelled : InpaintResultFailed, status);
    if (run.cancelled())
        return finish(InpaintResultCancelled, status);

    // A soft edge of the mask blends the fill into the source.
    render::parallelFor(source->height(), [&](int y) {
        const auto* s = source->row(y);
        const float* m = mask->row(y);
        const Vec* f = filled.ptr<Vec>(y);
        auto* d = destination->row(y);
        for (int x = 0; x < source->width(); ++x) {
            const float a = m[x] > kHoleThreshold ? std::min(m[x], 1.0f) : 0.0f;
            d[x] = { s[x].r + a * (f[x][0] - s[x].r), s[x].g + a * (f[x][1] - s[x].g), s[x].b + a * (f[x][2] - s[x].b) };
        }
    });
    run.report(1);
    return finish(InpaintResultSuccess, status);
}

} // namespace ravx
