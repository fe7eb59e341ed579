/*
 * Crops, resizes, warps, clamps and fills interleaved float images, with OpenCV doing most of the
 * filtering. resize passes a rectangle that reaches outside the image through copy, which pads it
 * with zeros. copyAffineTransformedTo builds one Map from target pixel index to source pixel
 * index, shrinks the source first when the step is large, and lets warpPieces draw. Its zeroing
 * pass has to run last, because the warp repeats edge pixels beyond the source. Pool jobs each
 * write their own range of rows or values, so they need no locks.
 */
#include "ravx/core/ImageData.h"

#include "ravx/core/MatView.h"
#include "ravx/core/Resample.h"
#include "ravx/core/ThreadPool.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <cstring>

namespace ravx {

namespace {

// Below this many pixels a whole-image loop is not worth handing to the pool.
constexpr size_t kParallelPixels = 1 << 15;
// OpenCV's warp works with 16-bit source coordinates.
constexpr int kMaxWarpSource = 32000;

// Affine map in doubles: (x, y) → (a·x + b·y + c, d·x + e·y + f).
struct Map {
    // Starts as the identity. Doubles keep sub-pixel precision at large coordinates, where float
    // would lose it.
    double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
    std::array<double, 2> apply(double x, double y) const { return { a * x + b * y + c, d * x + e * y + f }; }
};

bool invert(const AffineTransform& t, Map& out)
{
    // The transform maps x to m11·x + m21·y + tX and y to m12·x + m22·y + tY. A determinant near
    // zero means the image collapses to a line or point and has no inverse; `out` is then left as
    // it was.
    const double det = double(t.m11) * t.m22 - double(t.m21) * t.m12;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    out.a = t.m22 / det;
    out.b = -t.m21 / det;
    out.d = -t.m12 / det;
    out.e = t.m11 / det;
    // The offsets use the linear part just computed, so they come after it. With scale 2 and tX =
    // 10, a is 0.5 and c is -5, which takes 10 back to 0.
    out.c = -(out.a * t.tX + out.b * t.tY);
    out.f = -(out.d * t.tX + out.e * t.tY);
    return true;
}

cv::Mat toCv(const Map& m)
{
    return (cv::Mat_<double>(2, 3) << m.a, m.b, m.c, m.d, m.e, m.f);
}

// Source box (in source pixel indices, clipped, with a margin for the filter) that the
// target rectangle's pixels sample.
cv::Rect sourceBox(const Map& m, const cv::Rect& target, const cv::Size& source, int margin)
{
    // An affine map sends a rectangle to a parallelogram, so the extremes lie at its corners and
    // four points are enough.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    const double xs[2] = { double(target.x), double(target.x + target.width - 1) };
    const double ys[2] = { double(target.y), double(target.y + target.height - 1) };
    for (double x : xs)
        for (double y : ys) {
            const auto p = m.apply(x, y);
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
    const double x0 = std::max(0.0, std::floor(minX) - margin), y0 = std::max(0.0, std::floor(minY) - margin);
    // The end is exclusive, hence the extra 1: a largest position of 10.2 with margin 2 ends at 11
    // + 2 + 1 = 14. Clipping happens in double, before the casts, since far positions may not fit
    // an int.
    const double x1 = std::min(double(source.width), std::ceil(maxX) + margin + 1);
    const double y1 = std::min(double(source.height), std::ceil(maxY) + margin + 1);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { int(x0), int(y0), int(x1 - x0), int(y1 - y0) };
}

// Bilinear warp of `src` into `dst` (a view of the target rectangle), `m` mapping dst
// indices to src indices; splits the work until each piece's source box suits OpenCV.
void warpPieces(const cv::Mat& src, cv::Mat dst, const Map& m, const cv::Rect& piece)
{
    // The margin keeps the bilinear neighbours inside the box, so the border rule does not take
    // effect at a box edge that lies within the picture.
    const cv::Rect box = sourceBox(m, piece, src.size(), 2);
    if (box.empty())
        return; // wholly outside: the coverage pass zeroes it
    if ((box.width > kMaxWarpSource || box.height > kMaxWarpSource) && (piece.width > 1 || piece.height > 1)) {
        // Halving the longer side, which is at least 2 here, leaves both halves non-empty. The
        // recursion ends because a single pixel's box is at most 6 wide and high.
        const bool splitX = piece.width >= piece.height;
        const int half = splitX ? piece.width / 2 : piece.height / 2;
        const cv::Rect first = splitX ? cv::Rect(piece.x, piece.y, half, piece.height)
                                      : cv::Rect(piece.x, piece.y, piece.width, half);
        const cv::Rect second = splitX ? cv::Rect(piece.x + half, piece.y, piece.width - half, piece.height)
                                       : cv::Rect(piece.x, piece.y + half, piece.width, piece.height - half);
        warpPieces(src, dst, m, first);
        warpPieces(src, dst, m, second);
        return;
    }
    // Shift both sides so OpenCV sees the piece at (0, 0) and the box as its source.
    Map local = m;
    // With a = 2, b = 0, c = 0.5, piece.x = 10 and box.x = 18, the local offset is 20 + 0.5 - 18 =
    // 2.5.
    local.c = m.a * piece.x + m.b * piece.y + m.c - box.x;
    local.f = m.d * piece.x + m.e * piece.y + m.f - box.y;
    cv::Mat out = dst(piece);
    // WARP_INVERSE_MAP says the matrix already leads from destination to source. Replicating the
    // border keeps edge pixels from blending with black.
    cv::warpAffine(src(box), out, toCv(local), out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
}

// Indices i in [lo, hi) of a row whose source position v·i + w lies in [low, high].
void clipToSource(double v, double w, double low, double high, double& lo, double& hi)
{
    // The position hardly moves along the row, so the whole row is in or out, and dividing by v is
    // avoided.
    if (std::fabs(v) < 1e-12) {
        if (w < low || w > high)
            hi = lo; // none
        return;
    }
    double a = (low - w) / v, b = (high - w) / v;
    if (a > b)
        std::swap(a, b);
    // For v = 2, w = -1 and range -0.5 to 9.5, the bounds are 0.25 and 5.25, giving lo = 1 and hi
    // = 6: indices 1 to 5 sample 1 to 9. The small slack keeps rounding from dropping a pixel
    // exactly on the edge.
    lo = std::max(lo, std::ceil(a - 1e-9));
    hi = std::min(hi, std::floor(b + 1e-9) + 1);
}

} // namespace

template <typename P> std::shared_ptr<_ImageData<P>> _ImageData<P>::copy(const _Rect<int>& rect) const
{
    const _Rect<int> r = rect == RectZero ? this->rect() : rect;
    const _Rect<int> inside = r.intersected(this->rect());
    const _Size<int> size(std::max(0, r.width), std::max(0, r.height));
    // Only a rectangle reaching outside the picture leaves pixels the copy does not write.
    auto out = inside == r ? std::make_shared<_ImageData>(size, Unfilled, m_profile) : std::make_shared<_ImageData>(size, m_profile);
    if (inside.isEmpty())
        return out;
    const size_t rowBytes = size_t(inside.width) * sizeof(P);
    // Rows are counted from the top of the overlap. A rectangle starting at x = -3 puts the first
    // source column into column 3 of the copy.
    auto copyRows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(out->row(inside.y - r.y + y) + (inside.x - r.x), row(inside.y + y) + inside.x, rowBytes);
    };
    if (size_t(inside.width) * size_t(inside.height) < kParallelPixels)
        copyRows(0, inside.height);
    else
        parallelForRows(inside.height, copyRows, 64);
    return out;
}

template <typename P>
std::shared_ptr<_ImageData<P>> _ImageData<P>::resize(const _Size<int>& size, const _Rect<int>& rect, bool highQuality) const
{
    return resize(size, rect, highQuality ? ResizeFilter::HighQuality : ResizeFilter::Bilinear);
}

template <typename P>
std::shared_ptr<_ImageData<P>> _ImageData<P>::resize(const _Size<int>& size, const _Rect<int>& rect, ResizeFilter filter) const
{
    const _Rect<int> r = rect == RectZero ? this->rect() : rect;
    const _Size<int> target = size == SizeZero ? r.size() : size;
    // An empty source rectangle with a non-empty target still returns an image of the target size,
    // filled with zeros.
    if (target.isEmpty() || r.isEmpty())
        return std::make_shared<_ImageData>(_Size<int>(std::max(0, target.width), std::max(0, target.height)), m_profile);
    // The copy's own extent is exactly r, so the nested call passes this test and recurses no
    // further.
    if (!this->rect().contains(r)) // reaches outside: resize a zero-padded copy
        return copy(r)->resize(target, RectZero, filter);
    // With equal sizes no filter runs, and the values come through unchanged.
    if (target == r.size())
        return copy(r);

    // Every filter writes the whole target.
    auto out = std::make_shared<_ImageData>(target, Unfilled, m_profile);
    const cv::Mat src = matView(*this)(cv::Rect(r.x, r.y, r.width, r.height));
    cv::Mat dst = matView(*out);
    ThreadPool::installOpenCVBackend();
    // An unchanged side counts as shrinking: 400×300 to 200×300 uses the area filter, while
    // 400×300 to 200×350 uses Lanczos.
    const bool shrinks = target.width <= r.width && target.height <= r.height;
    switch (filter) {
    case ResizeFilter::Bilinear: cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR); break;
    case ResizeFilter::Area: cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA); break;
    case ResizeFilter::Lanczos3: resampleLanczos3(src, cv::Rect2d(0, 0, r.width, r.height), dst); break;
    case ResizeFilter::HighQuality:
        if (shrinks)
            cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA);
        else
            resampleLanczos3(src, cv::Rect2d(0, 0, r.width, r.height), dst);
        break;
    }
    return out;
}

template <typename P>
void _ImageData<P>::copyAffineTransformedTo(_ImageData& target, const _Rect<float>& roiIn, const AffineTransform& transform,
                                            const _Rect<int>& targetRect) const
{
    if (target.isEmpty())
        return;
    if (&target == this) { // OpenCV cannot warp in place
        copy(RectZero)->copyAffineTransformedTo(target, roiIn, transform, targetRect);
        return;
    }
    const _Rect<int> rect = (targetRect == RectZero ? target.rect() : targetRect).intersected(target.rect());
    if (rect.isEmpty())
        return;
    cv::Mat dst = matView(target);
    const cv::Rect piece(rect.x, rect.y, rect.width, rect.height);
    Map inverse;
    // With nothing to draw the piece is still zeroed, so old target content does not show through.
    if (isEmpty() || !invert(transform, inverse)) {
        dst(piece).setTo(0.0);
        return;
    }
    const _Rect<float> roi = roiIn.isEmpty() ? _Rect<float>(0, 0, float(target.width()), float(target.height())) : roiIn;
    // Roi units per target pixel: a roi 200 wide in a target 100 wide gives sx = 2.
    const double sx = double(roi.width) / target.width(), sy = double(roi.height) / target.height();
    // Target index → target pixel centre → roi point → source position → source index.
    Map m;
    m.a = inverse.a * sx;
    m.b = inverse.b * sy;
    m.d = inverse.d * sx;
    m.e = inverse.e * sy;
    // Pixel centres sit at index + 0.5. With an identity inverse, roi.x = 10 and sx = 2, the first
    // centre is at 11 and m.c is 10.5, midway between source pixels 10 and 11.
    const auto origin = inverse.apply(roi.x + 0.5 * sx, roi.y + 0.5 * sy);
    m.c = origin[0] - 0.5;
    m.f = origin[1] - 0.5;
    if (!(std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e)
          && std::isfinite(m.f))) {
        dst(piece).setTo(0.0); // a degenerate region shows nothing
        return;
    }

    ThreadPool::installOpenCVBackend();
    const cv::Mat whole = matView(*this);
    // Strong shrinking: bilinear taps would skip source pixels, so area-reduce first.
    const double stepX = std::hypot(m.a, m.d), stepY = std::hypot(m.b, m.e);
    // The smaller step decides, so neither axis is reduced too far: steps of 3.7 and 2.2 give
    // factor 2.
    const int factor = int(std::floor(std::min(stepX, stepY)));
    if (factor >= 2) {
        const cv::Rect box = sourceBox(m, piece, whole.size(), factor + 2);
        if (!box.empty()) {
            cv::Mat reduced;
            const cv::Size reducedSize((box.width + factor - 1) / factor, (box.height + factor - 1) / factor);
            cv::resize(whole(box), reduced, reducedSize, 0, 0, cv::INTER_AREA);
            // The size above is rounded up, so the true ratio can differ from 1 / factor: a box
            // 101 wide at factor 2 becomes 51, and fx is 51 / 101.
            const double fx = double(reducedSize.width) / box.width, fy = double(reducedSize.height) / box.height;
            Map r;
            r.a = m.a * fx;
            r.b = m.b * fx;
            // Scaling is done on centres, then turned back to indices. For m.c = 10.5, box.x = 6
            // and fx = 0.5 this is 5 * 0.5 - 0.5 = 2, the reduced pixel made from source pixels 10
            // and 11.
            r.c = (m.c + 0.5 - box.x) * fx - 0.5;
            r.d = m.d * fy;
            r.e = m.e * fy;
            r.f = (m.f + 0.5 - box.y) * fy - 0.5;
            warpPieces(reduced, dst, r, piece);
        }
    } else {
        warpPieces(whole, dst, m, piece);
    }

    // Zero what lies outside the source: pixel centres beyond its edges.
    const double W = width(), H = height();
    parallelForRows(rect.height, [&](int y0, int y1) {
        for (int y = rect.y + y0; y < rect.y + y1; ++y) {
            // Each call narrows the same range, so what remains satisfies both axes. The full-size
            // map m is used even when the warp read the reduced image.
            double lo = rect.x, hi = rect.right();
            clipToSource(m.a, m.b * y + m.c, -0.5, W - 0.5, lo, hi);
            clipToSource(m.d, m.e * y + m.f, -0.5, H - 0.5, lo, hi);
            P* row = target.row(y);
            // Limiting l to the row and h to at least l keeps both fills in bounds; when no pixel
            // is covered they clear the whole span between them.
            const int l = int(std::clamp(lo, double(rect.x), double(rect.right())));
            const int h = int(std::clamp(hi, double(l), double(rect.right())));
            std::fill(row + rect.x, row + l, P {});
            std::fill(row + h, row + rect.right(), P {});
        }
    }, 32);
}

template <typename P> void _ImageData<P>::clamp()
{
    float* v = floats();
    // Counts channel values, not pixels, so an RGB image goes to the pool from 10923 pixels on.
    const size_t n = m_pixels.size() * size_t(channelCount);
    auto run = [v](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i) {
            const float x = v[i] > 0.0f ? v[i] : 0.0f; // NaN compares false: becomes 0
            v[i] = x < 1.0f ? x : 1.0f;
        }
    };
    if (n < kParallelPixels)
        run(0, n);
    else
        ThreadPool::shared().parallelFor(n, 1 << 16, run);
}

template <typename P> void _ImageData<P>::fill(const P& value, const _Rect<int>& rect)
{
    const _Rect<int> r = (rect == RectZero ? this->rect() : rect).intersected(this->rect());
    for (int y = r.y; y < r.bottom(); ++y)
        std::fill(row(y) + r.x, row(y) + r.right(), value);
}

// The member templates are defined in this file, and the header declares these two instantiations
// extern, so a further pixel type needs a line in both places.
template class _ImageData<PixelRGB<float>>;
template class _ImageData<float>;

} // namespace ravx
