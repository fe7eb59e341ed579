#pragma once

#include "QXFilterSettings.h"

// Settings of the sun-rays filter's on-canvas mode: the two parameters of the rays' origin,
// "X" and "Y", in percent of the shown image; each null when the effect lacks it.
class QXSunLightRaysSettings : public QXFilterSettings {
public:
    std::shared_ptr<QXIPParameter> horizontalShift() const { return parameterNamed(QStringLiteral("X")); }
    std::shared_ptr<QXIPParameter> verticalShift() const { return parameterNamed(QStringLiteral("Y")); }
};
