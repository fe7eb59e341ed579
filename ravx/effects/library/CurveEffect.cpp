// Curves: a combined RGB curve, then red, green and blue curves, each a natural cubic
// spline through control points with a midtone power, applied to perceptual values.
// A curve's optional data is [power, x0, y0, x1, y1, …] in the unit square.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <immintrin.h>
#include <memory>

namespace ravx {

namespace {

constexpr int kTable = 1024;
const char* const kCurveNames[4] = { "RGB", "Red", "Green", "Blue" };

struct Prepared {
    // Per channel: the combined curve followed by the channel's own, sampled on [0, 1]; each
    // entry beside its rise to the next, so that one 64-bit read finds both.
    alignas(8) std::array<std::array<float, 2 * (kTable + 1)>, 3> table;
};

struct Curve {
    double power = 0.5;
    std::vector<std::pair<double, double>> points { { 0, 0 }, { 1, 1 } };
};

bool isDefaultData(const std::vector<float>& v)
{
    static const float d[5] = { 0.5f, 0, 0, 1, 1 };
    return v.size() == 5 && std::equal(v.begin(), v.end(), d);
}

// Odd, non-empty data gives the power and the points; fewer than two points mean the diagonal.
Curve curveFromData(const EffectParameter* p)
{
    Curve c;
    const std::vector<float>* v = p ? p->optionalNumbers() : nullptr;
    if (!v || v->empty() || v->size() % 2 == 0)
        return c;
    c.power = std::isfinite((*v)[0]) ? std::clamp(double((*v)[0]), 0.0, 1.0) : 0.5;
    std::vector<std::pair<double, double>> pts;
    for (size_t i = 1; i + 1 < v->size(); i += 2) {
        auto fix = [](float f) { return std::isfinite(f) ? std::clamp(double(f), 0.0, 1.0) : 0.0; };
        pts.emplace_back(fix((*v)[i]), fix((*v)[i + 1]));
    }
    if (pts.size() >= 2)
        c.points = std::move(pts);
    return c;
}

double powerExponent(double p) { return 1 - (p - 0.5) * (p - 0.5 > 0 ? 1.5 : 5.0); }

// The curve sampled at kTable + 1 evenly spaced inputs: the spline is fitted on the
// input axis warped by x^(1/g) and read back through the same warp.
std::array<float, kTable + 2> sample(const Curve& curve)
{
    const double g = powerExponent(curve.power);
    std::vector<std::pair<double, double>> pts;
    for (const auto& [x, y] : curve.points)
        pts.emplace_back(std::pow(x, 1 / g), y);
    std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Points sharing an x would make the system singular: keep the last of them.
    std::vector<std::pair<double, double>> u;
    for (const auto& q : pts) {
        if (!u.empty() && q.first - u.back().first < 1e-9)
            u.back() = q;
        else
            u.push_back(q);
    }
    const size_t n = u.size();
    std::vector<double> y2(n, 0.0);
    if (n > 2) {
        std::vector<double> a(n), b(n), c(n), r(n);
        b[0] = b[n - 1] = 1;
        for (size_t i = 1; i + 1 < n; ++i) {
            const double dm = u[i].first - u[i - 1].first, dp = u[i + 1].first - u[i].first;
            a[i] = dm / 6;
            b[i] = (u[i + 1].first - u[i - 1].first) / 3;
            c[i] = dp / 6;
            r[i] = (u[i + 1].second - u[i].second) / dp - (u[i].second - u[i - 1].second) / dm;
        }
        for (size_t i = 1; i < n; ++i) {
            const double k = a[i] / b[i - 1];
            b[i] -= k * c[i - 1];
            r[i] -= k * r[i - 1];
        }
        for (size_t i = n - 1; i-- > 0;) {
            const double k = c[i] / b[i + 1];
            r[i] -= k * r[i + 1];
        }
        for (size_t i = 0; i < n; ++i)
            y2[i] = r[i] / b[i];
    }
    std::array<float, kTable + 2> t {};
    size_t k = 0;
    for (int i = 0; i <= kTable + 1; ++i) {
        const double x = std::pow(std::min(1.0, double(i) / kTable), 1 / g);
        double v;
        if (n < 2 || x <= u.front().first)
            v = u.front().second;
        else if (x >= u.back().first)
            v = u.back().second;
        else {
            while (k + 2 < n && x > u[k + 1].first)
                ++k;
            const double dx = u[k + 1].first - u[k].first;
            const double s = (x - u[k].first) / dx, h = 1 - s;
            v = dx * dx / 6 * ((s * s * s - s) * y2[k + 1] + (h * h * h - h) * y2[k]) + u[k].second * h
                + u[k + 1].second * s;
        }
        t[size_t(i)] = float(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0);
    }
    return t;
}

PreparedEffect prepareCurves(const std::vector<EffectParameter>& p, const PrepareContext&)
{
    auto d = std::make_shared<Prepared>();
    const auto rgb = sample(curveFromData(findParameter(p, kCurveNames[0])));
    for (int c = 0; c < 3; ++c) {
        const auto own = sample(curveFromData(findParameter(p, kCurveNames[c + 1])));
        std::array<float, kTable + 2> composed;
        for (int i = 0; i <= kTable + 1; ++i) {
            // Compose: the channel's curve read at the combined curve's output.
            const float pos = rgb[size_t(i)] * kTable;
            const int k = std::min(int(pos), kTable);
            const float f = pos - float(k);
            composed[size_t(i)] = own[size_t(k)] + (own[size_t(k) + 1] - own[size_t(k)]) * f;
        }
        for (int i = 0; i <= kTable; ++i) {
            d->table[size_t(c)][size_t(2 * i)] = composed[size_t(i)];
            d->table[size_t(c)][size_t(2 * i + 1)] = composed[size_t(i) + 1] - composed[size_t(i)];
        }
    }
    return d;
}

// Values above white keep their distance from it, so highlights beyond 1 are not clipped.
// In chunks of a fixed length, so that the arithmetic before and after the table reads
// runs as loops the compiler vectorises.
void applyTable(float* __restrict v, int n, const float* __restrict lut)
{
    constexpr int kChunk = 256;
    alignas(64) float e[kChunk], f[kChunk], out[kChunk];
    alignas(64) int k[kChunk];
    for (int start = 0; start < n; start += kChunk) {
        const int m = std::min(kChunk, n - start);
        float* __restrict p = v + start;
        std::copy(p, p + m, e);
        std::fill(e + m, e + kChunk, 0.0f);
        for (int i = 0; i < kChunk; ++i) {
            e[i] = kernels::encode(e[i]);
            const float pos = kernels::minf(e[i], 1.0f) * kTable;
            k[i] = int(pos);
            f[i] = pos - float(k[i]);
        }
        for (int i = 0; i < kChunk; ++i)
            out[i] = lut[2 * k[i]] + lut[2 * k[i] + 1] * f[i];
        for (int i = 0; i < kChunk; ++i) {
            const float o = out[i] + kernels::maxf(e[i] - 1.0f, 0.0f);
            out[i] = o * o;
        }
        std::copy(out, out + m, p);
    }
}

// The same eight values at a time where the processor has AVX2 and FMA (chosen at run
// time; the baseline build stays as it is): the table reads become gathers.
__attribute__((target("avx2,fma"))) inline __m256 applyTable8(__m256 x, const float* __restrict lut)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), size = _mm256_set1_ps(float(kTable));
    // encode: the square root of positive values, 0 otherwise (NaN too)
    const __m256 e = _mm256_sqrt_ps(_mm256_max_ps(x, zero));
    const __m256 pos = _mm256_mul_ps(_mm256_min_ps(e, one), size);
    const __m256i k = _mm256_cvttps_epi32(pos);
    const __m256 f = _mm256_sub_ps(pos, _mm256_cvtepi32_ps(k));
    __m256 a, rise;
    kernels::gatherEntriesAndRises(lut, k, a, rise);
    const __m256 o = _mm256_add_ps(_mm256_fmadd_ps(rise, f, a), _mm256_max_ps(_mm256_sub_ps(e, one), zero));
    return _mm256_mul_ps(o, o);
}

// The row's last few values go through the same eight-wide arithmetic (padded), so that a
// pixel's result does not depend on where a tile's row ends.
__attribute__((target("avx2,fma"))) void applyTableAvx2(float* __restrict v, int n, const float* __restrict lut)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(v + i, applyTable8(_mm256_loadu_ps(v + i), lut));
    if (i < n) {
        alignas(32) float tail[8] = {};
        std::copy(v + i, v + n, tail);
        _mm256_store_ps(tail, applyTable8(_mm256_load_ps(tail), lut));
        std::copy(tail, tail + (n - i), v + i);
    }
}

void curvesKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    auto apply = kernels::hasAvx2Fma() ? applyTableAvx2 : applyTable;
    apply(row.r, row.n, d.table[0].data());
    apply(row.g, row.n, d.table[1].data());
    apply(row.b, row.n, d.table[2].data());
}

bool curvesAreIdentity(const std::vector<EffectParameter>& p)
{
    for (const auto& q : p) {
        const std::vector<float>* v = q.optionalNumbers();
        if (v && !v->empty() && !isDefaultData(*v)) {
            const Curve c = curveFromData(&q);
            const bool diagonal = c.points.size() == 2 && c.points[0] == std::pair<double, double>(0, 0)
                && c.points[1] == std::pair<double, double>(1, 1) && c.power == 0.5;
            if (!diagonal)
                return false;
        }
    }
    return true;
}

} // namespace

EffectDescriptor declareCurveEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXCurveEffect";
    d.kind = EffectKind::Point;
    for (const char* name : kCurveNames)
        d.parameters.push_back({ name, 0, 1, 0, false, OptionalDataKind::Numbers });
    d.prepare = prepareCurves;
    d.isIdentity = curvesAreIdentity;
    d.pointKernel = curvesKernel;
    return d;
}

} // namespace ravx
