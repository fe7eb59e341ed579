#include "ravx/inpaint/InpaintImage.h"

#include "ravx/inpaint/GaussianRows.h"

#include "ravx/core/MatView.h"
#include "ravx/render/KernelSupport.h"
#include "ravx/render/ParallelFor.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace ravx {

namespace {

constexpr float kHoleThreshold = 1.0f / 255; // mask values above this are filled
constexpr int kPatchRadius = 3;              // 7 × 7 patches
constexpr float kThinArea = 4;               // pixels from the border; thinner areas take the fast road
// The smooth base's blur: a third of the hole's depth within these bounds. Texture coarser than the
// blur stays in the base, which the membrane fills smoothly, so a deep hole takes a wide blur
// (a brick wall's courses are then detail, carried by patches, not shading).
constexpr double kBaseSigmaLeast = 3, kBaseSigmaMost = 16;
constexpr int kMembraneBorder = 8;           // known pixels kept around the hole for the base's membrane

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

cv::Rect grown(const cv::Rect& r, int by, const cv::Size& within)
{
    return cv::Rect(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by) & cv::Rect(cv::Point(0, 0), within);
}

// A random number from (seed, pass, pixel, draw) alone (splitmix64's mixer), so the
// numbers a pixel draws do not depend on which thread searches it or in what order.
uint64_t randomFor(uint64_t seed, uint64_t pass, uint64_t pixel, uint64_t draw)
{
    uint64_t z = seed * 0x9E3779B97F4A7C15ull ^ (pass << 48) ^ (draw << 40) ^ pixel;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The hole (255) over `box`, a part of a picture of `size`: the hole's pixels lie inside it.
struct Hole {
    cv::Mat mask;
    cv::Rect box;
    cv::Size size;
    bool at(const cv::Point& p) const { return box.contains(p) && mask.at<uint8_t>(p - box.tl()); }
    // The same hole over the box grown by `by`, clipped to the picture.
    Hole padded(int by) const
    {
        Hole out { cv::Mat(), grown(box, by, size), size };
        out.mask = cv::Mat(out.box.size(), CV_8U, cv::Scalar(0));
        mask.copyTo(out.mask(cv::Rect(box.tl() - out.box.tl(), box.size())));
        return out;
    }
};

// Half the size: each coarse pixel averages its known fine pixels. The coarse pixel
// is a hole when all of them are (`anyHole` false) or when any is (`anyHole` true).
void downsample(const cv::Mat& image, const Hole& hole, bool anyHole, cv::Mat& coarse, Hole& coarseHole)
{
    const int cw = (image.cols + 1) / 2, ch = (image.rows + 1) / 2;
    coarse = cv::Mat(ch, cw, CV_32FC3, cv::Scalar::all(0));
    const cv::Point from(hole.box.x / 2, hole.box.y / 2);
    const cv::Point to((hole.box.br().x + 1) / 2, (hole.box.br().y + 1) / 2);
    coarseHole = Hole { cv::Mat(to.y - from.y, to.x - from.x, CV_8U, cv::Scalar(0)), cv::Rect(from, to), { cw, ch } };
    render::parallelFor(ch, [&](int y) {
        const bool nearHole = y >= from.y && y < to.y;
        for (int x = 0; x < cw; ++x) {
            Vec sum(0, 0, 0);
            int known = 0, total = 0;
            for (int fy = 2 * y; fy < std::min(2 * y + 2, image.rows); ++fy)
                for (int fx = 2 * x; fx < std::min(2 * x + 2, image.cols); ++fx) {
                    ++total;
                    if (!nearHole || !hole.at({ fx, fy })) {
                        sum += image.at<Vec>(fy, fx);
                        ++known;
                    }
                }
            if (known)
                coarse.at<Vec>(y, x) = sum / float(known);
            if (known == 0 || (anyHole && known < total))
                coarseHole.mask.at<uint8_t>(cv::Point(x, y) - from) = 255;
        }
    });
}

// The smoothest surface through the border (Laplace's equation over the hole),
// solved coarse to fine by Gauss-Seidel sweeps. Reproduces linear ramps exactly.
// `image` is the part of the picture under `hole.mask` (the hole's box and a border).
bool membraneFill(cv::Mat& image, const cv::Mat& hole, const Run& run)
{
    std::vector<cv::Point> targets;
    cv::findNonZero(hole, targets);
    if (targets.empty())
        return true;
    int sweeps = 400;
    if (std::min(image.cols, image.rows) > 16) {
        cv::Mat coarse;
        Hole coarseHole;
        downsample(image, Hole { hole, cv::Rect(0, 0, hole.cols, hole.rows), hole.size() }, false, coarse, coarseHole);
        cv::Mat coarseMask(coarse.size(), CV_8U, cv::Scalar(0));
        coarseHole.mask.copyTo(coarseMask(coarseHole.box));
        if (!membraneFill(coarse, coarseMask, run))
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
    // Red-black sweeps (a pixel of one colour, x + y even or odd, reads only pixels of the
    // other) over the hole's runs of pixels along its rows: on one thread, since a sweep of
    // even a large hole is shorter than handing it to the pool and back 120 times.
    struct Span {
        int y, x0, x1;
    };
    std::vector<Span> spans;
    for (size_t i = 0; i < targets.size(); ++i) {
        const cv::Point p = targets[i];
        if (!spans.empty() && spans.back().y == p.y && spans.back().x1 == p.x)
            ++spans.back().x1;
        else
            spans.push_back({ p.y, p.x, p.x + 1 });
    }
    const auto relax = [&](int colour) {
        for (const Span& span : spans) {
            Vec* row = image.ptr<Vec>(span.y);
            const Vec* up = span.y > 0 ? image.ptr<Vec>(span.y - 1) : nullptr;
            const Vec* down = span.y + 1 < image.rows ? image.ptr<Vec>(span.y + 1) : nullptr;
            int x = span.x0 + ((span.x0 + span.y + colour) & 1);
            if (up && down && span.x0 > 0 && span.x1 < image.cols) {
                for (; x < span.x1; x += 2)
                    row[x] = (row[x - 1] + row[x + 1] + up[x] + down[x]) * 0.25f;
                continue;
            }
            for (; x < span.x1; x += 2) {
                Vec sum(0, 0, 0);
                int n = 0;
                if (x > 0) { sum += row[x - 1]; ++n; }
                if (x + 1 < image.cols) { sum += row[x + 1]; ++n; }
                if (up) { sum += up[x]; ++n; }
                if (down) { sum += down[x]; ++n; }
                row[x] = sum / float(n);
            }
        }
    };
    for (int s = 0; s < sweeps; ++s) {
        if (run.cancelled())
            return false;
        relax(0);
        relax(1);
    }
    return true;
}

// One pyramid level of the patch search.
struct Level {
    cv::Mat image; // the whole level, CV_32FC3, hole pixels meaningless
    Hole hole;     // over the hole's box grown by a patch radius
    cv::Mat touched; // CV_8U over hole.box: 255 where a patch centred there covers the hole
    cv::Rect inner;  // where a whole patch fits in the picture
    size_t sources = 0; // centres of whole known patches
    std::vector<cv::Point> sourceList; // all of them, kept only when they are few

    bool isValid(const cv::Point& q) const
    {
        return inner.contains(q) && !(hole.box.contains(q) && touched.at<uint8_t>(q - hole.box.tl()));
    }
    // A centre of a whole known patch, from a random number alone.
    cv::Point randomSource(uint64_t seed, uint64_t pixel) const
    {
        if (!sourceList.empty())
            return sourceList[size_t(randomFor(seed, ~0ull, pixel, 0) % sourceList.size())];
        // At least a quarter of the picture is a source: a few draws find one.
        cv::Point q;
        for (uint64_t draw = 0; draw < 64; ++draw) {
            const uint64_t h = randomFor(seed, ~0ull, pixel, draw);
            q = cv::Point(inner.x + int(uint32_t(h) % uint32_t(inner.width)), inner.y + int(uint32_t(h >> 32) % uint32_t(inner.height)));
            if (isValid(q))
                return q;
        }
        for (;;) { // the next one in row order
            if (++q.x == inner.br().x) {
                q.x = inner.x;
                if (++q.y == inner.br().y)
                    q.y = inner.y;
            }
            if (isValid(q))
                return q;
        }
    }
};

void findSources(Level& level)
{
    const int r = kPatchRadius;
    const cv::Size size = level.image.size();
    level.inner = size.width > 2 * r && size.height > 2 * r ? cv::Rect(r, r, size.width - 2 * r, size.height - 2 * r) : cv::Rect();
    // The hole's box has a patch radius around every hole pixel, so the dilation within it is whole.
    cv::dilate(level.hole.mask, level.touched, cv::getStructuringElement(cv::MORPH_RECT, { 2 * r + 1, 2 * r + 1 }));
    const cv::Rect touchedInner = level.inner & level.hole.box;
    const size_t blocked = touchedInner.empty() ? 0 : size_t(cv::countNonZero(level.touched(touchedInner - level.hole.box.tl())));
    level.sources = size_t(level.inner.area()) - blocked;
    level.sourceList.clear();
    if (level.sources * 4 >= size_t(level.inner.area()))
        return;
    // Few sources: listed, rows side by side and gathered in row order.
    std::vector<std::vector<cv::Point>> perRow(size_t(level.inner.height));
    render::parallelFor(level.inner.height, [&](int i) {
        const int y = level.inner.y + i;
        for (int x = level.inner.x; x < level.inner.br().x; ++x)
            if (level.isValid({ x, y }))
                perRow[size_t(i)].emplace_back(x, y);
    });
    level.sourceList.reserve(level.sources);
    for (const auto& row : perRow)
        level.sourceList.insert(level.sourceList.end(), row.begin(), row.end());
}

class PatchSearch {
public:
    // `estimate` covers level.hole.box: the level's picture there, the current fill in the hole.
    PatchSearch(const Level& level, cv::Mat& estimate, uint32_t seed)
        : m_level(level), m_estimate(estimate), m_origin(level.hole.box.tl()), m_seed(seed)
    {
        cv::findNonZero(level.hole.mask, m_targets);
        for (auto& p : m_targets)
            p += m_origin;
        // Targets come row by row; each band of rows is searched by one thread in order.
        for (size_t i = 0; i < m_targets.size();) {
            size_t end = i;
            while (end < m_targets.size() && band(m_targets[end]) == band(m_targets[i]))
                ++end;
            m_bands.emplace_back(i, end);
            i = end;
        }
        // How many patches cover each pixel: the same in every vote.
        cv::Mat covered;
        level.hole.mask.convertTo(covered, CV_32F, 1.0 / 255);
        cv::boxFilter(covered, m_weight, CV_32F, { 2 * kPatchRadius + 1, 2 * kPatchRadius + 1 }, { -1, -1 }, false,
                      cv::BORDER_CONSTANT);
        m_index = cv::Mat(level.hole.box.size(), CV_32S, cv::Scalar(-1));
        for (size_t i = 0; i < m_targets.size(); ++i)
            m_index.at<int>(m_targets[i] - m_origin) = int(i);
        m_nnf.resize(m_targets.size());
        m_cost.resize(m_targets.size());
    }

    // Starts from the coarser level's matches, doubled, where they still point at a
    // whole known patch; elsewhere at random.
    void initialise(const PatchSearch* coarser)
    {
        m_refined = coarser != nullptr;
        forEachTarget([&](size_t i) {
            const cv::Point p = m_targets[i];
            cv::Point q(-1, -1);
            if (coarser) {
                const int ci = coarser->indexAt({ p.x / 2, p.y / 2 });
                if (ci >= 0) {
                    const cv::Point up = coarser->m_nnf[size_t(ci)] * 2 + cv::Point(p.x % 2, p.y % 2);
                    if (m_level.isValid(up))
                        q = up;
                }
            }
            if (q.x < 0)
                q = m_level.randomSource(m_seed, i);
            m_nnf[i] = q;
            m_cost[i] = distance(p, q, std::numeric_limits<float>::max());
        });
    }

    // The coarsest level's start: the hole filled from its border inwards, nearest pixels first.
    // Each pixel takes the centre of the known patch that best matches what is known or already
    // filled around it, among what its filled neighbours' matches propose, random draws and a
    // shrinking search around the best. So the border's structure (a brick's joints, a fence's
    // slats) reaches the middle; a search started from the smooth guess settles instead on the
    // flattest patches the picture has, and the votes average them into a flat blob. Serial, on a
    // level where the hole is only a few patches across.
    void initialiseFromBorder()
    {
        cv::Mat filled = 255 - m_level.hole.mask; // 255 where the estimate holds a value to compare
        cv::Mat depth;
        cv::distanceTransform(m_level.hole.mask, depth, cv::DIST_L2, 3);
        std::vector<size_t> order(m_targets.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return depth.at<float>(m_targets[a] - m_origin) < depth.at<float>(m_targets[b] - m_origin);
        });
        const cv::Rect inner = m_level.inner;
        const int widest = std::max(m_level.image.cols, m_level.image.rows);
        for (const size_t i : order) {
            const cv::Point p = m_targets[i];
            cv::Point best(-1, -1);
            float bestCost = std::numeric_limits<float>::max();
            const auto consider = [&](const cv::Point& q) {
                if (q == best || !m_level.isValid(q))
                    return;
                const float d = knownDistance(p, q, filled, bestCost);
                if (d < bestCost) {
                    bestCost = d;
                    best = q;
                }
            };
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const cv::Point nb = p + cv::Point(dx, dy);
                    const int ni = indexAt(nb);
                    if (ni >= 0 && filled.at<uint8_t>(nb - m_origin) && m_nnf[size_t(ni)].x >= 0)
                        consider(m_nnf[size_t(ni)] - cv::Point(dx, dy));
                }
            for (uint64_t draw = 0; draw < kBorderDraws; ++draw)
                consider(m_level.randomSource(m_seed + uint32_t(draw), i));
            uint64_t draw = 0;
            for (int radius = widest / 2; radius >= 1 && best.x >= 0; radius /= 2, ++draw) {
                const int x0 = std::max(inner.x, best.x - radius), x1 = std::min(inner.br().x - 1, best.x + radius);
                const int y0 = std::max(inner.y, best.y - radius), y1 = std::min(inner.br().y - 1, best.y + radius);
                const uint64_t h = randomFor(m_seed, ~1ull, i, draw);
                consider({ x0 + int(uint32_t(h) % uint32_t(x1 - x0 + 1)), y0 + int(uint32_t(h >> 32) % uint32_t(y1 - y0 + 1)) });
            }
            if (best.x < 0)
                best = m_level.randomSource(m_seed, i);
            m_nnf[i] = best;
            m_estimate.at<Vec>(p - m_origin) = m_level.image.at<Vec>(best);
            filled.at<uint8_t>(p - m_origin) = 255;
        }
        forEachTarget([&](size_t i) { m_cost[i] = distance(m_targets[i], m_nnf[i], std::numeric_limits<float>::max()); });
    }

    // One pass of propagation and random search, on every core. Each band of rows runs in
    // order on one thread; a neighbour in another band is read as it was before the pass,
    // and every random number comes from (seed, pass, target). So the result never depends
    // on how many threads ran.
    void iterate(bool forward)
    {
        const int step = forward ? 1 : -1;
        const std::vector<cv::Point> before = m_nnf;
        const uint32_t pass = m_passes++;
        const int bands = int(m_bands.size());
        const cv::Rect inner = m_level.inner;
        // A level that started from a coarser one's matches searches near them: the coarser
        // levels have searched the whole picture, and draws farther out almost never win there.
        const int widest = std::max(m_level.image.cols, m_level.image.rows);
        const int reach = m_refined ? std::min(widest, kRefineReach) : widest;
        render::parallelFor(bands, [&](int b) {
            const auto [first, end] = m_bands[size_t(forward ? b : bands - 1 - b)];
            const size_t n = end - first;
            for (size_t k = 0; k < n; ++k) {
                const size_t i = forward ? first + k : end - 1 - k;
                const cv::Point p = m_targets[i];
                // Propagation: a neighbour's match, moved along.
                for (const cv::Point d : { cv::Point(step, 0), cv::Point(0, step) }) {
                    const cv::Point nb = p - d;
                    const int ni = indexAt(nb);
                    if (ni >= 0)
                        tryCandidate(i, (band(nb) == band(p) ? m_nnf : before)[size_t(ni)] + d);
                }
                // Random search in shrinking windows around the best match, each window
                // clipped to where whole patches fit so that no draw lands outside.
                uint64_t draw = 0;
                for (int radius = reach; radius >= 1; radius /= 2, ++draw) {
                    const cv::Point c = m_nnf[i];
                    const int x0 = std::max(inner.x, c.x - radius), x1 = std::min(inner.br().x - 1, c.x + radius);
                    const int y0 = std::max(inner.y, c.y - radius), y1 = std::min(inner.br().y - 1, c.y + radius);
                    const uint64_t h = randomFor(m_seed, pass, i, draw);
                    tryCandidate(i, { x0 + int(uint32_t(h) % uint32_t(x1 - x0 + 1)), y0 + int(uint32_t(h >> 32) % uint32_t(y1 - y0 + 1)) });
                }
            }
        });
    }

    // Every hole pixel becomes the average of what the patches covering it propose.
    void vote()
    {
        const int r = kPatchRadius;
        cv::Mat sum(m_estimate.size(), CV_32FC3, cv::Scalar::all(0));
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
                const cv::Point p = m_targets[i] - m_origin, q = m_nnf[i];
                const int dy0 = std::max({ -r, y0 - m_origin.y - p.y, -p.y });
                const int dy1 = std::min({ r, y1 - 1 - m_origin.y - p.y, sum.rows - 1 - p.y });
                const int dx0 = std::max(-r, -p.x), dx1 = std::min(r, sum.cols - 1 - p.x);
                for (int dy = dy0; dy <= dy1; ++dy) {
                    const uint8_t* inHole = m_level.hole.mask.ptr<uint8_t>(p.y + dy) + p.x;
                    Vec* to = sum.ptr<Vec>(p.y + dy) + p.x;
                    const Vec* from = m_level.image.ptr<Vec>(q.y + dy) + q.x;
                    for (int dx = dx0; dx <= dx1; ++dx)
                        if (inHole[dx])
                            to[dx] += from[dx];
                }
            }
        });
        forEachTarget([&](size_t i) {
            const cv::Point p = m_targets[i] - m_origin;
            m_estimate.at<Vec>(p) = sum.at<Vec>(p) / m_weight.at<float>(p);
        });
        forEachTarget([&](size_t i) { m_cost[i] = distance(m_targets[i], m_nnf[i], std::numeric_limits<float>::max()); });
    }

private:
    static constexpr int kBandRows = 8;
    static constexpr int kRefineReach = 128; // the widest random window on a refined level
    static constexpr uint64_t kBorderDraws = 48; // random candidates per pixel of the border-inward start
    static int band(const cv::Point& p) { return p.y / kBandRows; }
    int indexAt(const cv::Point& p) const
    {
        const cv::Point local = p - m_origin;
        if (local.x < 0 || local.y < 0 || local.x >= m_index.cols || local.y >= m_index.rows)
            return -1;
        return m_index.at<int>(local);
    }
    template <typename Body> void forEachTarget(const Body& body)
    {
        render::parallelFor(int(m_bands.size()), [&](int b) {
            for (size_t i = m_bands[size_t(b)].first; i < m_bands[size_t(b)].second; ++i)
                body(i);
        });
    }
    void tryCandidate(size_t i, const cv::Point& q)
    {
        if (q == m_nnf[i] || !m_level.isValid(q))
            return;
        const float d = distance(m_targets[i], q, m_cost[i]);
        if (d < m_cost[i]) {
            m_cost[i] = d;
            m_nnf[i] = q;
        }
    }
    // The summed squared difference over the pixels of p's patch that `filled` marks (over the
    // estimate's box); gives up once above `limit`.
    float knownDistance(const cv::Point& p, const cv::Point& q, const cv::Mat& filled, float limit) const
    {
        const int r = kPatchRadius;
        const cv::Point e = p - m_origin;
        float sum = 0;
        for (int dy = std::max(-r, -e.y); dy <= std::min(r, m_estimate.rows - 1 - e.y); ++dy) {
            const uint8_t* f = filled.ptr<uint8_t>(e.y + dy);
            const Vec* a = m_estimate.ptr<Vec>(e.y + dy);
            const Vec* b = m_level.image.ptr<Vec>(q.y + dy);
            for (int dx = std::max(-r, -e.x); dx <= std::min(r, m_estimate.cols - 1 - e.x); ++dx)
                if (f[e.x + dx]) {
                    const Vec d = a[e.x + dx] - b[q.x + dx];
                    sum += d.dot(d);
                }
            if (sum > limit)
                return sum;
        }
        return sum;
    }
    // Summed squared difference between the estimate around p and the known patch
    // around q (a whole one); gives up once above `limit`.
    float distance(const cv::Point& p, const cv::Point& q, float limit) const
    {
        const int r = kPatchRadius;
        const cv::Point e = p - m_origin;
        const int x0 = std::max(-r, -e.x), x1 = std::min(r, m_estimate.cols - 1 - e.x);
        const int y0 = std::max(-r, -e.y), y1 = std::min(r, m_estimate.rows - 1 - e.y);
        // A whole row of a patch is 21 floats: that length known to the compiler, the loop
        // unrolls to five vector steps and one; a patch cut by the picture's edge takes its length.
        constexpr int kWhole = 3 * (2 * kPatchRadius + 1);
        return x0 == -r && x1 == r ? rowDistances<kWhole>(e, q, y0, y1, x0, limit)
                                   : rowDistances<0>(e, q, y0, y1, x0, limit, 3 * (x1 - x0 + 1));
    }
    template <int Length>
    float rowDistances(const cv::Point& e, const cv::Point& q, int y0, int y1, int x0, float limit, int length = Length) const
    {
        const int n = Length ? Length : length;
        float sum = 0;
        for (int dy = y0; dy <= y1; ++dy) {
            const float* a = m_estimate.ptr<float>(e.y + dy) + 3 * (e.x + x0);
            const float* b = m_level.image.ptr<float>(q.y + dy) + 3 * (q.x + x0);
            kernels::Float4 acc = { 0, 0, 0, 0 };
            int k = 0;
            for (; k + 4 <= n; k += 4) {
                const kernels::Float4 d = kernels::load4(a + k) - kernels::load4(b + k);
                acc += d * d;
            }
            float row = (acc[0] + acc[1]) + (acc[2] + acc[3]);
            for (; k < n; ++k)
                row += (a[k] - b[k]) * (a[k] - b[k]);
            sum += row;
            if (sum > limit)
                return sum;
        }
        return sum;
    }

    const Level& m_level;
    cv::Mat& m_estimate;
    cv::Point m_origin; // the estimate's and the index's top-left in the level
    uint32_t m_seed;
    uint32_t m_passes = 0;
    bool m_refined = false; // started from a coarser level's matches
    std::vector<cv::Point> m_targets;
    std::vector<std::pair<size_t, size_t>> m_bands; // [first, end) of targets per band of rows
    cv::Mat m_index;
    cv::Mat m_weight; // CV_32F over the hole's box: how many targets' patches cover each pixel
    std::vector<cv::Point> m_nnf;
    std::vector<float> m_cost;
};

// Fills the hole of `image` from its best-matching known patches, coarse to fine.
// `maxDistance` is the farthest a hole pixel lies from the border. False when
// cancelled. Where no whole known patch exists it leaves the image alone.
bool patchFill(cv::Mat& image, const Hole& hole, double maxDistance, float effort, const Run& run, double from, double to)
{
    std::vector<Level> levels(1);
    levels[0].image = image;
    levels[0].hole = hole.padded(kPatchRadius);
    findSources(levels[0]);
    if (levels[0].sources == 0)
        return true;
    // Down until the hole is about a patch across, while the level keeps enough to copy from.
    while (maxDistance > 2 * kPatchRadius && std::min(levels.back().image.cols, levels.back().image.rows) > 16 * kPatchRadius) {
        Level next;
        Hole coarseHole;
        downsample(levels.back().image, levels.back().hole, true, next.image, coarseHole);
        next.hole = coarseHole.padded(kPatchRadius);
        findSources(next);
        if (next.sources < 16)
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
        const Level& level = levels[size_t(l)];
        cv::Mat& estimate = estimates[size_t(l)];
        estimate = level.image(level.hole.box).clone();
        if (size_t(l) + 1 == levels.size()) {
            if (!membraneFill(estimate, level.hole.mask, run))
                return false;
        } else {
            // Bilinear from the coarser fill, as a resize of the whole level would sample it.
            const Level& coarse = levels[size_t(l) + 1];
            const cv::Mat& up = estimates[size_t(l) + 1];
            const cv::Rect box = coarse.hole.box;
            const float sx = float(coarse.image.cols) / float(level.image.cols);
            const float sy = float(coarse.image.rows) / float(level.image.rows);
            render::parallelFor(estimate.rows, [&](int y) {
                const float fy = std::max(0.0f, (float(y + level.hole.box.y) + 0.5f) * sy - 0.5f);
                const int y0 = std::clamp(int(fy), box.y, box.br().y - 1), y1 = std::min(y0 + 1, box.br().y - 1);
                const float wy = std::clamp(fy - float(y0), 0.0f, 1.0f);
                for (int x = 0; x < estimate.cols; ++x) {
                    if (!level.hole.mask.at<uint8_t>(y, x))
                        continue;
                    const float fx = std::max(0.0f, (float(x + level.hole.box.x) + 0.5f) * sx - 0.5f);
                    const int x0 = std::clamp(int(fx), box.x, box.br().x - 1), x1 = std::min(x0 + 1, box.br().x - 1);
                    const float wx = std::clamp(fx - float(x0), 0.0f, 1.0f);
                    const auto at = [&](int cx, int cy) { return up.at<Vec>(cy - box.y, cx - box.x); };
                    estimate.at<Vec>(y, x) = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy)
                        + (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
                }
            });
        }
        searches[size_t(l)] = std::make_unique<PatchSearch>(level, estimate, 0x5eed + uint32_t(l));
        auto& search = *searches[size_t(l)];
        if (size_t(l) + 1 < levels.size()) {
            // The coarser matches, carried up, give this level's own pixels before any search:
            // the search then compares with the detail they bring, not with a blurred guess.
            search.initialise(searches[size_t(l) + 1].get());
            search.vote();
        } else {
            search.initialiseFromBorder();
        }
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
    const Hole& finest = levels[0].hole;
    for (int y = 0; y < finest.box.height; ++y)
        for (int x = 0; x < finest.box.width; ++x)
            if (finest.mask.at<uint8_t>(y, x))
                image.at<Vec>(y + finest.box.y, x + finest.box.x) = estimates[0].at<Vec>(y, x);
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
// and shading exactly, the patches carry texture. `filled` covers `filledBox`, the
// hole's box and a border around it.
bool structureAndTextureFill(const cv::Mat& image, const Hole& hole, double maxDistance, float effort, const Run& run,
                             cv::Mat& filled, cv::Rect& filledBox)
{
    // The base is the blur of the known pixels, normalised by how much of the blur was known;
    // the detail (the picture less its base) is what patches copy, so it is made everywhere.
    // The base is kept only near the hole, with a few known pixels around it so that the
    // membrane's coarser levels still see its border.
    const Hole around = hole.padded(kMembraneBorder);
    cv::Mat base(around.box.size(), CV_32FC3, cv::Scalar::all(0));
    cv::Mat detail(image.size(), CV_32FC3);
    // Bands of rows side by side, each blurring its own rows. Away from the hole every pixel is
    // known: the blur of the picture itself over the blur of ones.
    constexpr int kBand = 256;
    const double sigma = std::clamp(maxDistance / 3, kBaseSigmaLeast, kBaseSigmaMost);
    const std::vector<float> taps = gaussianTaps(sigma);
    const int margin = int(taps.size()) - 1; // rows the kernel reads on each side
    const float allKnown = [&] {
        const cv::Mat ones(2 * margin + 1, 2 * margin + 1, CV_32F, cv::Scalar(1));
        cv::Mat centre(1, ones.cols, CV_32F);
        gaussianRows(ones, margin, margin + 1, taps, centre);
        return centre.at<float>(0, margin);
    }();
    render::parallelFor((image.rows + kBand - 1) / kBand, [&](int b) {
        const int y0 = b * kBand, y1 = std::min(image.rows, y0 + kBand);
        const int e0 = std::max(0, y0 - margin), e1 = std::min(image.rows, y1 + margin);
        if (e1 <= hole.box.y || e0 >= hole.box.br().y) {
            // The band's blur goes straight into its rows of the detail, which then takes it from the
            // picture.
            cv::Mat rows = detail.rowRange(y0, y1);
            gaussianRows(image, y0, y1, taps, rows);
            for (int y = y0; y < y1; ++y) {
                const Vec* source = image.ptr<Vec>(y);
                Vec* out = detail.ptr<Vec>(y);
                for (int x = 0; x < image.cols; ++x)
                    out[x] = source[x] - out[x] / allKnown;
            }
            return;
        }
        cv::Mat known(e1 - e0, image.cols, CV_32F, cv::Scalar(1));
        cv::Mat weighted = image.rowRange(e0, e1).clone();
        for (int y = std::max(e0, hole.box.y); y < std::min(e1, hole.box.br().y); ++y)
            for (int x = hole.box.x; x < hole.box.br().x; ++x)
                if (hole.at({ x, y })) {
                    known.at<float>(y - e0, x) = 0;
                    weighted.at<Vec>(y - e0, x) = Vec(0, 0, 0);
                }
        cv::Mat numerator(y1 - y0, image.cols, CV_32FC3), denominator(y1 - y0, image.cols, CV_32F);
        gaussianRows(weighted, y0 - e0, y1 - e0, taps, numerator);
        gaussianRows(known, y0 - e0, y1 - e0, taps, denominator);
        for (int y = y0; y < y1; ++y) {
            const Vec* source = image.ptr<Vec>(y);
            const Vec* n = numerator.ptr<Vec>(y - y0);
            const float* d = denominator.ptr<float>(y - y0);
            Vec* out = detail.ptr<Vec>(y);
            const bool inBox = y >= around.box.y && y < around.box.br().y;
            for (int x = 0; x < image.cols; ++x) {
                const bool inHole = hole.at({ x, y });
                const Vec smooth = d[x] > 1e-3f && !inHole ? n[x] / d[x] : Vec(0, 0, 0);
                out[x] = inHole ? Vec(0, 0, 0) : source[x] - smooth;
                if (inBox && x >= around.box.x && x < around.box.br().x)
                    base.at<Vec>(y - around.box.y, x - around.box.x) = smooth;
            }
        }
    });
    run.report(0.05);
    if (!membraneFill(base, around.mask, run))
        return false;
    run.report(0.15);
    if (!patchFill(detail, hole, maxDistance, effort, run, 0.15, 0.95))
        return false;
    filled = base + detail(around.box);
    filledBox = around.box;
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

    // The hole's extent, rows side by side: everything after works near it.
    const int width = source->width(), height = source->height();
    std::vector<int> left(size_t(height), width), right(size_t(height), -1), count(size_t(height), 0);
    render::parallelFor(height, [&](int y) {
        const float* m = mask->row(y);
        for (int x = 0; x < width; ++x)
            if (m[x] > kHoleThreshold) {
                left[size_t(y)] = std::min(left[size_t(y)], x);
                right[size_t(y)] = x;
                ++count[size_t(y)];
            }
    });
    size_t holeCount = 0;
    cv::Point topLeft(width, height), bottomRight(-1, -1);
    for (int y = 0; y < height; ++y)
        if (count[size_t(y)]) {
            holeCount += size_t(count[size_t(y)]);
            topLeft = { std::min(topLeft.x, left[size_t(y)]), std::min(topLeft.y, y) };
            bottomRight = { std::max(bottomRight.x, right[size_t(y)]), y };
        }
    // The destination may be the source's own buffer: the fill then goes in place.
    const bool inPlace = source->data() == destination->data();
    if (holeCount == 0) {
        if (!inPlace)
            std::copy(source->data(), source->data() + source->pixelCount(), destination->data());
        run.report(1);
        return finish(InpaintResultSuccess, status);
    }
    if (holeCount == source->pixelCount())
        return finish(InpaintResultFailed, status);

    const cv::Mat weights(height, width, CV_32F, const_cast<float*>(mask->data()));
    Hole hole { cv::Mat(), cv::Rect(topLeft, bottomRight + cv::Point(1, 1)), { width, height } };
    cv::compare(weights(hole.box), kHoleThreshold, hole.mask, cv::CMP_GT);
    const cv::Mat image = matView(*source);

    // How far the hole reaches from its border (the box and a known pixel around it hold
    // every nearest border pixel).
    double maxDistance = 0;
    if (method != InpaintMethodFast) {
        cv::Mat distance;
        cv::distanceTransform(hole.padded(1).mask, distance, cv::DIST_L2, 3);
        cv::minMaxLoc(distance, nullptr, &maxDistance);
    }
    const bool fast = method == InpaintMethodFast || (method == InpaintMethodAutomatic && maxDistance <= kThinArea);
    cv::Mat filled;
    cv::Rect filledBox(0, 0, width, height);
    bool done = false;
    if (fast) {
        cv::Mat wholeHole;
        cv::compare(weights, kHoleThreshold, wholeHole, cv::CMP_GT);
        done = teleaFill(image, wholeHole, filled);
    } else {
        done = structureAndTextureFill(image, hole, maxDistance, parameter, run, filled, filledBox);
    }
    if (!done)
        return finish(run.cancelled() ? InpaintResultCancelled : InpaintResultFailed, status);
    if (run.cancelled())
        return finish(InpaintResultCancelled, status);

    // A soft edge of the mask blends the fill into the source; outside the hole the
    // source is copied as it is.
    render::parallelFor(height, [&](int y) {
        const auto* s = source->row(y);
        auto* d = destination->row(y);
        if (!inPlace)
            std::copy(s, s + width, d);
        if (!count[size_t(y)])
            return;
        const float* m = mask->row(y);
        const Vec* row = filled.ptr<Vec>(y - filledBox.y);
        for (int x = left[size_t(y)]; x <= right[size_t(y)]; ++x) {
            if (!(m[x] > kHoleThreshold))
                continue;
            const float a = std::min(m[x], 1.0f);
            const Vec& f = row[x - filledBox.x];
            d[x] = { s[x].r + a * (f[0] - s[x].r), s[x].g + a * (f[1] - s[x].g), s[x].b + a * (f[2] - s[x].b) };
        }
    });
    run.report(1);
    return finish(InpaintResultSuccess, status);
}

} // namespace ravx
