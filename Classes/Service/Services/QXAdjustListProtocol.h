#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The filter list of the active layer in the right side panel.
class QXAdjustListProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXAdjustListProtocol() override = default;
};
