#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The option bar above the canvas that shows the options of the mode in force.
class QXOptionSegmentProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXOptionSegmentProtocol() override = default;
};
