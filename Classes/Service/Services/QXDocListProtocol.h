#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"

// A list of the open documents beside the canvas; nothing answers it in this
// application, so its container stays empty.
class QXDocListProtocol : public QXContainerProtocol {
public:
    ~QXDocListProtocol() override = default;
};
