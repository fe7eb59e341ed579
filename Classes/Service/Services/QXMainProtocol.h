#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

class QWidget;

// The content of a document window, made by the service locator. The window
// takes its view over (as a child) and hands it the document.
class QXMainProtocol : public QXContentProtocol {
public:
    ~QXMainProtocol() override = default;
    virtual QWidget* view() = 0;
};
