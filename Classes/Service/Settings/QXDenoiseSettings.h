#pragma once

#include "QXBaseSettings.h"

// Settings of a tool mode; the tool that owns the mode gives them their fields.
class QXDenoiseSettings : public QXBaseSettings {
};
