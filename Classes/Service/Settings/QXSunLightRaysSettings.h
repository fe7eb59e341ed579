#pragma once

#include "QXFilterSettingsProtocol.h"

#include <memory>

class QXIPParameter;

// Settings of the sun-rays filter's on-canvas sub-mode: the two parameters of the rays' origin,
// in percent of the shown image (the filter's panel gives them).
class QXSunLightRaysSettings : public QXFilterSettingsProtocol {
public:
    std::shared_ptr<QXIPParameter> horizontalShift() const { return m_horizontalShift.lock(); }
    void setHorizontalShift(const std::shared_ptr<QXIPParameter>& parameter) { m_horizontalShift = parameter; }
    std::shared_ptr<QXIPParameter> verticalShift() const { return m_verticalShift.lock(); }
    void setVerticalShift(const std::shared_ptr<QXIPParameter>& parameter) { m_verticalShift = parameter; }

private:
    std::weak_ptr<QXIPParameter> m_horizontalShift;
    std::weak_ptr<QXIPParameter> m_verticalShift;
};
