/*
 * Describes a pixel row as a start position and a constant step, and a linear gradient along that
 * row in the same form. gradientLine does the trigonometry, and gradientRow projects the row onto
 * the line's normal. The positions and size given to gradientRow must come from the same uncropped
 * choice, or they are in different pixel units.
 */
#include "ravx/effects/library/PositionSupport.h"

#include <algorithm>
#include <cmath>

namespace ravx::kernels {

RowPositions rowPositions(const PointRow& row, const KernelContext& context, bool uncropped)
{
    const render::DomainMapping* m = context.mapping;
    if (!m)
        return { float(row.x) + 0.5f, float(row.y) + 0.5f, 1, 0 };
    const bool canvas = uncropped && m->hasCrop;
    const _Point<float> a = canvas ? m->canvasPoint(float(row.x), float(row.y)) : m->cropPoint(float(row.x), float(row.y));
    const _Point<float> b
        = canvas ? m->canvasPoint(float(row.x + 1), float(row.y)) : m->cropPoint(float(row.x + 1), float(row.y));
    return { a.x, a.y, b.x - a.x, b.y - a.y };
}

_Size<float> positionSpaceSize(const KernelContext& context, bool uncropped)
{
    const render::DomainMapping* m = context.mapping;
    if (!m)
        return { 1, 1 };
    const _Size<int> s = uncropped && m->hasCrop ? m->canvasSize : m->cropSize;
    return { float(s.width > 0 ? s.width : 1), float(s.height > 0 ? s.height : 1) };
}

GradientLine gradientLine(float degrees, float shiftX, float shiftY, float blend)
{
    const float angle = degrees * 3.14159265f / 180.0f;
    return { std::cos(angle), std::sin(angle), shiftX, shiftY, blend };
}

GradientRow gradientRow(const GradientLine& line, const RowPositions& p, const _Size<float>& size)
{
    // With blend 0.125 and height 800, s reaches ±1 at 100 pixels from the line; the floor keeps a
    // zero blend finite.
    const float inv = 1.0f / std::max(1e-3f, line.blend * size.height);
    const float nx = -line.sine * inv, ny = line.cosine * inv;
    const float cx = size.width * line.shiftX, cy = size.height * line.shiftY;
    return { (p.x0 - cx) * nx + (p.y0 - cy) * ny, p.dx * nx + p.dy * ny };
}

} // namespace ravx::kernels
