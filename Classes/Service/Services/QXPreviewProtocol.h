#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

// The canvas of a document window, made by the locator with the document.
class QXPreviewProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXPreviewProtocol() override = default;
    // The height of the canvas's top the window's option bars may cover: the canvas keeps its
    // own hints below it.
    virtual void setTopOverlayHeight(int height) { }
};
