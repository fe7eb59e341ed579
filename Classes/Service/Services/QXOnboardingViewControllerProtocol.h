#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

class QWidget;

// The first-run screen (mode 99), made by the service locator with the document;
// it takes its view away itself once the user has chosen.
class QXOnboardingViewControllerProtocol : public QXContentProtocol {
public:
    ~QXOnboardingViewControllerProtocol() override = default;
    virtual QWidget* contentView() = 0;
};
