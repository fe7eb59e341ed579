/*
 * Including the header gives these const version values external linkage.
 */
#include "Classes/PluginHost/QXPSPluginsServicesVersion.h"

const char QXPSPluginsServicesVersionString[] = ZEVRANE_BUILD_VERSION;
const double QXPSPluginsServicesVersionNumber = 1.0;
