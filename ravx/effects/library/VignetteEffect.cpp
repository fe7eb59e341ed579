// Vignette: darkens (DarkMode 10) or lightens (DarkMode 0) the image towards its borders
// around a movable centre. Offsets run from −100 to 100: Offset X left to right, Offset Y top
// to bottom (the canvas writes the negated upward offset); CropMode 0 measures on the cropped
// image, 10 on the whole canvas (the pop-up's two entries).
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"
#include "ravx/effects/library/PositionSupport.h"

#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float amount;   // signed: negative darkens
    float inner;    // brightening of the centre
    float start, width;
    float roundness; // 0 follows the image's aspect, 1 is a circle
    float offsetX, offsetY;
    bool uncropped;
};

inline __attribute__((always_inline)) void vignetteKernelBody(const void* prepared, const PointRow& row, const KernelContext& context)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    const RowPositions p = rowPositions(row, context, d.uncropped);
    const _Size<float> size = positionSpaceSize(context, d.uncropped);
    const float cx = size.width * 0.5f * (1 + d.offsetX), cy = size.height * 0.5f * (1 + d.offsetY);
    const float s = 0.5f * std::sqrt(size.width * size.height);
    const float ax = 1.0f / (0.5f * size.width * (1 - d.roundness) + s * d.roundness);
    const float ay = 1.0f / (0.5f * size.height * (1 - d.roundness) + s * d.roundness);
    const float start = d.start, invWidth = 1.0f / d.width, amount = d.amount, inner = d.inner;
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    for (int i = 0; i < row.n; ++i) {
        const float u = (p.x0 + p.dx * float(i) - cx) * ax;
        const float v = (p.y0 + p.dy * float(i) - cy) * ay;
        const float dist = __builtin_sqrtf(u * u + v * v);
        const float t = clamp01((dist - start) * invWidth);
        const float m = t * t * (3 - 2 * t);
        // A gain on perceptual values, so the fall-off looks even.
        const float e = maxf(0.0f, (1 + amount * m) * (1 + inner * (1 - m)));
        const float gain = e * e;
        r[i] *= gain;
        g[i] *= gain;
        b[i] *= gain;
    }
}

RAVX_POINT_KERNEL_WITH_AVX2(vignetteKernel, vignetteKernelBody)

} // namespace

EffectDescriptor declareVignetteEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXVignetteEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "DarkMode", 0, 10, 10 },   { "Amount", 0, 100, 0 },      { "Vignette Size", 0, 100, 50 },
                     { "Roundness", -100, 100, 0 }, { "Feather", 0, 100, 50 },   { "Inner Light", 0, 100, 0 },
                     { "CropMode", 0, 10, 0 },       { "Offset X", -100, 100, 0 }, { "Offset Y", -100, 100, 0 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        const float amount = parameterValue(p, "Amount") / 100.0f;
        // 10 darkens and 0 lightens (the pop-up's two entries); 1, the darkening value stored
        // before, darkens still.
        d->amount = parameterValue(p, "DarkMode", 10) >= 0.5f ? -0.8f * amount : 0.6f * amount;
        d->inner = parameterValue(p, "Inner Light") / 100.0f * 0.25f;
        d->start = 0.2f + parameterValue(p, "Vignette Size", 50) / 100.0f;
        d->width = 0.05f + parameterValue(p, "Feather", 50) / 100.0f * 1.2f;
        d->roundness = (parameterValue(p, "Roundness") + 100) / 200.0f;
        d->offsetX = parameterValue(p, "Offset X") / 100.0f;
        d->offsetY = parameterValue(p, "Offset Y") / 100.0f;
        d->uncropped = parameterValue(p, "CropMode", 0) >= 5;
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        return parameterValue(p, "Amount") == 0 && parameterValue(p, "Inner Light") == 0;
    };
    d.pointKernel = vignetteKernel;
    return d;
}

} // namespace ravx
