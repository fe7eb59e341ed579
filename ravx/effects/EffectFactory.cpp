/*
 * Holds a process-wide map from identifier to immutable descriptor, filled with the built-in
 * declarations and open to later additions. Lookups and registration take the same mutex. Effects
 * share ownership of their descriptor, so it outlives its place in the map.
 */
#include "ravx/effects/EffectFactory.h"

#include "ravx/effects/library/BuiltinEffects.h"

namespace ravx {

EffectFactory* EffectFactory::instance()
{
    static EffectFactory factory;
    return &factory;
}

EffectFactory::EffectFactory()
{
    for (auto& descriptor : builtinEffectDeclarations()) {
        // The identifier is copied first because the move below empties the descriptor it belongs
        // to.
        const std::string id = descriptor.identifier;
        m_descriptors[id] = std::make_shared<const EffectDescriptor>(std::move(descriptor));
    }
}

std::vector<std::string> EffectFactory::supportedEffects() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> ids;
    for (const auto& entry : m_descriptors)
        ids.push_back(entry.first);
    return ids;
}

bool EffectFactory::isSupported(const std::string& identifier) const
{
    std::lock_guard lock(m_mutex);
    return m_descriptors.count(identifier) != 0;
}

std::shared_ptr<const EffectDescriptor> EffectFactory::descriptor(const std::string& identifier) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_descriptors.find(identifier);
    return it == m_descriptors.end() ? nullptr : it->second;
}

std::shared_ptr<Effect> EffectFactory::makeEffectWithID(const std::string& identifier,
                                                       std::shared_ptr<EffectParametersContext> context) const
{
    // descriptor() takes and releases the lock itself; holding the non-recursive mutex around this
    // call would deadlock.
    auto d = descriptor(identifier);
    if (!d)
        return nullptr;
    return std::make_shared<Effect>(std::move(d), std::move(context));
}

void EffectFactory::registerEffect(EffectDescriptor descriptor)
{
    std::lock_guard lock(m_mutex);
    const std::string id = descriptor.identifier;
    // Replacing an entry leaves existing effects on their old descriptor; only effects made
    // afterwards get the new one.
    m_descriptors[id] = std::make_shared<const EffectDescriptor>(std::move(descriptor));
}

} // namespace ravx
