#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The layer list section of the right side panel.
class QXLayerListProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXLayerListProtocol() override = default;
};
