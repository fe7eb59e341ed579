#pragma once

#include "Classes/Tools/FilterModes/QXBaseModeController.h"

// The sun-rays mode's bar (1009): the base bar titled "SUNRAYS".
class QXSunLightRaysModeController : public QXBaseModeController {
protected:
    void viewDidLoad() override;
};
