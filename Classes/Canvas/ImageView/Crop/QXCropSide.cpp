#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"

#include <algorithm>
#include <cmath>

namespace QXCropSide {

quint64 sideForPoint(const QPointF& p, const QRectF& r)
{
    const QRectF inner = r.adjusted(kBand, kBand, -kBand, -kBand);
    const QRectF outer = r.adjusted(-kBand, -kBand, kBand, kBand);
    if (inner.isValid() && inner.contains(p))
        return kMove;
    quint64 side = outer.contains(p) ? kResize : kRotation;
    const double dx = std::max({ r.left() - p.x(), 0.0, p.x() - r.right() });
    const double dy = std::max({ r.top() - p.y(), 0.0, p.y() - r.bottom() });
    if (std::hypot(dx, dy) > kEdgeReach)
        return side;
    if (p.x() < r.left() + kBand)
        side |= kLeft;
    if (p.x() > r.right() - kBand)
        side |= kRight;
    if (p.y() < r.top() + kBand)
        side |= kBottom;
    if (p.y() > r.bottom() - kBand)
        side |= kTop;
    return side;
}

quint64 sideForOrientation(quint64 side, quint64 orientation)
{
    // Each edge bit as a direction (x right, y up), turned and mirrored as the orientation
    // shows the image; the other bits stay.
    struct Map { int xx, xy, yx, yy; };
    static constexpr Map maps[9] = {
        { 1, 0, 0, 1 }, { 1, 0, 0, 1 }, { -1, 0, 0, 1 }, { -1, 0, 0, -1 }, { 1, 0, 0, -1 },
        { 0, -1, -1, 0 }, { 0, 1, -1, 0 }, { 0, 1, 1, 0 }, { 0, -1, 1, 0 },
    };
    const Map m = maps[orientation <= 8 ? orientation : 1];
    quint64 out = side & ~kEdges;
    const auto put = [&](int x, int y) {
        const int tx = m.xx * x + m.xy * y, ty = m.yx * x + m.yy * y;
        if (tx > 0) out |= kRight;
        if (tx < 0) out |= kLeft;
        if (ty > 0) out |= kTop;
        if (ty < 0) out |= kBottom;
    };
    if (side & kLeft) put(-1, 0);
    if (side & kRight) put(1, 0);
    if (side & kTop) put(0, 1);
    if (side & kBottom) put(0, -1);
    return out;
}

} // namespace QXCropSide
