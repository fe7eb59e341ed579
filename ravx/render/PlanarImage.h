#pragma once

#include "ravx/core/Geometry.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace ravx::render {

// A block of float planes covering a rectangle of the render domain (output pixels,
// origin at the output's top left). Rows are padded to 64 bytes so kernels run over
// aligned, contiguous floats and a plane can be viewed by a cv::Mat without copying.
class PlanarImage {
public:
    PlanarImage() = default;
    PlanarImage(const _Rect<int>& rect, int planes) { reset(rect, planes); }
    PlanarImage(PlanarImage&&) noexcept = default;
    PlanarImage& operator=(PlanarImage&&) noexcept = default;

    // Reshapes the image; memory is reused when it is large enough. Contents are undefined.
    void reset(const _Rect<int>& rect, int planes);

    const _Rect<int>& rect() const { return m_rect; }
    int planes() const { return m_planes; }
    ptrdiff_t stride() const { return m_stride; }
    bool isEmpty() const { return m_rect.isEmpty(); }

    float* plane(int c) { return m_data.get() + size_t(c) * m_planeSize; }
    const float* plane(int c) const { return m_data.get() + size_t(c) * m_planeSize; }
    // Row of plane c at domain row y (absolute coordinates), starting at column m_rect.x.
    float* row(int c, int y) { return plane(c) + (y - m_rect.y) * m_stride; }
    const float* row(int c, int y) const { return plane(c) + (y - m_rect.y) * m_stride; }
    // Pointer to the value at absolute domain position (x, y).
    float* at(int c, int x, int y) { return row(c, y) + (x - m_rect.x); }
    const float* at(int c, int x, int y) const { return row(c, y) + (x - m_rect.x); }

    size_t byteSize() const { return m_capacity * sizeof(float); }

    // Reshapes to `rect`, which must hold the current rect, keeping every pixel where it lies
    // (the pixels new to it are undefined); in place when the memory is large enough.
    void growTo(const _Rect<int>& rect);
    // Copies `area` (inside both rects) of `source`'s first `planes()` planes.
    void copyFrom(const PlanarImage& source, const _Rect<int>& area);
    // Fills the part of the rect outside `valid` by repeating valid's edge pixels.
    void replicateEdges(const _Rect<int>& valid);

private:
    struct Free {
        void operator()(float* p) const { std::free(p); }
    };
    _Rect<int> m_rect {};
    int m_planes = 0;
    ptrdiff_t m_stride = 0;
    size_t m_planeSize = 0;
    size_t m_capacity = 0;
    std::unique_ptr<float[], Free> m_data;
};

_Rect<int> intersect(const _Rect<int>& a, const _Rect<int>& b);
_Rect<int> unite(const _Rect<int>& a, const _Rect<int>& b);
_Rect<int> inflate(const _Rect<int>& r, int margin);
bool contains(const _Rect<int>& outer, const _Rect<int>& inner);

} // namespace ravx::render
