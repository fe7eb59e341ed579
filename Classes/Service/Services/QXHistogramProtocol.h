#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The histogram section of the right side panel.
class QXHistogramProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXHistogramProtocol() override = default;
};
