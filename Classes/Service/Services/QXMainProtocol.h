#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"

class QXPreviewProtocol;

// The content of a document window, made by the service locator. The window
// takes its view over (as a child) and hands it the document.
class QXMainProtocol : public QXContainerProtocol, public QXContentProtocol {
public:
    ~QXMainProtocol() override = default;
    // The canvas controller inside it, when it has one (the menus reach the canvas through it).
    virtual QXPreviewProtocol* previewHandler() const { return nullptr; }
};
