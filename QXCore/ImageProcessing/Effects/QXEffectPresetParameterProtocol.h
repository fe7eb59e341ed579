#pragma once

#include <QString>

#include <optional>

// One value of an effect preset: a parameter identifier and its value in engine units.
class QXEffectPresetParameterProtocol {
public:
    virtual ~QXEffectPresetParameterProtocol() = default;

    virtual QString identifier() const = 0;
    virtual void setIdentifier(const QString& identifier) = 0;
    virtual std::optional<double> value() const = 0;
    virtual void setValue(std::optional<double> value) = 0;
};
