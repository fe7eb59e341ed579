/*
 * Keeps one effect's parameter values within its declared schema and answers whether the effect
 * changes anything and what state it is in. The constructor builds the list from the descriptor.
 * Later writes end in setParameter(), which repairs the incoming value and optional data, so
 * isIdentity() and stateHash() read a list whose order, names and ranges are still the
 * declaration's.
 */
#include "ravx/effects/Effect.h"

#include "ravx/effects/EffectParametersContext.h"
#include "ravx/render/Hasher.h"

#include <algorithm>
#include <cmath>

namespace ravx {

float parameterValue(const std::vector<EffectParameter>& parameters, const std::string& name, float fallback)
{
    const EffectParameter* p = findParameter(parameters, name);
    return p ? p->value() : fallback;
}

const EffectParameter* findParameter(const std::vector<EffectParameter>& parameters, const std::string& name)
{
    // The first entry with the name wins. The pointer refers into the caller's vector, so it must
    // not outlive that vector or a change to its size.
    for (const auto& p : parameters)
        if (p.name() == name)
            return &p;
    return nullptr;
}

Effect::Effect(std::shared_ptr<const EffectDescriptor> descriptor, std::shared_ptr<EffectParametersContext> context)
    : m_descriptor(std::move(descriptor)), m_context(std::move(context))
{
    for (const auto& spec : m_descriptor->parameters)
        m_parameters.emplace_back(spec);
}

namespace {

bool optionalDataFits(OptionalDataKind kind, const EffectOptionalData& data)
{
    // Empty data fits any kind, even None, because it is how a caller clears what was there.
    if (!hasOptionalData(data))
        return true;
    switch (kind) {
    case OptionalDataKind::None:
        return false;
    case OptionalDataKind::Numbers:
        return std::holds_alternative<std::vector<float>>(data);
    case OptionalDataKind::Text:
    case OptionalDataKind::FilePath:
    case OptionalDataKind::ProfilePath:
        return std::holds_alternative<std::string>(data);
    case OptionalDataKind::NamedPoints:
        return std::holds_alternative<EffectNamedPoints>(data);
    }
    return false;
}

} // namespace

void Effect::setParameters(const std::vector<EffectParameter>& parameters)
{
    // A shorter list leaves the remaining parameters as they are, and surplus entries are ignored.
    const size_t n = std::min(parameters.size(), m_parameters.size());
    for (size_t i = 0; i < n; ++i)
        setParameter(i, parameters[i]);
}

void Effect::setParameter(size_t index, const EffectParameter& parameter)
{
    if (index >= m_parameters.size())
        return;
    EffectParameter& mine = m_parameters[index];
    float v = parameter.value();
    // This must come before the clamp, since NaN passes through std::clamp unchanged. With range 0
    // to 1, an input of 1.7 becomes 1, while infinity becomes the default and not 1.
    if (!std::isfinite(v))
        v = mine.defaultValue();
    mine.setValue(std::clamp(v, mine.minValue(), mine.maxValue()));
    // Data of the wrong kind is dropped rather than misread by the kernel.
    const EffectOptionalData& data = parameter.optionalData();
    mine.setOptionalData(optionalDataFits(mine.optionalDataKind(), data) ? data : EffectOptionalData {});
}

void Effect::setParametersContext(std::shared_ptr<EffectParametersContext> context)
{
    m_context = std::move(context);
}

bool Effect::isIdentity() const
{
    // The context-aware test wins when both are set. With neither set the answer is false, so the
    // effect counts as changing pixels.
    if (m_descriptor->isIdentityInContext)
        return m_descriptor->isIdentityInContext(m_parameters, m_context.get());
    return m_descriptor->isIdentity && m_descriptor->isIdentity(m_parameters);
}

uint64_t Effect::stateHash() const
{
    render::Hasher h;
    h.add(m_descriptor->identifier).add(m_descriptor->version);
    // The image counts by address, not content, so two contexts that share one image add the same
    // value here.
    h.add(m_context ? static_cast<const void*>(m_context->image().get()) : nullptr);
    for (const auto& p : m_parameters) {
        h.add(p.value());
        const EffectOptionalData& data = p.optionalData();
        h.add(data.index());
        if (const auto* numbers = std::get_if<std::vector<float>>(&data)) {
            // The length goes in before the raw floats, so that the end of one list cannot be
            // confused with what follows it.
            h.add(numbers->size());
            h.bytes(numbers->data(), numbers->size() * sizeof(float));
        } else if (const auto* text = std::get_if<std::string>(&data)) {
            h.add(*text);
        } else {
            for (const auto& [name, values] : std::get<EffectNamedPoints>(data)) {
                h.add(name);
                for (const auto& [key, value] : values)
                    h.add(key).add(value);
            }
        }
    }
    return h.value();
}

} // namespace ravx
