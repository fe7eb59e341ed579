#pragma once

#include "ravx/effects/EffectOptionalData.h"

#include <string>

namespace ravx {

// One entry of an effect's parameter schema: what the catalogue and the panels read.
struct ParameterSpec {
    std::string name;
    float minValue = 0;
    float maxValue = 1;
    float defaultValue = 0;
    bool hidden = false;
    OptionalDataKind optionalData = OptionalDataKind::None;
};

// A parameter of an effect instance: its schema entry, its value and its optional data.
class EffectParameter {
public:
    EffectParameter() = default;
    explicit EffectParameter(const ParameterSpec& spec) : m_spec(spec), m_value(spec.defaultValue) { }

    const std::string& name() const { return m_spec.name; }
    float value() const { return m_value; }
    float defaultValue() const { return m_spec.defaultValue; }
    float minValue() const { return m_spec.minValue; }
    float maxValue() const { return m_spec.maxValue; }
    bool isHidden() const { return m_spec.hidden; }
    OptionalDataKind optionalDataKind() const { return m_spec.optionalData; }
    const ParameterSpec& spec() const { return m_spec; }

    void setValue(float value) { m_value = value; }
    const EffectOptionalData& optionalData() const { return m_optionalData; }
    void setOptionalData(EffectOptionalData data) { m_optionalData = std::move(data); }
    // Text form of the optional data (paths, texts); empty when it holds none.
    std::string optionalText() const
    {
        const auto* text = std::get_if<std::string>(&m_optionalData);
        return text ? *text : std::string();
    }
    const std::vector<float>* optionalNumbers() const { return std::get_if<std::vector<float>>(&m_optionalData); }

private:
    ParameterSpec m_spec;
    float m_value = 0;
    EffectOptionalData m_optionalData;
};

} // namespace ravx
