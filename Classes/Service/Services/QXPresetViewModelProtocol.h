#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

// The model of the preset strip; it follows its document's presets.
class QXPresetViewModelProtocol : public QXContentProtocol {
public:
    ~QXPresetViewModelProtocol() override = default;
};
