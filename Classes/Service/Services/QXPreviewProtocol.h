#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The canvas of a document window, made by the locator with the document.
class QXPreviewProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXPreviewProtocol() override = default;
};
