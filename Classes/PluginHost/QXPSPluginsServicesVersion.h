#pragma once

// The plug-in services' version: the build's version text and the interface's number.
extern const char QXPSPluginsServicesVersionString[];
extern const double QXPSPluginsServicesVersionNumber;
