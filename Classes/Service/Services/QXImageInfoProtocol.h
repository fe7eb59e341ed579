#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The image information strip of the right side panel.
class QXImageInfoProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXImageInfoProtocol() override = default;
};
