#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The header tools at the top of the right side panel.
class QXHeaderToolsProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXHeaderToolsProtocol() override = default;
};
