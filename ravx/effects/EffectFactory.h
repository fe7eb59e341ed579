#pragma once

#include "ravx/effects/Effect.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ravx {

// The registry of effect declarations; effects are made by identifier.
class EffectFactory {
public:
    static EffectFactory* instance();

    // Identifiers of every registered effect, sorted.
    std::vector<std::string> supportedEffects() const;
    bool isSupported(const std::string& identifier) const;
    // A new effect at its defaults, or null for an unknown identifier.
    std::shared_ptr<Effect> makeEffectWithID(const std::string& identifier,
                                             std::shared_ptr<EffectParametersContext> context = {}) const;
    std::shared_ptr<const EffectDescriptor> descriptor(const std::string& identifier) const;

    // Adds (or replaces) a declaration.
    void registerEffect(EffectDescriptor descriptor);

private:
    EffectFactory();
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const EffectDescriptor>> m_descriptors;
};

} // namespace ravx
