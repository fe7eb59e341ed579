#include "ravx/effects/library/PositionSupport.h"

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

} // namespace ravx::kernels
