#pragma once

#include "QXFilterSettings.h"
#include "QXLinearGradientOrientationSettingsProtocol.h"

// The bi-colour toning filter's orientation parameters. Mode 1002 carries its effect through the
// active filter model; this is the typed view for any holder of such an effect.
class QXBiColorSettings : public QXLinearGradientOrientationSettings<QXFilterSettings> {
};
