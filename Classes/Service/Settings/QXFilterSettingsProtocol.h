#pragma once

#include "QXBaseSettings.h"

// Settings of a filter panel that opens an on-canvas sub-mode; the app state
// holds the one in force.
class QXFilterSettingsProtocol : public QXBaseSettings {
};
