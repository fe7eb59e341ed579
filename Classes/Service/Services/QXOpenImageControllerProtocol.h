#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The start screen laid over a document window that has no image (mode 100).
class QXOpenImageControllerProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXOpenImageControllerProtocol() override = default;
};
