// Top and bottom lighting: a graduated filter that brightens or darkens the two sides
// of a line. The line passes through (HorizontalShift, VerticalShift) percent of the
// image (0, 0 top left), turned by Rotation degrees; Blend is the half-width of the
// transition, 200 meaning one image height.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"
#include "ravx/effects/library/PositionSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float top, bottom; // linear gains on each side
    float cosine, sine;
    float shiftX, shiftY, blend;
};

void graduatedKernel(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const RowPositions p = rowPositions(row, context, false);
    const _Size<float> size = positionSpaceSize(context, false);
    const float cx = size.width * d.shiftX, cy = size.height * d.shiftY;
    const float inv = 1.0f / maxf(1e-3f, d.blend * size.height);
    const float nx = -d.sine * inv, ny = d.cosine * inv;
    const float top = d.top, span = d.bottom - d.top;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        // Signed distance across the line, −1 … 1 over the blend band.
        const float s = ((p.x0 + p.dx * float(i) - cx) * nx + (p.y0 + p.dy * float(i) - cy) * ny);
        const float t = clamp01(0.5f + 0.5f * s);
        const float w = t * t * (3 - 2 * t);
        const float gain = top + span * w;
        r[i] *= gain;
        g[i] *= gain;
        b[i] *= gain;
    }
}

} // namespace

EffectDescriptor declareToolGraduatedNaturalDensityEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXToolGraduatedNaturalDensityEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Top", -100, 100, 0 },          { "Bottom", -100, 100, 0 },       { "Rotation", -180, 180, 0 },
                     { "HorizontalShift", 0, 100, 50 }, { "VerticalShift", 0, 100, 50 }, { "Blend", 0, 200, 25 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        // ±100 is two stops.
        d->top = std::exp2(parameterValue(p, "Top") / 50.0f);
        d->bottom = std::exp2(parameterValue(p, "Bottom") / 50.0f);
        const float angle = parameterValue(p, "Rotation") * 3.14159265f / 180.0f;
        d->cosine = std::cos(angle);
        d->sine = std::sin(angle);
        d->shiftX = parameterValue(p, "HorizontalShift", 50) / 100.0f;
        d->shiftY = parameterValue(p, "VerticalShift", 50) / 100.0f;
        d->blend = parameterValue(p, "Blend", 25) / 200.0f;
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return parameterValue(p, "Top") == 0 && parameterValue(p, "Bottom") == 0;
    };
    d.pointKernel = graduatedKernel;
    return d;
}

} // namespace ravx
