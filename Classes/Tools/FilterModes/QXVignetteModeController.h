#pragma once

#include "Classes/Tools/FilterModes/QXBaseModeController.h"

// The vignette mode's bar (1001): the base bar with its own title.
class QXVignetteModeController : public QXBaseModeController {
};
