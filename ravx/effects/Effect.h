#pragma once

#include "ravx/effects/EffectDescriptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ravx {

class EffectParametersContext;

// One effect instance: a declaration plus the current parameter values and context.
// Used on its processor's queue only; renders read it on that queue before tiles run.
class Effect {
public:
    Effect(std::shared_ptr<const EffectDescriptor> descriptor, std::shared_ptr<EffectParametersContext> context = {});
    Effect(const Effect& other) = default;

    const std::string& id() const { return m_descriptor->identifier; }
    int version() const { return m_descriptor->version; }
    const EffectDescriptor& descriptor() const { return *m_descriptor; }
    EffectKind kind() const { return m_descriptor->kind; }

    // The parameters in schema order, with their values and optional data.
    std::vector<EffectParameter> getCurrentParameters() const { return m_parameters; }
    const std::vector<EffectParameter>& parameters() const { return m_parameters; }
    // Takes the values and optional data of `parameters`, matched by position; the
    // schema (names, ranges) stays the declaration's. Values are clamped to the range,
    // a value that is not a number takes the default.
    void setParameters(const std::vector<EffectParameter>& parameters);
    // The same for the one parameter at `index` (nothing past the end).
    void setParameter(size_t index, const EffectParameter& parameter);

    const std::shared_ptr<EffectParametersContext>& getParametersContext() const { return m_context; }
    void setParametersContext(std::shared_ptr<EffectParametersContext> context);

    bool isIdentity() const;
    // Changes with every value, optional data, context and version change.
    uint64_t stateHash() const;

    std::shared_ptr<Effect> copy() const { return std::make_shared<Effect>(*this); }

private:
    std::shared_ptr<const EffectDescriptor> m_descriptor;
    std::shared_ptr<EffectParametersContext> m_context;
    std::vector<EffectParameter> m_parameters;
};

} // namespace ravx
