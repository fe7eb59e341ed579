#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The panel under the filter list that saves the filters as a preset.
class QXAdjustSavePresetProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXAdjustSavePresetProtocol() override = default;
};
