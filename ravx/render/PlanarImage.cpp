/*
 * Manages the memory of float planes placed at absolute positions, and the rectangle arithmetic
 * that goes with it. reset sets shape, stride and plane size together, and row and at derive their
 * addresses from these; growTo, copyFrom and replicateEdges then move pixels within that layout.
 * Capacity is kept apart from shape, so an image reused for smaller tiles does not allocate again.
 */
#include "ravx/render/PlanarImage.h"

#include <algorithm>
#include <cstring>

namespace ravx::render {

void PlanarImage::reset(const _Rect<int>& rect, int planes)
{
    m_rect = rect.isEmpty() ? _Rect<int> { rect.x, rect.y, 0, 0 } : rect;
    m_planes = planes;
    // Rounds up to 16 floats, which is 64 bytes: a width of 100 gets a stride of 112.
    m_stride = (std::max(0, m_rect.width) + 15) & ~ptrdiff_t(15);
    m_planeSize = size_t(m_stride) * size_t(std::max(0, m_rect.height));
    const size_t needed = m_planeSize * size_t(planes);
    if (needed > m_capacity || !m_data) {
        // aligned_alloc is given a multiple of its alignment, and at least 64 bytes, so that an
        // empty image also asks for a real block. The old contents are not carried over.
        const size_t bytes = std::max<size_t>(64, (needed * sizeof(float) + 63) & ~size_t(63));
        m_data.reset(static_cast<float*>(std::aligned_alloc(64, bytes)));
        m_capacity = bytes / sizeof(float);
    }
}

void PlanarImage::growTo(const _Rect<int>& rect)
{
    if (rect == m_rect)
        return;
    const _Rect<int> old = m_rect;
    const ptrdiff_t oldStride = m_stride;
    const size_t oldPlaneSize = m_planeSize;
    const size_t needed = size_t((std::max(0, rect.width) + 15) & ~15) * size_t(std::max(0, rect.height)) * size_t(m_planes);
    // A rectangle that does not hold the old one also goes through a new image, where copyFrom
    // keeps the overlap.
    if (needed > m_capacity || !m_data || !contains(rect, old)) {
        PlanarImage grown(rect, m_planes);
        grown.copyFrom(*this, old);
        *this = std::move(grown);
        return;
    }
    // The capacity was checked above, so this changes the layout without touching the old pixels.
    reset(rect, m_planes);
    if (old.isEmpty())
        return;
    // Every row moves to the same or a higher address (the rect, its stride and its planes
    // only grow), so moving from the last row of the last plane down overwrites nothing that
    // is still to move.
    float* data = m_data.get();
    for (int c = m_planes; c-- > 0;)
        for (int y = old.bottom(); y-- > old.y;)
            std::memmove(at(c, old.x, y), data + size_t(c) * oldPlaneSize + size_t(y - old.y) * size_t(oldStride),
                         size_t(old.width) * sizeof(float));
}

// Clips area to both images and copies row by row, as their strides may differ.
void PlanarImage::copyFrom(const PlanarImage& source, const _Rect<int>& area)
{
    const _Rect<int> a = intersect(intersect(area, m_rect), source.rect());
    if (a.isEmpty())
        return;
    const int planes = std::min(m_planes, source.planes());
    for (int c = 0; c < planes; ++c)
        for (int y = a.y; y < a.bottom(); ++y)
            std::memcpy(at(c, a.x, y), source.at(c, a.x, y), size_t(a.width) * sizeof(float));
}

void PlanarImage::replicateEdges(const _Rect<int>& validRect)
{
    const _Rect<int> v = intersect(validRect, m_rect);
    if (v.isEmpty() || v == m_rect)
        return;
    for (int c = 0; c < m_planes; ++c) {
        // Columns come first: the rows copied below are then complete to both sides, which fills
        // the corners as well.
        for (int y = v.y; y < v.bottom(); ++y) {
            float* r = row(c, y);
            const float left = r[v.x - m_rect.x], right = r[v.right() - 1 - m_rect.x];
            std::fill(r, r + (v.x - m_rect.x), left);
            std::fill(r + (v.right() - m_rect.x), r + m_rect.width, right);
        }
        for (int y = m_rect.y; y < v.y; ++y)
            std::memcpy(row(c, y), row(c, v.y), size_t(m_rect.width) * sizeof(float));
        for (int y = v.bottom(); y < m_rect.bottom(); ++y)
            std::memcpy(row(c, y), row(c, v.bottom() - 1), size_t(m_rect.width) * sizeof(float));
    }
}

// Rectangles that merely touch share no pixel: [0, 10) and [10, 20) give the empty default, whose
// origin carries no meaning.
_Rect<int> intersect(const _Rect<int>& a, const _Rect<int>& b)
{
    const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const int r = std::min(a.right(), b.right()), bo = std::min(a.bottom(), b.bottom());
    if (r <= l || bo <= t)
        return {};
    return { l, t, r - l, bo - t };
}

_Rect<int> unite(const _Rect<int>& a, const _Rect<int>& b)
{
    // An empty rectangle is ignored, or its origin would stretch the result.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return { l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t };
}

_Rect<int> inflate(const _Rect<int>& r, int m)
{
    // Empty stays empty, so a margin cannot create an area out of nothing.
    if (r.isEmpty())
        return r;
    return { r.x - m, r.y - m, r.width + 2 * m, r.height + 2 * m };
}

bool contains(const _Rect<int>& outer, const _Rect<int>& inner)
{
    return inner.isEmpty()
        || (inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right()
            && inner.bottom() <= outer.bottom());
}

} // namespace ravx::render
