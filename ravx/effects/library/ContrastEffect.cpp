// Contrast: out = (in − mid)·(1 + c) + mid on perceptual luminance, about mid grey,
// applied as a luminance ratio so that colours keep their hue.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

void contrastKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    static_cast<const kernels::LuminanceRatioTable*>(prepared)->apply(row);
}

} // namespace

EffectDescriptor declareContrastEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXContrastEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Contrast", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto t = std::make_shared<kernels::LuminanceRatioTable>();
        const float k = 1 + parameterValue(p, "Contrast") / 100.0f;
        const float mid = kernels::encode(0.18f);
        t->build([&](float e) { return (e - mid) * k + mid; });
        return t;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = contrastKernel;
    return d;
}

} // namespace ravx
