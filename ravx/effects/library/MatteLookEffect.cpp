// Matte look: the faded print. Blacks lift to a soft charcoal and whites settle just
// below paper white, with a gentle toe so the shadows keep their order; Saturation
// takes colour down (or up) with it.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <memory>

namespace ravx {

namespace {

constexpr float kMaxLift = 0.22f;   // encoded black level at full amount
constexpr float kMaxSettle = 0.06f; // how far white comes down at full amount

struct Prepared {
    float lift, span; // encoded: out = lift + in · span, per channel
    float saturation;
};

// Per channel in perceptual values, so that black itself lifts (a luminance ratio
// could not lift a pixel that has no luminance) and the lifted black is neutral.
void matteKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float lift = d.lift, span = d.span, k = d.saturation;
    for (int i = 0; i < row.n; ++i) {
        const float er = lift + encode(r[i]) * span, eg = lift + encode(g[i]) * span, eb = lift + encode(b[i]) * span;
        const float R = er * er, G = eg * eg, B = eb * eb;
        const float y = kLumR * R + kLumG * G + kLumB * B;
        r[i] = maxf(0.0f, y + (R - y) * k);
        g[i] = maxf(0.0f, y + (G - y) * k);
        b[i] = maxf(0.0f, y + (B - y) * k);
    }
}

} // namespace

EffectDescriptor declareMatteLookEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXMatteLookEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Saturation", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float a = parameterValue(p, "Amount") / 100.0f;
        d->lift = kMaxLift * a;
        d->span = 1 - kMaxSettle * a - d->lift;
        d->saturation = 1 + parameterValue(p, "Saturation") / 100.0f;
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = matteKernel;
    return d;
}

} // namespace ravx
