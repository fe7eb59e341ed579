// Sky enhancer: deepens and saturates blue, bright areas in the upper part of the
// image, where a sky is; other colours are left alone.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"
#include "ravx/effects/library/PositionSupport.h"

#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float amount;
};

void skyKernel(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const float a = static_cast<const Prepared*>(prepared)->amount;
    const RowPositions p = rowPositions(row, context, false);
    const float invH = 1.0f / positionSpaceSize(context, false).height;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        const float R = r[i], G = g[i], B = b[i];
        const float y = kLumR * R + kLumG * G + kLumB * B;
        // Blue dominance, brightness and height together make the sky mask.
        const float blue = clamp01((B - maxf(R, G)) / maxf(B, 1e-6f) * 3.0f);
        const float bright = clamp01((encode(y) - 0.2f) * 4.0f);
        const float yy = (p.y0 + p.dy * float(i)) * invH;
        const float high = 1 - clamp01((yy - 0.4f) * 2.5f);
        const float m = a * blue * bright * high;
        const float k = 1 + 0.8f * m; // more saturated
        const float dark = 1 - 0.3f * m; // deeper
        r[i] = (y + (R - y) * k) * dark;
        g[i] = (y + (G - y) * k) * dark;
        b[i] = (y + (B - y) * k) * dark;
    }
}

} // namespace

EffectDescriptor declareSkyEnhancerEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXSkyEnhancerEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        d->amount = parameterValue(p, "Amount") / 100.0f;
        return d;
    };
    d.isIdentity = kernels::allAtDefaults;
    d.pointKernel = skyKernel;
    return d;
}

} // namespace ravx
