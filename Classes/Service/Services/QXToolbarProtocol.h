#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The right side panel of a document window (header tools, histogram, information,
// layers, filter list, save-as-preset panel).
class QXToolbarProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXToolbarProtocol() override = default;
};
