#pragma once

#include "QXFilterSettingsProtocol.h"

// Settings of a filter's on-canvas sub-mode; its panel gives them their fields.
class QXDodgeBurnSettings : public QXFilterSettingsProtocol {
};
