#pragma once

#include <QString>

#include <memory>

class QXIPParameter;

// The four parameters that place a linear gradient: "Rotation", "HorizontalShift",
// "VerticalShift" and "Blend"; each null when the effect lacks it.
class QXLinearGradientOrientationSettingsProtocol {
public:
    virtual ~QXLinearGradientOrientationSettingsProtocol() = default;
    virtual std::shared_ptr<QXIPParameter> rotation() const = 0;
    virtual std::shared_ptr<QXIPParameter> horizontalShift() const = 0;
    virtual std::shared_ptr<QXIPParameter> verticalShift() const = 0;
    virtual std::shared_ptr<QXIPParameter> blend() const = 0;
};

// The typed view of those four parameters over a filter's settings.
template <class Base> class QXLinearGradientOrientationSettings : public Base, public QXLinearGradientOrientationSettingsProtocol {
public:
    std::shared_ptr<QXIPParameter> rotation() const override { return this->parameterNamed(QStringLiteral("Rotation")); }
    std::shared_ptr<QXIPParameter> horizontalShift() const override
    {
        return this->parameterNamed(QStringLiteral("HorizontalShift"));
    }
    std::shared_ptr<QXIPParameter> verticalShift() const override
    {
        return this->parameterNamed(QStringLiteral("VerticalShift"));
    }
    std::shared_ptr<QXIPParameter> blend() const override { return this->parameterNamed(QStringLiteral("Blend")); }
};
