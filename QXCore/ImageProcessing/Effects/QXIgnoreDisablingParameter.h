#pragma once

#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/Effects/QXIgnoreDisablingEffectParameterProtocol.h"

// A parameter of a layer that can be switched off as a whole (layer type 1): while the flag
// is set the engine sees the default and the value the user chose is parked, so the panel
// keeps showing it.
class QXIgnoreDisablingParameter : public QXIPParameter, public QXIgnoreDisablingEffectParameterProtocol {
public:
    bool ignoreDisabling() const override { return m_ignoreDisabling; }
    // Parks or restores the value, each through the full change road; nothing when unchanged.
    void setIgnoreDisabling(bool ignore) override;
    double restoredValue() const override { return m_restoredValue; }
    void setRestoredValue(double value) override { m_restoredValue = value; }
    void validateVisibleValue();
    double visibleValue() const override { return m_ignoreDisabling ? m_restoredValue : value(); }

private:
    bool m_ignoreDisabling = false;
    double m_restoredValue = 0;
};
