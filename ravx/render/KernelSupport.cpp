#include "ravx/render/KernelSupport.h"

#include <algorithm>
#include <cmath>

namespace ravx::kernels {

using render::PlanarImage;

BlurPlan gaussianPlan(float sigma)
{
    BlurPlan plan;
    plan.sigma = sigma;
    if (!(sigma > 0.05f)) {
        plan.taps = { 1.0f };
        return plan;
    }
    // Direct taps while they are few; beyond, three box passes cost the same at any radius.
    if (sigma <= 2.0f) {
        const int r = int(std::ceil(3.0f * sigma));
        plan.taps.resize(size_t(r) + 1);
        double sum = 0;
        for (int k = 0; k <= r; ++k) {
            plan.taps[size_t(k)] = float(std::exp(-0.5 * double(k) * k / (double(sigma) * sigma)));
            sum += (k == 0 ? 1 : 2) * double(plan.taps[size_t(k)]);
        }
        for (auto& t : plan.taps)
            t = float(t / sum);
        plan.margin = r;
        return plan;
    }
    // Three boxes of (nearly) equal width give a Gaussian of the same variance.
    plan.box = true;
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0);
    const int m = int(std::lround(mIdeal));
    for (int i = 0; i < 3; ++i) {
        plan.boxRadius[i] = ((i < m ? wl : wu) - 1) / 2;
        plan.margin += plan.boxRadius[i];
    }
    return plan;
}

namespace {

// Vertical pass of the direct Gaussian: out rows over `rect` (columns as wide as rect).
void gaussVertical(const std::vector<float>& taps, const PlanarImage& in, int ip, PlanarImage& out, int op,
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

void gaussHorizontal(const std::vector<float>& taps, const PlanarImage& in, int ip, PlanarImage& out, int op,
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

// One box pass (vertical running sum, then horizontal prefix sums) into `rect`.
void boxPass(const PlanarImage& in, int ip, PlanarImage& out, int op, const _Rect<int>& rect, int r,
             PlanarImage& tmp)
{
    if (r <= 0) {
        for (int y = rect.y; y < rect.bottom(); ++y)
            std::copy(in.at(ip, rect.x, y), in.at(ip, rect.x, y) + rect.width, out.at(op, rect.x, y));
        return;
    }
    const _Rect<int> wide { rect.x - r, rect.y, rect.width + 2 * r, rect.height };
    tmp.reset(wide, 1);
    const int w = wide.width;
    const float norm = 1.0f / float(2 * r + 1);
    // Vertical: running sums in double, restarted every 64 rows, so that where a tile
    // starts changes nothing visible.
    thread_local std::vector<double> acc;
    acc.assign(size_t(w), 0.0);
    for (int y = wide.y; y < wide.bottom(); ++y) {
        double* __restrict a = acc.data();
        if ((y - wide.y) % 64 == 0) {
            std::fill(acc.begin(), acc.end(), 0.0);
            for (int k = -r; k <= r; ++k) {
                const float* __restrict s = in.at(ip, wide.x, y + k);
                for (int x = 0; x < w; ++x)
                    a[x] += s[x];
            }
        } else {
            const float* __restrict add = in.at(ip, wide.x, y + r);
            const float* __restrict sub = in.at(ip, wide.x, y - r - 1);
            for (int x = 0; x < w; ++x)
                a[x] += double(add[x]) - double(sub[x]);
        }
        float* __restrict t = tmp.row(0, y);
        for (int x = 0; x < w; ++x)
            t[x] = float(a[x] * norm);
    }
    // Horizontal: prefix sums in double, then differences. A prefix sum is one long chain of
    // dependent additions, so four rows run side by side (the same additions per row, so the
    // same values), interleaved so that each step is one four-wide add.
    constexpr int kLanes = 4;
    thread_local std::vector<double> prefix;
    prefix.resize((size_t(w) + 1) * kLanes);
    const double n = 1.0 / double(2 * r + 1);
    for (int y = rect.y; y < rect.bottom(); y += kLanes) {
        const int lanes = std::min(kLanes, rect.bottom() - y);
        const float* t[kLanes];
        for (int k = 0; k < kLanes; ++k)
            t[k] = tmp.row(0, y + std::min(k, lanes - 1));
        double* __restrict p = prefix.data();
        for (int k = 0; k < kLanes; ++k)
            p[k] = 0;
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < kLanes; ++k)
                p[(x + 1) * kLanes + k] = p[x * kLanes + k] + double(t[k][x]);
        for (int k = 0; k < lanes; ++k) {
            float* __restrict o = out.at(op, rect.x, y + k);
            for (int x = 0; x < rect.width; ++x)
                o[x] = float((p[(x + 2 * r + 1) * kLanes + k] - p[x * kLanes + k]) * n);
        }
    }
}

} // namespace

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
        gaussVertical(plan.taps, in, ip, a, 0, wide);
        gaussHorizontal(plan.taps, a, 0, out, op, target);
        return;
    }
    const int r0 = plan.boxRadius[0], r1 = plan.boxRadius[1], r2 = plan.boxRadius[2];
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

void boxMean(const PlanarImage& in, int ip, PlanarImage& out, int op, int radius, PlanarImage& tmp)
{
    boxPass(in, ip, out, op, out.rect(), radius, tmp);
}

void luminance(const PlanarImage& in, PlanarImage& out, int plane, const _Rect<int>& area)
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

void encodedLuminance(const render::PlanarImage& in, render::PlanarImage& out)
{
    out.reset(in.rect(), 1);
    luminance(in, out, 0, in.rect());
    for (int y = out.rect().y; y < out.rect().bottom(); ++y) {
        float* __restrict v = out.row(0, y);
        for (int x = 0; x < out.rect().width; ++x)
            v[x] = encode(v[x]);
    }
}

} // namespace ravx::kernels
