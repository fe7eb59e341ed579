#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

class QWidget;

// The erase tool's polygon overlay of mode 5 (the tools area makes it: locator row for this
// protocol, handed the document). It lays its view into the container.
class QXEraseModeControllerProtocol : public QXContentProtocol {
public:
    virtual void setContainer(QWidget* container) = 0;
    virtual void hide() = 0;
    // Its polygon view's frame := the erase settings' polygon rectangle.
    virtual void updatePolygonFrame() = 0;
};
