#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

class QWidget;

// The workspace menu row at the top of the filters list, made by the locator.
class QXWorkspaceSelectionProtocol : public QXContentProtocol {
public:
    ~QXWorkspaceSelectionProtocol() override = default;
    virtual QWidget* view() = 0;
};
