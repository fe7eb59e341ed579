// Quietmark: the denoise tool's one-parameter noise reduction. "DullParameter" is the
// strength (0 … 100); its optional data, pairs of an effect identifier and values such as
// ("RAVXDenoiseEffect", {"Luminance": 40, "Color": 60}), tunes the denoiser for a strength
// preset. The work is the denoise effect's own, so the two never drift apart.
#include "ravx/effects/EffectFactory.h"
#include "ravx/effects/library/BuiltinEffects.h"

#include <memory>

namespace ravx {

namespace {

constexpr const char* kDenoise = "RAVXDenoiseEffect";

struct Prepared {
    std::shared_ptr<const EffectDescriptor> denoise;
    PreparedEffect prepared;
};

// The denoiser's values for this strength and tuning; values outside its ranges are clamped.
std::vector<EffectParameter> denoiseValues(const EffectDescriptor& denoise, const std::vector<EffectParameter>& p)
{
    const EffectParameter* dull = findParameter(p, "DullParameter");
    const float strength = dull ? dull->value() : 0.0f;
    const auto* tuning = dull ? std::get_if<EffectNamedPoints>(&dull->optionalData()) : nullptr;
    std::vector<EffectParameter> values;
    for (const auto& spec : denoise.parameters) {
        EffectParameter q(spec);
        if (spec.name == "Luminance" || spec.name == "Color")
            q.setValue(strength);
        if (tuning) {
            for (const auto& [effect, entries] : *tuning) {
                if (effect != kDenoise)
                    continue;
                if (auto it = entries.find(spec.name); it != entries.end() && it->second == it->second)
                    q.setValue(it->second < spec.minValue ? spec.minValue : (it->second > spec.maxValue ? spec.maxValue : it->second));
            }
        }
        values.push_back(std::move(q));
    }
    return values;
}

PreparedEffect prepareQuietmark(const std::vector<EffectParameter>& p, const PrepareContext& c)
{
    auto d = std::make_shared<Prepared>();
    d->denoise = EffectFactory::instance()->descriptor(kDenoise);
    d->prepared = d->denoise->prepare(denoiseValues(*d->denoise, p), c);
    return d;
}

int quietmarkMargin(const void* prepared)
{
    const auto& q = *static_cast<const Prepared*>(prepared);
    return q.denoise->margin(q.prepared.get());
}

void quietmarkKernel(const void* prepared, const render::PlanarImage& in, render::PlanarImage& out,
                     const KernelContext& context)
{
    const auto& q = *static_cast<const Prepared*>(prepared);
    q.denoise->tileKernel(q.prepared.get(), in, out, context);
}

} // namespace

EffectDescriptor declareQuietmarkEffect()
{
    EffectDescriptor d;
    d.identifier = "RAVXQuietmarkEffect";
    d.kind = EffectKind::Neighbourhood;
    d.parameters = { { "DullParameter", 0, 100, 0, false, OptionalDataKind::NamedPoints } };
    d.prepare = prepareQuietmark;
    d.isIdentity = [](const std::vector<EffectParameter>& p) {
        const auto denoise = EffectFactory::instance()->descriptor(kDenoise);
        return denoise->isIdentity(denoiseValues(*denoise, p));
    };
    d.margin = quietmarkMargin;
    d.tileKernel = quietmarkKernel;
    return d;
}

} // namespace ravx
