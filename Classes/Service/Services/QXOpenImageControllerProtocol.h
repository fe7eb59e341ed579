#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

class QWidget;

// The start screen a window shows before an image is open (mode 100), made by the
// service locator with the document; the main view puts its content view in place.
class QXOpenImageControllerProtocol : public QXContentProtocol {
public:
    ~QXOpenImageControllerProtocol() override = default;
    virtual QWidget* contentView() = 0;
    // Fills links, labels and button states again.
    virtual void configureController() = 0;
};
