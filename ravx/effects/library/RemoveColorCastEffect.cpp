// Remove colour cast: measures the cast on the whole image and takes it out with
// per-channel gains. The measure is the mean of the near-neutral pixels (the ones the
// eye takes for grey under the cast), so that a large coloured area is not mistaken
// for a cast. Gains keep the luminance of grey, so the image neither brightens nor darkens.
// Its nature is to correct at once: the default is the full correction, and an image
// without a cast is left as it is.
#include "ravx/effects/library/BuiltinEffects.h"
#include "ravx/effects/library/ColourSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

struct Prepared {
    float gain[3];
};

// Gains that turn `cast` grey at the same luminance, taken `amount` (0…1) of the way.
Prepared gainsFor(const double cast[3], float amount)
{
    using namespace kernels;
    Prepared d { { 1, 1, 1 } };
    const double y = kLumR * cast[0] + kLumG * cast[1] + kLumB * cast[2];
    if (!(y > 1e-6))
        return d;
    for (int c = 0; c < 3; ++c)
        d.gain[c] = float(std::pow(y / std::max(cast[c], y * 0.05), double(amount)));
    // Renormalise so grey keeps its luminance after the partial correction.
    const double y1 = kLumR * cast[0] * d.gain[0] + kLumG * cast[1] * d.gain[1] + kLumB * cast[2] * d.gain[2];
    for (float& g : d.gain)
        g = float(g * y / y1);
    return d;
}

PreparedEffect analyseCast(const std::vector<EffectParameter>& p, const PrepareContext&, const RGBImageData& whole)
{
    using namespace kernels;
    double sum[3] = { 0, 0, 0 }, weights = 0;
    for (size_t i = 0; i < whole.pixelCount(); ++i) {
        const auto& px = whole.data()[i];
        const float er = encode(px.r), eg = encode(px.g), eb = encode(px.b);
        const float mx = std::max({ er, eg, eb }), mn = std::min({ er, eg, eb });
        if (mx < 0.05f || mx > 0.98f) // black carries no colour, clipped white lies about it
            continue;
        const float sat = (mx - mn) / mx;
        const double w = std::exp(-double(sat * sat) / (2 * 0.15 * 0.15));
        sum[0] += w * px.r;
        sum[1] += w * px.g;
        sum[2] += w * px.b;
        weights += w;
    }
    const float amount = parameterValue(p, "Amount", 100) / 100.0f;
    if (!(weights > 1e-6))
        return std::make_shared<Prepared>(Prepared { { 1, 1, 1 } });
    const double cast[3] = { sum[0] / weights, sum[1] / weights, sum[2] / weights };
    return std::make_shared<Prepared>(gainsFor(cast, amount));
}

void castKernel(const void* prepared, const PointRow& row, const KernelContext&)
{
    const auto& d = *static_cast<const Prepared*>(prepared);
    float* __restrict r = row.r;
    float* __restrict g = row.g;
    float* __restrict b = row.b;
    const float kr = d.gain[0], kg = d.gain[1], kb = d.gain[2];
    for (int i = 0; i < row.n; ++i) {
        r[i] *= kr;
        g[i] *= kg;
        b[i] *= kb;
    }
}

} // namespace

EffectDescriptor declareRemoveColorCastEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXRemoveColorCastEffect";
    d.kind = EffectKind::Global;
    d.parameters = { { "Amount", 0, 100, 100 } };
    d.analyse = analyseCast;
    // Without statistics there is no cast to remove.
    d.prepare = [](const std::vector<EffectParameter>&, const PrepareContext&) -> PreparedEffect {
        return std::make_shared<Prepared>(Prepared { { 1, 1, 1 } });
    };
    d.isIdentity = [](const std::vector<EffectParameter>& p) { return parameterValue(p, "Amount", 100) == 0; };
    d.pointKernel = castKernel;
    return d;
}

} // namespace ravx
