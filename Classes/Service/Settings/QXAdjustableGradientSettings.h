#pragma once

#include "QXFilterSettings.h"
#include "QXLinearGradientOrientationSettingsProtocol.h"

// The adjustable and graduated gradients' orientation parameters. Mode 1005 carries its effect
// through the active filter model; this is the typed view for any holder of such an effect.
class QXAdjustableGradientSettings : public QXLinearGradientOrientationSettings<QXFilterSettings> {
};
