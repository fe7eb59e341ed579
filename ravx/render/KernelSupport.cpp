/*
 * Blurs, averages and converts planes of floats. gaussianPlan turns a sigma into a BlurPlan, and
 * blur carries it out with direct taps or with three calls of boxPass, working through the
 * caller's scratch images. The hot loops are written once as inlined bodies and compiled both for
 * the baseline and for AVX2, with hasAvx2Fma choosing between them at each call. The blurs do not
 * clamp at edges, so their input has to reach beyond the output by the plan's margin or the box
 * radius.
 */
#include "ravx/render/KernelSupport.h"

#include "ravx/core/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <immintrin.h>

namespace ravx::kernels {

using render::PlanarImage;

namespace {
// Relaxed order is enough for this flag, because no other data is published through it.
std::atomic<bool> baselineOnly { false };
}

bool hasAvx2Fma()
{
    // The processor is asked once, on the first call, while the flag is read every time, so
    // setBaselineRoadsOnly takes effect for later calls.
    static const bool yes = hasAvx2() && __builtin_cpu_supports("fma");
    return yes && !baselineOnly.load(std::memory_order_relaxed);
}

void setBaselineRoadsOnly(bool baseline) { baselineOnly.store(baseline, std::memory_order_relaxed); }

// Chooses the road by sigma and records how far it reads. A plan depends on sigma alone, so it can
// be reused for any number of planes and tiles.
BlurPlan gaussianPlan(float sigma)
{
    BlurPlan plan;
    plan.sigma = sigma;
    // Written as a negation so that NaN takes this branch too, along with zero and negative
    // values. The single tap with margin 0 makes blur a plain copy.
    if (!(sigma > 0.05f)) {
        plan.taps = { 1.0f };
        return plan;
    }
    // Direct taps while they are few; beyond, three box passes cost the same at any radius.
    if (sigma <= 2.0f) {
        // The taps end at three sigmas: a sigma of 1.5 gives r = 5, hence 6 stored taps and a
        // margin of 5.
        const int r = int(std::ceil(3.0f * sigma));
        plan.taps.resize(size_t(r) + 1);
        double sum = 0;
        for (int k = 0; k <= r; ++k) {
            plan.taps[size_t(k)] = float(std::exp(-0.5 * double(k) * k / (double(sigma) * sigma)));
            // One side of the symmetric kernel is stored, so every tap but the centre counts
            // twice. Dividing by this sum makes the weights add up to 1, and a flat area keeps its
            // value despite the cut-off tails.
            sum += (k == 0 ? 1 : 2) * double(plan.taps[size_t(k)]);
        }
        for (auto& t : plan.taps)
            t = float(t / sum);
        plan.margin = r;
        return plan;
    }
    // Three boxes of (nearly) equal width give a Gaussian of the same variance.
    plan.box = true;
    // A box of width w has variance (w² - 1) / 12, and variances of successive passes add up,
    // which gives this ideal width. For sigma 3 it is √37, about 6.08.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    // Widths must be odd for a box to have a centre pixel; an even one would shift the picture by
    // half a pixel. In the example 6 becomes 5, and the wider box is 7.
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    // The first m boxes take the narrow width and the rest the wide one, to come nearest to the
    // wanted variance. For sigma 3, mIdeal is 1.5 and rounds to 2: widths 5, 5, 7, radii 2, 2, 3
    // and a margin of 7.
    const int m = int(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i) {
        plan.boxRadius[i] = ((i < m ? wl : wu) - 1) / 2;
        plan.margin += plan.boxRadius[i];
    }
    return plan;
}

namespace {

// Vertical pass of the direct Gaussian: out rows over `rect` (columns as wide as rect).
__attribute__((always_inline)) inline void gaussVertical(const std::vector<float>& taps, const PlanarImage& in, int ip, PlanarImage& out, int op,
                   const _Rect<int>& rect)
{
    const int r = int(taps.size()) - 1;
    const int w = rect.width;
    for (int y = rect.y; y < rect.bottom(); ++y) {
        float* __restrict o = out.at(op, rect.x, y);
        const float* __restrict c = in.at(ip, rect.x, y);
        const float t0 = taps[0];
        for (int x = 0; x < w; ++x)
            o[x] = t0 * c[x];
        for (int k = 1; k <= r; ++k) {
            const float t = taps[size_t(k)];
            const float* __restrict up = in.at(ip, rect.x, y - k);
            const float* __restrict dn = in.at(ip, rect.x, y + k);
            for (int x = 0; x < w; ++x)
                o[x] += t * (up[x] + dn[x]);
        }
    }
}

// The same scheme with the row shifted against itself: the neighbours at distance k are the
// pointers c - k and c + k, so the input must hold r more columns on either side of rect.
__attribute__((always_inline)) inline void gaussHorizontal(const std::vector<float>& taps, const PlanarImage& in, int ip, PlanarImage& out, int op,
                     const _Rect<int>& rect)
{
    const int r = int(taps.size()) - 1;
    const int w = rect.width;
    for (int y = rect.y; y < rect.bottom(); ++y) {
        float* __restrict o = out.at(op, rect.x, y);
        const float* __restrict c = in.at(ip, rect.x, y);
        const float t0 = taps[0];
        for (int x = 0; x < w; ++x)
            o[x] = t0 * c[x];
        for (int k = 1; k <= r; ++k) {
            const float t = taps[size_t(k)];
            const float* __restrict l = c - k;
            const float* __restrict rr = c + k;
            for (int x = 0; x < w; ++x)
                o[x] += t * (l[x] + rr[x]);
        }
    }
}

// Both passes of the direct Gaussian, as built and for AVX2.
void gaussBaseline(const std::vector<float>& taps, const PlanarImage& in, int ip, PlanarImage& a, PlanarImage& out,
                   int op, const _Rect<int>& wide, const _Rect<int>& target)
{
    // The vertical pass also fills the r extra columns on each side that the horizontal pass then
    // reads, which is why it runs over the wider rectangle.
    gaussVertical(taps, in, ip, a, 0, wide);
    gaussHorizontal(taps, a, 0, out, op, target);
}

// The bodies have to be inlined here for the target attribute to apply to their loops; called as
// separate functions they would keep the baseline instruction set.
__attribute__((target("avx2,fma"))) void gaussAvx2(const std::vector<float>& taps, const PlanarImage& in, int ip,
                                                   PlanarImage& a, PlanarImage& out, int op, const _Rect<int>& wide,
                                                   const _Rect<int>& target)
{
    gaussVertical(taps, in, ip, a, 0, wide);
    gaussHorizontal(taps, a, 0, out, op, target);
}

// One box pass (vertical running sum, then horizontal prefix sums) into `rect`, four rows at a
// time: the vertical sums of four rows go into a scratch of four rows, which the horizontal
// pass reads while it is still in the first-level cache. With `Squares` the pass takes the
// squares of `in`'s values (as floats), so that no plane of squares need be stored. Compiled
// twice, as built and for AVX2 (the loops are the same; the wider road adds four doubles at a
// time).
template <bool Squares>
__attribute__((always_inline)) inline void boxPassBody(const PlanarImage& in, int ip, PlanarImage& out, int op,
                                                       const _Rect<int>& rect, int r, PlanarImage& tmp)
{
    const auto value = [](float v) { return Squares ? v * v : v; };
    // With no radius the window is the pixel itself, so the pass reduces to a copy, or to
    // squaring, and leaves tmp alone.
    if (r <= 0) {
        for (int y = rect.y; y < rect.bottom(); ++y) {
            const float* __restrict s = in.at(ip, rect.x, y);
            float* __restrict o = out.at(op, rect.x, y);
            for (int x = 0; x < rect.width; ++x)
                o[x] = value(s[x]);
        }
        return;
    }
    constexpr int kLanes = 4;
    const _Rect<int> wide { rect.x - r, rect.y, rect.width + 2 * r, rect.height };
    // The scratch has its own row numbers 0 to 3, whatever rows of rect are being worked on, but
    // shares the columns of wide.
    tmp.reset({ wide.x, 0, wide.width, kLanes }, 1);
    const int w = wide.width;
    const float norm = 1.0f / float(2 * r + 1);
    // Vertical: running sums in double. Each step adds and takes off floats, which a double
    // holds exactly, so the sum is exact to double rounding however far it runs, and where a
    // tile starts changes nothing visible.
    thread_local std::vector<double> acc;
    // The buffer outlives the call on its thread, so it must be zeroed before the first window is
    // summed.
    acc.assign(size_t(w), 0.0);
    double* __restrict a = acc.data();
    // Sums the full window of the first row, from r rows above it to r rows below.
    for (int k = -r; k <= r; ++k) {
        const float* __restrict s = in.at(ip, wide.x, wide.y + k);
        for (int x = 0; x < w; ++x)
            a[x] += value(s[x]);
    }
    // Horizontal: prefix sums in double, then differences. A prefix sum is one long chain of
    // dependent additions, so four rows run side by side; each row's sums have an array of
    // their own, so that the differences are contiguous and vectorise.
    const size_t length = size_t(w) + 1;
    const int span = 2 * r + 1;
    thread_local std::vector<double> prefix;
    // Stale values from an earlier call do no harm: each lane's entries are written before they
    // are read.
    prefix.resize(length * kLanes);
    const double n = 1.0 / double(span);
    for (int y = rect.y; y < rect.bottom(); y += kLanes) {
        const int lanes = std::min(kLanes, rect.bottom() - y);
        for (int k = 0; k < lanes; ++k) {
            float* __restrict t = tmp.row(0, k);
            // The first row's window is already complete. Sliding it here would count a row twice
            // and read one row above the promised margin.
            if (y + k == wide.y) {
                for (int x = 0; x < w; ++x)
                    t[x] = float(a[x] * norm);
                continue;
            }
            // Moving down one row adds the row entering at the bottom and removes the one leaving
            // at the top. That row is read from the input again, so out must not be the same plane
            // as in.
            const float* __restrict add = in.at(ip, wide.x, y + k + r);
            const float* __restrict sub = in.at(ip, wide.x, y + k - r - 1);
            for (int x = 0; x < w; ++x) {
                const double v = a[x] + (double(value(add[x])) - double(value(sub[x])));
                a[x] = v;
                t[x] = float(v * norm);
            }
        }
        const float* __restrict t0 = tmp.row(0, 0);
        // When fewer than four rows remain, the spare lanes repeat the last valid row instead of
        // reading old scratch rows. With 10 rows the last group has 2, and lanes 2 and 3 sum row 1
        // again; their results are not written out.
        const float* __restrict t1 = tmp.row(0, std::min(1, lanes - 1));
        const float* __restrict t2 = tmp.row(0, std::min(2, lanes - 1));
        const float* __restrict t3 = tmp.row(0, std::min(3, lanes - 1));
        double* __restrict p0 = prefix.data();
        double* __restrict p1 = p0 + length;
        double* __restrict p2 = p1 + length;
        double* __restrict p3 = p2 + length;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        // The leading zero lets the window that starts at the first column use the same difference
        // as the others.
        p0[0] = p1[0] = p2[0] = p3[0] = 0;
        for (int x = 0; x < w; ++x) {
            s0 += double(t0[x]);
            s1 += double(t1[x]);
            s2 += double(t2[x]);
            s3 += double(t3[x]);
            p0[x + 1] = s0;
            p1[x + 1] = s1;
            p2[x + 1] = s2;
            p3[x + 1] = s3;
        }
        for (int k = 0; k < lanes; ++k) {
            const double* __restrict p = prefix.data() + size_t(k) * length;
            float* __restrict o = out.at(op, rect.x, y + k);
            // With r = 2 the span is 5, and output column 0 is p[5] - p[0], the sum of scratch
            // columns 0 to 4, which lie from rect.x - 2 to rect.x + 2. The last column reads p[w],
            // the final entry.
            for (int x = 0; x < rect.width; ++x)
                o[x] = float((p[x + span] - p[x]) * n);
        }
    }
}

template <bool Squares>
void boxPassBaseline(const PlanarImage& in, int ip, PlanarImage& out, int op, const _Rect<int>& rect, int r,
                     PlanarImage& tmp)
{
    boxPassBody<Squares>(in, ip, out, op, rect, r, tmp);
}

template <bool Squares>
__attribute__((target("avx2,fma"))) void boxPassAvx2(const PlanarImage& in, int ip, PlanarImage& out, int op,
                                                     const _Rect<int>& rect, int r, PlanarImage& tmp)
{
    boxPassBody<Squares>(in, ip, out, op, rect, r, tmp);
}

// Chooses the road once per pass, so the test costs nothing inside the loops. The scratch image
// must be distinct from both input and output.
template <bool Squares = false>
void boxPass(const PlanarImage& in, int ip, PlanarImage& out, int op, const _Rect<int>& rect, int r, PlanarImage& tmp)
{
    if (hasAvx2Fma())
        boxPassAvx2<Squares>(in, ip, out, op, rect, r, tmp);
    else
        boxPassBaseline<Squares>(in, ip, out, op, rect, r, tmp);
}

} // namespace

// The direct road needs only scratch[0]; the box road needs all three, two for intermediate planes
// and one for boxPass's rows. None of them may be the input or the output, since they are reset
// here.
void blur(const BlurPlan& plan, const PlanarImage& in, int ip, PlanarImage& out, int op, PlanarImage* scratch)
{
    PlanarImage& a = scratch[0];
    const _Rect<int> target = out.rect();
    if (!plan.box) {
        if (plan.taps.size() <= 1) {
            for (int y = target.y; y < target.bottom(); ++y)
                std::copy(in.at(ip, target.x, y), in.at(ip, target.x, y) + target.width, out.at(op, target.x, y));
            return;
        }
        const int r = plan.margin;
        const _Rect<int> wide { target.x - r, target.y, target.width + 2 * r, target.height };
        a.reset(wide, 1);
        if (hasAvx2Fma())
            gaussAvx2(plan.taps, in, ip, a, out, op, wide, target);
        else
            gaussBaseline(plan.taps, in, ip, a, out, op, wide, target);
        return;
    }
    const int r0 = plan.boxRadius[0], r1 = plan.boxRadius[1], r2 = plan.boxRadius[2];
    // The rectangles are worked out backwards from the target, each pass covering what the next
    // one reads. With radii 2, 2, 3 and a target 64 wide, t2 is 70 and t1 is 74 wide, and the
    // first pass reads 78 columns: the target plus the margin of 7 on each side.
    const _Rect<int> t2 = render::inflate(target, r2);
    const _Rect<int> t1 = render::inflate(t2, r1);
    PlanarImage& first = scratch[1];
    PlanarImage& second = scratch[2];
    first.reset(t1, 1);
    second.reset(t2, 1);
    boxPass(in, ip, first, 0, t1, r0, a);
    boxPass(first, 0, second, 0, t2, r1, a);
    boxPass(second, 0, out, op, target, r2, a);
}

// A single box pass over everything out covers. A radius of zero or less copies the plane.
void boxMean(const PlanarImage& in, int ip, PlanarImage& out, int op, int radius, PlanarImage& tmp)
{
    boxPass(in, ip, out, op, out.rect(), radius, tmp);
}

// Squares values as they are read. Together with boxMean this yields a local variance, as the mean
// of squares less the square of the mean.
void boxMeanOfSquares(const PlanarImage& in, int ip, PlanarImage& out, int op, int radius, PlanarImage& tmp)
{
    boxPass<true>(in, ip, out, op, out.rect(), radius, tmp);
}

namespace {

// Positions are absolute, so in and out may have different rectangles as long as both hold area.
// The weights add up to 1, so a grey pixel keeps its value.
__attribute__((always_inline)) inline void luminanceBody(const PlanarImage& in, PlanarImage& out, int plane,
                                                         const _Rect<int>& area)
{
    for (int y = area.y; y < area.bottom(); ++y) {
        const float* __restrict r = in.at(0, area.x, y);
        const float* __restrict g = in.at(1, area.x, y);
        const float* __restrict b = in.at(2, area.x, y);
        float* __restrict o = out.at(plane, area.x, y);
        for (int x = 0; x < area.width; ++x)
            o[x] = kLumR * r[x] + kLumG * g[x] + kLumB * b[x];
    }
}

__attribute__((target("avx2,fma"))) void luminanceAvx2(const PlanarImage& in, PlanarImage& out, int plane,
                                                       const _Rect<int>& area)
{
    luminanceBody(in, out, plane, area);
}

} // namespace

// Leaves the shape of out alone: the caller must have given it the plane and a rectangle that
// covers area.
void luminance(const PlanarImage& in, PlanarImage& out, int plane, const _Rect<int>& area)
{
    if (hasAvx2Fma())
        luminanceAvx2(in, out, plane, area);
    else
        luminanceBody(in, out, plane, area);
}

namespace {

// Eight pixels at a time: each channel permuted so that its values sit in the lanes they take
// in the interleaved output, then three blends per eight pixels.
__attribute__((target("avx2"))) int interleaveRgbAvx2(const float* r, const float* g, const float* b, float* rgb, int n)
{
    const __m256i toR = _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5);
    const __m256i toG = _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2);
    const __m256i toB = _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256 pr = _mm256_permutevar8x32_ps(_mm256_loadu_ps(r + x), toR);
        const __m256 pg = _mm256_permutevar8x32_ps(_mm256_loadu_ps(g + x), toG);
        const __m256 pb = _mm256_permutevar8x32_ps(_mm256_loadu_ps(b + x), toB);
        float* out = rgb + 3 * size_t(x);
        // The masks pick lanes by bit. Here pr holds r0 r3 r6 r1 r4 r7 r2 r5; 0x92 puts g0 g1 g2
        // into lanes 1, 4 and 7, and 0x24 puts b0 b1 into lanes 2 and 5, giving r0 g0 b0 r1 g1 b1
        // r2 g2.
        _mm256_storeu_ps(out, _mm256_blend_ps(_mm256_blend_ps(pr, pg, 0x92), pb, 0x24));
        _mm256_storeu_ps(out + 8, _mm256_blend_ps(_mm256_blend_ps(pr, pb, 0x49), pg, 0x24));
        _mm256_storeu_ps(out + 16, _mm256_blend_ps(_mm256_blend_ps(pr, pg, 0x49), pb, 0x92));
    }
    return x;
}

// The inverse: three blends gather each channel's values (in the permuted order interleaving
// puts them in), one permutation puts them back in pixel order.
__attribute__((target("avx2"))) int deinterleaveRgbAvx2(const float* rgb, float* r, float* g, float* b, int n)
{
    const __m256i fromR = _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5);
    const __m256i fromG = _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6);
    const __m256i fromB = _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const float* in = rgb + 3 * size_t(x);
        const __m256 a = _mm256_loadu_ps(in), c = _mm256_loadu_ps(in + 8), d = _mm256_loadu_ps(in + 16);
        // For red, a supplies r0 r1 r2, c supplies r3 r4 r5 and d supplies r6 r7, blended into the
        // order r0 r3 r6 r1 r4 r7 r2 r5, which fromR then sorts.
        _mm256_storeu_ps(r + x, _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, c, 0x92), d, 0x24), fromR));
        _mm256_storeu_ps(g + x, _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, c, 0x24), d, 0x49), fromG));
        _mm256_storeu_ps(b + x, _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(a, c, 0x49), d, 0x92), fromB));
    }
    return x;
}

} // namespace

void deinterleaveRgb(const float* rgb, float* r, float* g, float* b, int n)
{
    // The scalar loop finishes what the wide one left: for n = 20 it starts at 16, and without
    // AVX2 it starts at 0 and does the whole row.
    const int done = hasAvx2Fma() ? deinterleaveRgbAvx2(rgb, r, g, b, n) : 0;
    for (int x = done; x < n; ++x) {
        r[x] = rgb[3 * x];
        g[x] = rgb[3 * x + 1];
        b[x] = rgb[3 * x + 2];
    }
}

void interleaveRgb(const float* r, const float* g, const float* b, float* rgb, int n)
{
    const int done = hasAvx2Fma() ? interleaveRgbAvx2(r, g, b, rgb, n) : 0;
    for (int x = done; x < n; ++x) {
        rgb[3 * x] = r[x];
        rgb[3 * x + 1] = g[x];
        rgb[3 * x + 2] = b[x];
    }
}

namespace {

// Addresses both images by row start, which works because the caller has given out the same
// rectangle as in. Luminance of zero or below encodes to 0, and 0.25 becomes 0.5.
__attribute__((always_inline)) inline void encodedLuminanceBody(const PlanarImage& in, PlanarImage& out)
{
    const _Rect<int> area = in.rect();
    for (int y = area.y; y < area.bottom(); ++y) {
        const float* __restrict r = in.row(0, y);
        const float* __restrict g = in.row(1, y);
        const float* __restrict b = in.row(2, y);
        float* __restrict o = out.row(0, y);
        for (int x = 0; x < area.width; ++x)
            o[x] = encode(kLumR * r[x] + kLumG * g[x] + kLumB * b[x]);
    }
}

__attribute__((target("avx2,fma"))) void encodedLuminanceAvx2(const PlanarImage& in, PlanarImage& out)
{
    encodedLuminanceBody(in, out);
}

} // namespace

void encodedLuminance(const render::PlanarImage& in, render::PlanarImage& out)
{
    // Resetting discards what out held, so it must not be the image being read.
    out.reset(in.rect(), 1);
    if (hasAvx2Fma())
        encodedLuminanceAvx2(in, out);
    else
        encodedLuminanceBody(in, out);
}

} // namespace ravx::kernels
