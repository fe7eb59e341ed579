// Fill colour: the pixels replaced by a flat colour (R, G, B in display terms) with
// opacity A. Painted filters such as dodge and burn build on it: a masked fill inside
// an overlay-blended layer.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float colour[3];
    float alpha;
};

void fillKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    const float a = d.alpha;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        r[i] += (d.colour[0] - r[i]) * a;
        g[i] += (d.colour[1] - g[i]) * a;
        b[i] += (d.colour[2] - b[i]) * a;
    }
}

} // namespace

EffectDescriptor declareFillColorEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXFillColorEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "R", 0, 1, 0 }, { "G", 0, 1, 0 }, { "B", 0, 1, 0 }, { "A", 0, 1, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const char* names[3] = { "R", "G", "B" };
        for (int c = 0; c < 3; ++c)
            d->colour[c] = kernels::decode(kernels::clamp01(parameterValue(p, names[c])));
        d->alpha = kernels::clamp01(parameterValue(p, "A"));
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "A") == 0; };
    d.pointKernel = fillKernel;
    return d;
}

} // namespace ravx
