#include "ravx/render/Sampler.h"

#include "ravx/core/Image.h"
#include "ravx/render/KernelSupport.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <vector>

namespace ravx::render {

_Size<int> fittedOutputSize(const _Rect<float>& roi, const _Size<int>& fit)
{
    if (roi.width <= 0 || roi.height <= 0)
        return {};
    if (fit.width <= 0 || fit.height <= 0)
        return { std::max(1, int(std::lround(roi.width))), std::max(1, int(std::lround(roi.height))) };
    const float s = std::min(float(fit.width) / roi.width, float(fit.height) / roi.height);
    return { std::clamp(int(std::lround(roi.width * s)), 1, fit.width),
             std::clamp(int(std::lround(roi.height * s)), 1, fit.height) };
}

DomainMapping makeMapping(const _Rect<float>& roi, const _Size<int>& out, const _Size<int>& canvas,
                          const CropDescription& crop)
{
    DomainMapping m;
    m.canvasSize = canvas;
    m.hasCrop = !(crop == CropDescriptionNone);
    m.cropToCanvas = m.hasCrop ? crop.cropToCanvasTransform() : AffineTransform {};
    m.cropSize = m.hasCrop ? crop.rect.size() : canvas;
    m.roiX = roi.x;
    m.roiY = roi.y;
    m.scale = (roi.width > 0 && roi.height > 0 && !out.isEmpty())
        ? std::min(float(out.width) / roi.width, float(out.height) / roi.height)
        : 1.0f;
    const int u0 = int(std::floor(-roi.x * m.scale)), v0 = int(std::floor(-roi.y * m.scale));
    const int u1 = int(std::ceil((float(m.cropSize.width) - roi.x) * m.scale));
    const int v1 = int(std::ceil((float(m.cropSize.height) - roi.y) * m.scale));
    m.domain = { u0, v0, std::max(0, u1 - u0), std::max(0, v1 - v0) };
    // The canvas beyond a crop is still there: what reads past the crop's edge (a warp, a
    // blur at the edge) sees it rather than the edge repeated, so a crop only chooses what
    // is shown.
    if (m.hasCrop && !canvas.isEmpty()) {
        const AffineTransform canvasToCrop = m.cropToCanvas.inverted();
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const auto& c : { _Point<float> { 0, 0 }, _Point<float> { float(canvas.width), 0 },
                               _Point<float> { 0, float(canvas.height) },
                               _Point<float> { float(canvas.width), float(canvas.height) } }) {
            const _Point<float> p = m.domainOfCropPoint(canvasToCrop.apply(c));
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        const int cx0 = int(std::floor(x0)), cy0 = int(std::floor(y0));
        m.domain = m.domain.united({ cx0, cy0, int(std::ceil(x1)) - cx0, int(std::ceil(y1)) - cy0 });
    }
    return m;
}

namespace {

int levelFor(float pixelsPerTexel, int maxLevel)
{
    // Smallest level whose texels are still no larger than an output pixel (within the tolerance).
    int level = 0;
    float s = pixelsPerTexel;
    while (level < maxLevel && s <= 0.5f * Image::kLevelMagnificationTolerance) {
        s *= 2;
        ++level;
    }
    return level;
}

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

// The axis-aligned road's taps, one entry per output column: offsets of the left and right
// texels (in floats, three per pixel), the fraction between them, and coverage as 1 or 0.
struct ColumnTaps {
    std::vector<int> x0, x1;
    std::vector<float> fx, in;
    int lo = 0, hi = 0; // the least and greatest offsets
};

struct BlendRow {
    const float* r0;
    const float* r1;
    float fy, rowIn;
    float *orr, *og, *ob, *oc;
};

// One row: two source rows blended at each column's taps.
void blendColumns(const ColumnTaps& c, const BlendRow& row, int n)
{
    for (int i = 0; i < n; ++i) {
        const float* a = row.r0 + c.x0[size_t(i)];
        const float* b = row.r0 + c.x1[size_t(i)];
        const float* cc = row.r1 + c.x0[size_t(i)];
        const float* d = row.r1 + c.x1[size_t(i)];
        const float fx = c.fx[size_t(i)];
        row.orr[i] = lerp(lerp(a[0], b[0], fx), lerp(cc[0], d[0], fx), row.fy);
        row.og[i] = lerp(lerp(a[1], b[1], fx), lerp(cc[1], d[1], fx), row.fy);
        row.ob[i] = lerp(lerp(a[2], b[2], fx), lerp(cc[2], d[2], fx), row.fy);
        if (row.oc)
            row.oc[i] = c.in[size_t(i)] * row.rowIn;
    }
}

// The two source rows blended first (a contiguous run, eight floats at a time), then each
// column's taps read from that one row: half the loads and blends of the road above. The
// blends' order differs (rows, then columns), so values differ from it by rounding only; a
// pixel's value does not depend on the area it is sampled in.
__attribute__((target("avx2"))) void blendRowsThenColumnsAvx2(const ColumnTaps& c, const BlendRow& row, int n,
                                                              std::vector<float>& blended)
{
    const int lo = c.lo, count = c.hi + 3 - c.lo;
    blended.resize(size_t(count));
    const float* r0 = row.r0 + lo;
    const float* r1 = row.r1 + lo;
    float* t = blended.data();
    const __m256 fy8 = _mm256_set1_ps(row.fy);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256 a = _mm256_loadu_ps(r0 + j);
        _mm256_storeu_ps(t + j, _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(r1 + j), a), fy8)));
    }
    for (; j < count; ++j)
        t[j] = lerp(r0[j], r1[j], row.fy);
    t -= lo;
    for (int i = 0; i < n; ++i) {
        const float* a = t + c.x0[size_t(i)];
        const float* b = t + c.x1[size_t(i)];
        const float fx = c.fx[size_t(i)];
        row.orr[i] = lerp(a[0], b[0], fx);
        row.og[i] = lerp(a[1], b[1], fx);
        row.ob[i] = lerp(a[2], b[2], fx);
        if (row.oc)
            row.oc[i] = c.in[size_t(i)] * row.rowIn;
    }
}

} // namespace

void sampleImage(ImagePyramid& pyramid, const Placement& placement, const DomainMapping& mapping, PlanarImage& out,
                 const _Rect<int>& area, int levelBias)
{
    // domain pixel → canvas → texture: t = inv(textureToCanvas) · canvasPoint(u, v)
    AffineTransform d2c;
    d2c.m11 = 1 / mapping.scale;
    d2c.m22 = 1 / mapping.scale;
    d2c.tX = mapping.roiX + 0.5f / mapping.scale;
    d2c.tY = mapping.roiY + 0.5f / mapping.scale;
    if (mapping.hasCrop)
        d2c.append(mapping.cropToCanvas);
    AffineTransform d2t = d2c;
    d2t.append(placement.textureToCanvas.inverted());
    // Texels per output pixel decides the level.
    const float texelsPerPixel = std::sqrt(std::fabs(d2t.m11 * d2t.m22 - d2t.m21 * d2t.m12));
    const int level = std::min(pyramid.maxLevel(),
                               levelFor(texelsPerPixel > 0 ? 1.0f / texelsPerPixel : 1.0f, pyramid.maxLevel()) + levelBias);
    // Full-resolution rows of a streamed image come from its file, only those this area reads.
    const auto stream = level == 0 ? pyramid.streamedPixels() : nullptr;
    const auto img = stream ? nullptr : pyramid.level(level);
    const int w = stream ? stream->width() : img->width(), h = stream ? stream->height() : img->height();
    const bool coverage = out.planes() > 3;
    if (w <= 0 || h <= 0 || area.isEmpty()) {
        // Nothing to sample (a source whose file failed to give its pixels): black, uncovered.
        for (int c = 0; c < out.planes(); ++c)
            for (int v = area.y; v < area.bottom(); ++v)
                std::fill(out.at(c, area.x, v), out.at(c, area.x, v) + area.width, 0.0f);
        return;
    }
    const float ls = float(w) / float(std::max(1, placement.textureSize.width));
    const float lsy = float(h) / float(std::max(1, placement.textureSize.height));
    const float tw = float(placement.textureSize.width), th = float(placement.textureSize.height);
    const bool axisAligned = d2t.m21 == 0 && d2t.m12 == 0;
    StreamedPixels::Rows held;
    // A stream that keeps its file's samples: the interpolating roads read the rows and columns
    // the area reaches, converted once into `converted` (spanW pixels a row from column spanX).
    bool fromSamples = false;
    int spanX = 0, spanW = w;
    thread_local std::vector<PixelRGB<float>> converted;
    if (stream) {
        // The rows and columns the area's corners reach (bilinear taps below and above), a row
        // and column more each side for the round-off of the per-pixel arithmetic below.
        float tx0 = 1e30f, tx1 = -1e30f, ty0 = 1e30f, ty1 = -1e30f;
        for (const int u : { area.x, area.right() - 1 })
            for (const int v : { area.y, area.bottom() - 1 }) {
                const float tx = d2t.m11 * float(u) + d2t.m21 * float(v) + d2t.tX;
                const float ty = d2t.m12 * float(u) + d2t.m22 * float(v) + d2t.tY;
                tx0 = std::min(tx0, tx);
                tx1 = std::max(tx1, tx);
                ty0 = std::min(ty0, ty);
                ty1 = std::max(ty1, ty);
            }
        const int r0 = int(std::clamp(ty0 * lsy - 0.5f, 0.0f, float(h - 1))) - 1;
        const int r1 = int(std::clamp(ty1 * lsy - 0.5f, 0.0f, float(h - 1))) + 3;
        if (!stream->rows(r0, r1, held)) {
            // The file changed or was cut short: the render is told by the source (readFailed).
            for (int c = 0; c < out.planes(); ++c)
                for (int v = area.y; v < area.bottom(); ++v)
                    std::fill(out.at(c, area.x, v), out.at(c, area.x, v) + area.width, 0.0f);
            return;
        }
        fromSamples = !held.workingRow(held.first());
        if (fromSamples) {
            spanX = std::max(0, int(std::clamp(tx0 * ls - 0.5f, 0.0f, float(w - 1))) - 1);
            spanW = std::min(w, int(std::clamp(tx1 * ls - 0.5f, 0.0f, float(w - 1))) + 3) - spanX;
        }
    }
    const auto heldRow = [&](int y) { return std::clamp(y, held.first(), held.last() - 1); };
    const auto rowOf = [&](int y) -> const PixelRGB<float>* {
        if (!stream)
            return img->row(y);
        return fromSamples ? converted.data() + size_t(heldRow(y) - held.first()) * size_t(spanW)
                           : held.workingRow(heldRow(y));
    };
    // Columns as rowOf's rows hold them.
    const auto columnOf = [&](int x) { return std::clamp(x, spanX, spanX + spanW - 1) - spanX; };
    // Exact 1:1 copies (full resolution, integer offsets) skip interpolation.
    const bool identity = axisAligned && level == 0 && d2t.m11 == 1 && d2t.m22 == 1
        && d2t.tX - 0.5f == std::floor(d2t.tX - 0.5f) && d2t.tY - 0.5f == std::floor(d2t.tY - 0.5f);
    // Kept by each thread: sampling runs a few rows at a time, and the taps' buffers stay.
    thread_local ColumnTaps columns;
    thread_local std::vector<float> blended;
    bool columnsFound = false;
    if (fromSamples && !identity) {
        const int rows = held.last() - held.first();
        if (converted.size() < size_t(rows) * size_t(spanW))
            converted.resize(size_t(rows) * size_t(spanW));
        for (int y = held.first(); y < held.last(); ++y) {
            held.prefetch(heldRow(y + 2), spanX, spanW);
            held.toWorking(y, spanX, spanW, converted.data() + size_t(y - held.first()) * size_t(spanW));
        }
    }
    for (int v = area.y; v < area.bottom(); ++v) {
        float* orr = out.at(0, area.x, v);
        float* og = out.at(1, area.x, v);
        float* ob = out.at(2, area.x, v);
        float* oc = coverage ? out.at(3, area.x, v) : nullptr;
        if (identity) {
            const int ty = int(float(v) + d2t.tY - 0.5f);
            const int tx0 = int(float(area.x) + d2t.tX - 0.5f);
            const bool rowIn = ty >= 0 && ty < h;
            const int sy = std::clamp(ty, 0, h - 1);
            // File samples go straight into the planes; working rows are read as they are.
            const PixelRGB<float>* src = fromSamples ? nullptr : rowOf(sy);
            if (const int x = std::max(0, tx0), n = std::min(w, tx0 + area.width) - x; fromSamples && n > 0)
                held.prefetch(heldRow(sy + 2), x, n);
            // The run of the row that lies on the texture is a plain de-interleaving copy.
            const int a = std::clamp(-tx0, 0, area.width), b = std::clamp(w - tx0, a, area.width);
            for (int i = 0; i < area.width; ++i) {
                if (i == a && b > a) {
                    if (src)
                        kernels::deinterleaveRgb(&src[tx0 + a].r, orr + a, og + a, ob + a, b - a);
                    else
                        held.toPlanes(heldRow(sy), tx0 + a, b - a, orr + a, og + a, ob + a);
                    if (oc)
                        std::fill(oc + a, oc + b, rowIn ? 1.0f : 0.0f);
                    i = b - 1;
                    continue;
                }
                const int x = std::clamp(tx0 + i, 0, w - 1);
                PixelRGB<float> p;
                if (src)
                    p = src[x];
                else
                    held.toWorking(heldRow(sy), x, 1, &p);
                orr[i] = p.r;
                og[i] = p.g;
                ob[i] = p.b;
                if (oc)
                    oc[i] = 0.0f;
            }
            continue;
        }
        if (axisAligned) {
            // Columns' taps are the same on every row: found once, then each row is two
            // source rows blended (the same arithmetic as the general road below).
            const float ty = d2t.m22 * float(v) + d2t.tY;
            const bool rowIn = ty >= 0 && ty <= th;
            const float ly = std::clamp(ty * lsy - 0.5f, 0.0f, float(h - 1));
            const int y0 = int(ly), y1 = std::min(y0 + 1, h - 1);
            const float fy = ly - float(y0);
            if (!columnsFound) {
                columnsFound = true;
                for (auto* taps : { &columns.x0, &columns.x1 })
                    taps->resize(size_t(area.width));
                for (auto* taps : { &columns.fx, &columns.in })
                    taps->resize(size_t(area.width));
                for (int i = 0; i < area.width; ++i) {
                    const float tx = d2t.m11 * float(area.x + i) + d2t.tX;
                    const float lx = std::clamp(tx * ls - 0.5f, 0.0f, float(w - 1));
                    const int x0 = int(lx);
                    columns.x0[size_t(i)] = 3 * columnOf(x0);
                    columns.x1[size_t(i)] = 3 * columnOf(std::min(x0 + 1, w - 1));
                    columns.fx[size_t(i)] = lx - float(x0);
                    columns.in[size_t(i)] = tx >= 0 && tx <= tw ? 1.0f : 0.0f;
                }
                columns.lo = *std::min_element(columns.x0.begin(), columns.x0.end());
                columns.hi = *std::max_element(columns.x1.begin(), columns.x1.end());
            }
            const BlendRow row { &rowOf(y0)->r, &rowOf(y1)->r, fy, rowIn ? 1.0f : 0.0f, orr, og, ob, oc };
            if (kernels::hasAvx2Fma())
                blendRowsThenColumnsAvx2(columns, row, area.width, blended);
            else
                blendColumns(columns, row, area.width);
            continue;
        }
        for (int i = 0; i < area.width; ++i) {
            const float u = float(area.x + i);
            const float tx = d2t.m11 * u + d2t.m21 * float(v) + d2t.tX;
            const float ty = d2t.m12 * u + d2t.m22 * float(v) + d2t.tY;
            const bool in = tx >= 0 && ty >= 0 && tx <= tw && ty <= th;
            // Level texel centres sit at (k + 0.5) / ls texture pixels.
            const float lx = std::clamp(tx * ls - 0.5f, 0.0f, float(w - 1));
            const float ly = std::clamp(ty * lsy - 0.5f, 0.0f, float(h - 1));
            const int x0 = int(lx), y0 = int(ly);
            const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const float fx = lx - float(x0), fy = ly - float(y0);
            const PixelRGB<float>* r0 = rowOf(y0);
            const PixelRGB<float>* r1 = rowOf(y1);
            const PixelRGB<float>& a = r0[columnOf(x0)];
            const PixelRGB<float>& b = r0[columnOf(x1)];
            const PixelRGB<float>& c = r1[columnOf(x0)];
            const PixelRGB<float>& d = r1[columnOf(x1)];
            orr[i] = lerp(lerp(a.r, b.r, fx), lerp(c.r, d.r, fx), fy);
            og[i] = lerp(lerp(a.g, b.g, fx), lerp(c.g, d.g, fx), fy);
            ob[i] = lerp(lerp(a.b, b.b, fx), lerp(c.b, d.b, fx), fy);
            if (oc)
                oc[i] = in ? 1.0f : 0.0f;
        }
    }
}

namespace {
AffineTransform domainToCanvas(const DomainMapping& mapping)
{
    AffineTransform d2c;
    d2c.m11 = 1 / mapping.scale;
    d2c.m22 = 1 / mapping.scale;
    d2c.tX = mapping.roiX + 0.5f / mapping.scale;
    d2c.tY = mapping.roiY + 0.5f / mapping.scale;
    if (mapping.hasCrop)
        d2c.append(mapping.cropToCanvas);
    return d2c;
}

int maskLevelFor(const AffineTransform& d2c, int maxLevel)
{
    const float texelsPerPixel = std::sqrt(std::fabs(d2c.m11 * d2c.m22 - d2c.m21 * d2c.m12));
    return levelFor(texelsPerPixel > 0 ? 1.0f / texelsPerPixel : 1.0f, maxLevel);
}
} // namespace

int maskLevelFor(const DomainMapping& mapping, int maxLevel)
{
    return maskLevelFor(domainToCanvas(mapping), maxLevel);
}

void sampleMask(MaskPyramid& pyramid, const DomainMapping& mapping, float* out, ptrdiff_t stride, const _Rect<int>& area)
{
    const AffineTransform d2c = domainToCanvas(mapping);
    const int level = maskLevelFor(d2c, pyramid.maxLevel());
    const auto img = pyramid.level(level);
    const auto& src = *pyramid.source();
    const float lsx = float(img->width()) / float(std::max(1, src.width()));
    const float lsy = float(img->height()) / float(std::max(1, src.height()));
    const int w = img->width(), h = img->height();
    for (int v = area.y; v < area.bottom(); ++v) {
        float* o = out + ptrdiff_t(v - area.y) * stride;
        for (int i = 0; i < area.width; ++i) {
            const float u = float(area.x + i);
            const float cx = d2c.m11 * u + d2c.m21 * float(v) + d2c.tX;
            const float cy = d2c.m12 * u + d2c.m22 * float(v) + d2c.tY;
            const float lx = std::clamp(cx * lsx - 0.5f, 0.0f, float(w - 1));
            const float ly = std::clamp(cy * lsy - 0.5f, 0.0f, float(h - 1));
            const int x0 = int(lx), y0 = int(ly);
            const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const float fx = lx - float(x0), fy = ly - float(y0);
            const float* r0 = img->row(y0);
            const float* r1 = img->row(y1);
            o[i] = lerp(lerp(r0[x0], r0[x1], fx), lerp(r1[x0], r1[x1], fx), fy);
        }
    }
}

_Rect<int> domainRectForCanvasRect(const DomainMapping& m, const _Rect<int>& r)
{
    if (r.isEmpty())
        return {};
    AffineTransform canvasToCrop = m.hasCrop ? m.cropToCanvas.inverted() : AffineTransform {};
    const _Point<float> corners[4] = { { float(r.x), float(r.y) }, { float(r.right()), float(r.y) },
                                       { float(r.x), float(r.bottom()) }, { float(r.right()), float(r.bottom()) } };
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& c : corners) {
        const _Point<float> p = m.domainOfCropPoint(canvasToCrop.apply(c));
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // One pixel more on each side covers bilinear reach.
    const int ix0 = int(std::floor(x0)) - 1, iy0 = int(std::floor(y0)) - 1;
    const int ix1 = int(std::ceil(x1)) + 1, iy1 = int(std::ceil(y1)) + 1;
    return intersect({ ix0, iy0, ix1 - ix0, iy1 - iy0 }, m.domain);
}

} // namespace ravx::render
