/*
 * Converts between relative rectangles with a bottom-left origin and pixel regions with a top-left
 * one, and does the affine arithmetic crops are built on. CropDescription turns its rectangle and
 * angle into an AffineTransform, then maps regions by sending their corners through it.
 */
#include "ravx/core/Geometry.h"

#include <cfloat>
#include <algorithm>
#include <cmath>

namespace ravx {

_Rect<float> rectRoiFromCGRect(const RelativeRect& r, const _Size<int>& ref)
{
    const double w = ref.width, h = ref.height;
    // The origin moves from bottom to top, so the top edge is 1 − y − height: with y 0 and height
    // 0.25 on 200 rows the region starts at row 150.
    return { float(r.x * w), float((1.0 - r.y - r.height) * h), float(r.width * w), float(r.height * h) };
}

RelativeRect cgRectFromRectROI(const _Rect<float>& roi, const _Size<int>& ref)
{
    if (ref.width <= 0 || ref.height <= 0)
        return {};
    const double w = ref.width, h = ref.height;
    return { roi.x / w, 1.0 - (double(roi.y) + roi.height) / h, roi.width / w, roi.height / h };
}

void AffineTransform::append(const AffineTransform& o)
{
    // Built aside because the lines below still read the old members, and `o` may be this very
    // transform.
    AffineTransform r;
    r.m11 = o.m11 * m11 + o.m21 * m12;
    r.m21 = o.m11 * m21 + o.m21 * m22;
    r.m12 = o.m12 * m11 + o.m22 * m12;
    r.m22 = o.m12 * m21 + o.m22 * m22;
    r.tX = o.m11 * tX + o.m21 * tY + o.tX;
    r.tY = o.m12 * tX + o.m22 * tY + o.tY;
    *this = r;
}

AffineTransform AffineTransform::inverted() const
{
    const double det = double(m11) * m22 - double(m21) * m12;
    // A transform that flattens the plane has no inverse; the identity is returned for it.
    if (det == 0.0)
        return {};
    AffineTransform r;
    r.m11 = float(m22 / det);
    r.m21 = float(-m21 / det);
    r.m12 = float(-m12 / det);
    r.m22 = float(m11 / det);
    r.tX = float(-(r.m11 * double(tX) + r.m21 * double(tY)));
    r.tY = float(-(r.m12 * double(tX) + r.m22 * double(tY)));
    return r;
}

_Point<float> AffineTransform::apply(const _Point<float>& p) const
{
    return { m11 * p.x + m21 * p.y + tX, m12 * p.x + m22 * p.y + tY };
}

bool floatEqual(float a, float b)
{
    if (a == b)
        return true;
    const float diff = std::fabs(a - b);
    if (a == 0.0f || b == 0.0f || diff < FLT_MIN)
        return false;
    // Neighbouring floats just above 1 differ by about 1.2e-7, a ratio of 6e-8, still over the
    // limit.
    return diff / (std::fabs(a) + std::fabs(b)) < 1e-8f;
}

AffineTransform CropDescription::getAffineTransform() const
{
    // Cropped (u, v) = R(−angle)·(p − centre) + half size, with R the y-down rotation.
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    const double cx = rect.x + rect.width * 0.5, cy = rect.y + rect.height * 0.5;
    AffineTransform t;
    t.m11 = float(c);
    t.m21 = float(s);
    t.m12 = float(-s);
    t.m22 = float(c);
    // The offset sends the rectangle's centre to half its size: at angle 0 with x 10 and width
    // 100, tX is 50 − 60 = −10.
    t.tX = float(rect.width * 0.5 - (c * cx + s * cy));
    t.tY = float(rect.height * 0.5 - (-s * cx + c * cy));
    return t;
}

_Rect<float> CropDescription::roiForWorkingRoi(const _Rect<float>& r) const
{
    if (*this == CropDescriptionNone)
        return r;
    const AffineTransform t = getAffineTransform();
    // A turned rectangle has its extremes at its corners, so four points suffice: 100 × 50 at a
    // quarter turn becomes 50 × 100.
    const _Point<float> corners[4] = { t.apply({ r.x, r.y }), t.apply({ r.right(), r.y }),
                                       t.apply({ r.x, r.bottom() }), t.apply({ r.right(), r.bottom() }) };
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const auto& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return { minX, minY, maxX - minX, maxY - minY };
}

bool CropDescription::operator==(const CropDescription& o) const
{
    return floatEqual(angle, o.angle) && rect == o.rect;
}

} // namespace ravx
