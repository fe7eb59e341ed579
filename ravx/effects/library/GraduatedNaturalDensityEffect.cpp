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
    kernels::GradientLine line;
};

void graduatedKernel(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const GradientRow s = gradientRow(d.line, rowPositions(row, context, false), positionSpaceSize(context, false));
    const float top = d.top, span = d.bottom - d.top;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        const float gain = top + span * gradientWeight(s.s0 + s.ds * float(i));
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
        d->line = kernels::gradientLine(parameterValue(p, "Rotation"), parameterValue(p, "HorizontalShift", 50) / 100.0f,
                                        parameterValue(p, "VerticalShift", 50) / 100.0f,
                                        parameterValue(p, "Blend", 25) / 200.0f);
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return parameterValue(p, "Top") == 0 && parameterValue(p, "Bottom") == 0;
    };
    d.pointKernel = graduatedKernel;
    return d;
}

} // namespace ravx
