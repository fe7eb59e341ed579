#pragma once

#include "QXCore/ImageProcessing/Effects/QXEffectPresetParameterProtocol.h"

#include <QString>

#include <optional>

// One value of an effect preset: the identifier of the effect parameter and its value in
// engine units (none when the catalogue gave no "Value").
class QXEffectPresetParameter : public QXEffectPresetParameterProtocol {
public:
    QXEffectPresetParameter() = default;
    QXEffectPresetParameter(const QString& identifier, std::optional<double> value)
        : m_identifier(identifier)
        , m_value(value)
    {
    }

    QString identifier() const override { return m_identifier; }
    void setIdentifier(const QString& identifier) override { m_identifier = identifier; }
    std::optional<double> value() const override { return m_value; }
    void setValue(std::optional<double> value) override { m_value = value; }

private:
    QString m_identifier;
    std::optional<double> m_value;
};
