#include "ravx/processor/MaskShape.h"

#include <vector>

namespace ravx {

namespace {

// a x + b y + c >= 0
struct HalfPlane {
    double a = 0, b = 0, c = 0;
    double operator()(double x, double y) const { return a * x + b * y + c; }
};

struct Point {
    double x, y;
};
using Polygon = std::vector<Point>;

Polygon clipped(const Polygon& in, const HalfPlane& h)
{
    Polygon out;
    for (size_t i = 0; i < in.size(); ++i) {
        const Point p = in[i], q = in[(i + 1) % in.size()];
        const double fp = h(p.x, p.y), fq = h(q.x, q.y);
        if (fp >= 0)
            out.push_back(p);
        if ((fp >= 0) != (fq >= 0)) {
            const double t = fp / (fp - fq);
            out.push_back({ p.x + t * (q.x - p.x), p.y + t * (q.y - p.y) });
        }
    }
    return out;
}

// Where t > 0 and where t < 1 (t the gradient's position across its transition).
HalfPlane pastStart(const LinearGradientShape& g)
{
    const double a = double(g.dx) / double(g.width), b = double(g.dy) / double(g.width);
    return { a, b, 0.5 - (double(g.cx) * a + double(g.cy) * b) };
}

HalfPlane beforeEnd(const LinearGradientShape& g)
{
    const HalfPlane s = pastStart(g);
    return { -s.a, -s.b, 1.0 - s.c };
}

struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool empty() const { return x1 < x0 || y1 < y0; }
    void add(double x, double y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// The canvas clipped by each set of half-planes, boxed together.
Box boxOfClips(const _Size<int>& canvas, const std::vector<std::vector<HalfPlane>>& sets)
{
    const double w = canvas.width, h = canvas.height;
    Box box;
    for (const auto& planes : sets) {
        Polygon poly { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
        for (const HalfPlane& plane : planes)
            poly = clipped(poly, plane);
        for (const Point& p : poly)
            box.add(p.x, p.y);
    }
    return box;
}

bool usable(const LinearGradientShape& g)
{
    return std::isfinite(g.cx) && std::isfinite(g.cy) && std::isfinite(g.dx) && std::isfinite(g.dy)
        && std::isfinite(g.width) && g.width > 0;
}

bool usable(const RadialGradientShape& g)
{
    const float norm = g.c * g.c + g.s * g.s;
    return std::isfinite(g.cx) && std::isfinite(g.cy) && std::isfinite(g.rx) && std::isfinite(g.ry) && g.rx > 0
        && g.ry > 0 && std::isfinite(g.inner) && std::isfinite(g.outer) && g.outer > g.inner && g.inner >= 0
        && std::fabs(norm - 1.0f) < 1e-3f;
}

// Where a radial gradient is not 0: inside its outer ellipse.
void addEllipse(Box& box, const RadialGradientShape& g)
{
    const double r = g.outer;
    const double hx = r * std::hypot(double(g.rx) * g.c, double(g.ry) * g.s);
    const double hy = r * std::hypot(double(g.rx) * g.s, double(g.ry) * g.c);
    box.add(g.cx - hx, g.cy - hy);
    box.add(g.cx + hx, g.cy + hy);
}

} // namespace

_Rect<int> shapeChangeRect(const std::optional<MaskShape>& before, const MaskShape& after, const _Size<int>& canvas)
{
    const _Rect<int> whole { 0, 0, canvas.width, canvas.height };
    if (before && *before == after)
        return RectZero;
    Box box;
    if (const auto* line = std::get_if<LinearGradientShape>(&after)) {
        if (!usable(*line))
            return whole;
        if (!before) {
            // Drawn over the mask as it was: it changes where it is above 0.
            box = boxOfClips(canvas, { { pastStart(*line) } });
        } else {
            const auto* last = std::get_if<LinearGradientShape>(&*before);
            if (!last || !usable(*last) || last->subtract != line->subtract)
                return whole;
            // Both give 0 where both are before their starts and 1 where both are past their
            // ends: what is left is where either is in its transition or the two disagree.
            const HalfPlane s1 = pastStart(*last), s2 = pastStart(*line), e1 = beforeEnd(*last), e2 = beforeEnd(*line);
            box = boxOfClips(canvas, { { s1, e1 }, { s1, e2 }, { s2, e1 }, { s2, e2 } });
        }
    } else {
        const auto& next = std::get<RadialGradientShape>(after);
        if (!usable(next))
            return whole;
        if (!before) {
            if (next.invert)
                return whole;
        } else {
            const auto* last = std::get_if<RadialGradientShape>(&*before);
            if (!last || !usable(*last) || last->invert != next.invert)
                return whole;
            addEllipse(box, *last);
        }
        // Outside both outer ellipses both give the same value (0, or 1 inverted).
        addEllipse(box, next);
    }
    if (box.empty())
        return RectZero;
    // Two pixels more each side: the samples' own rounding, far below a pixel, never escapes.
    const double x0 = std::floor(box.x0) - 2, y0 = std::floor(box.y0) - 2;
    const double x1 = std::ceil(box.x1) + 2, y1 = std::ceil(box.y1) + 2;
    const double cx0 = std::max(0.0, x0), cy0 = std::max(0.0, y0);
    const double cx1 = std::min(double(canvas.width), x1), cy1 = std::min(double(canvas.height), y1);
    if (cx1 <= cx0 || cy1 <= cy0)
        return RectZero;
    return { int(cx0), int(cy0), int(cx1 - cx0), int(cy1 - cy0) };
}

} // namespace ravx
