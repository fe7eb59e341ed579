// Photo filter: the image seen through a coloured filter of the given hue and
// saturation, mixed in by Amount; PreserveLuminosity keeps each pixel's luminance.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float filter[3];
    float amount;
    float keep; // 1 preserves luminosity, 0 lets the filter darken
};

void photoFilterKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    using namespace kernels;
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float a = d.amount, keep = d.keep;
    for (int i = 0; i < row.n; ++i) {
        const float y = kLumR * r[i] + kLumG * g[i] + kLumB * b[i];
        const float fr = r[i] * d.filter[0], fg = g[i] * d.filter[1], fb = b[i] * d.filter[2];
        const float fy = kLumR * fr + kLumG * fg + kLumB * fb;
        const float q = 1 + keep * (y / maxf(fy, 1e-8f) - 1);
        r[i] += (fr * q - r[i]) * a;
        g[i] += (fg * q - g[i]) * a;
        b[i] += (fb * q - b[i]) * a;
    }
}

} // namespace

EffectDescriptor declarePhotoFilterEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXPhotoFilterEffect";
    d.kind = EffectKind::Point;
    d.parameters = { { "Amount", 0, 100, 0 }, { "Hue", 0, 360, 35 }, { "Saturation", 0, 100, 80 },
                     { "PreserveLuminosity", 0, 1, 1 } };
    d.prepare = [](const std::vector<EffectParameter>& p, const PrepareContext&) -> PreparedEffect {
        auto d = std::make_shared<Prepared>();
        // A filter passes its own colour fully and absorbs the rest: its transmission
        // is the tint divided by its largest channel.
        const auto t = kernels::unitLuminanceTint(parameterValue(p, "Hue", 35), parameterValue(p, "Saturation", 80) / 100.0f);
        const float mx = std::max({ t[0], t[1], t[2] });
        for (int c = 0; c < 3; ++c)
            d->filter[c] = t[size_t(c)] / mx;
        d->amount = parameterValue(p, "Amount") / 100.0f;
        d->keep = parameterValue(p, "PreserveLuminosity", 1) >= 0.5f ? 1.0f : 0.0f;
        return d;
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount") == 0; };
    d.pointKernel = photoFilterKernel;
    return d;
}

} // namespace ravx
