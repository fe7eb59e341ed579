/*
 * Sorts a point against a rectangle into a set of bits, and renames the edge bits for a picture
 * that is flipped or turned. Inside, band or outside is settled first; edge bits are then added to
 * the last two, so one value can name a corner. The functions keep no state between calls.
 */
#include "Classes/Canvas/ImageView/Crop/QXCropSide.h"

#include <cmath>

namespace QXCropSide {

quint64 sideForPoint(const QPointF& p, const QRectF& r)
{
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    if (p.x() > minX + kBand && p.x() < maxX - kBand && p.y() > minY + kBand && p.y() < maxY - kBand)
        return kMove;
    const bool outside = p.x() < minX - kBand || p.x() > maxX + kBand || p.y() < minY - kBand || p.y() > maxY + kBand;
    quint64 side = outside ? kRotation : kResize;
    const bool near = p.x() >= minX - kEdgeReach && p.x() <= maxX + kEdgeReach && p.y() >= minY - kEdgeReach
        && p.y() <= maxY + kEdgeReach;
    if (!near)
        return side;
    // Opposite edges are tested apart, so a narrow frame can give both: with x from 0 to 30, x =
    // 15 sets left and right. From 0 to 100, x = 110 sets right alone and x = 125 sets right
    // beside the rotation bit.
    if (p.x() < minX + kBand)
        side |= kLeft;
    if (p.x() > maxX - kBand)
        side |= kRight;
    if (p.y() < minY + kBand)
        side |= kBottom;
    if (p.y() > maxY - kBand)
        side |= kTop;
    return side;
}

quint64 sideByReplacingBits(const QList<quint64>& bits, const QList<quint64>& withBits, quint64 side)
{
    quint64 out = side;
    for (quint64 bit : bits)
        if (side & bit)
            out &= ~bit;
    // Clearing comes first in a pass of its own, and both passes test `side`, not `out`; otherwise
    // a swap would undo itself. Top with right (12) at orientation 3 becomes bottom with left
    // (48).
    for (qsizetype i = 0; i < bits.size() && i < withBits.size(); ++i)
        if (side & bits.at(i))
            out |= withBits.at(i);
    return out;
}

quint64 sideForOrientation(quint64 side, quint64 orientation)
{
    if (orientation < 2 || orientation > 8)
        return side;
    // What top, right, bottom and left become, per orientation 2…8.
    static const QList<quint64> replacements[7] = {
        { kTop, kLeft, kBottom, kRight }, { kBottom, kLeft, kTop, kRight }, { kBottom, kRight, kTop, kLeft },
        { kLeft, kBottom, kRight, kTop }, { kRight, kBottom, kLeft, kTop }, { kRight, kTop, kLeft, kBottom },
        { kLeft, kTop, kRight, kBottom },
    };
    const quint64 out = sideByReplacingBits({ kTop, kRight, kBottom, kLeft }, replacements[orientation - 2], side);
    return out == 0 ? side : out;
}

} // namespace QXCropSide

QRectF MultiplyRect(const QRectF& bounds, const QRectF& relative)
{
    return { bounds.x() + bounds.width() * relative.x(), bounds.y() + bounds.height() * relative.y(),
             std::fabs(bounds.width() * relative.width()), std::fabs(bounds.height() * relative.height()) };
}
