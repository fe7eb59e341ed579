#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

class QWidget;

// The header over the filters list (catalogue button, filters menu), made by the locator.
class QXToolbarHeaderProtocol : public QXContentProtocol {
public:
    ~QXToolbarHeaderProtocol() override = default;
    virtual QWidget* view() = 0;
};
