#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

class QWidget;

// The bar across the top of a document window, made by the service locator
// for the window's first document and handed each later one.
class QXTopbarProtocol : public QXContentProtocol {
public:
    ~QXTopbarProtocol() override = default;
    virtual QWidget* view() = 0;
};
