/*
 * Turns the plug-in host's owner code into a launch mode and an optional statistics code, then
 * reports the launch by event.
 */
#include "Classes/Application/Launch/QXLaunchTracking.h"

#include "Frameworks/QXServices/QXStatistics.h"

QXLaunchTracking::PluginLaunch QXLaunchTracking::pluginLaunchForOwner(qint64 owner)
{
    switch (owner) {
    case 0:
        return { asPluginLightroom, 93 };
    case 1:
        return { asPluginPhotoshop, 92 };
    case 2:
        return { asPluginAperture, 95 };
    case 3:
        return { asPluginPhotoshopElements, 94 };
    default:
        return { asStandalone, std::nullopt };
    }
}

void QXLaunchTracking::trackLaunch(bool pluginMode, qint64 owner)
{
    if (!pluginMode) {
        fireEvent(QXAppLaunchAction::standaloneExecution());
        return;
    }
    const PluginLaunch launch = pluginLaunchForOwner(owner);
    // Owner 2 records 95 before the event is fired; owner 7 records nothing, yet still fires the
    // plug-in event, with the standalone mode text.
    if (launch.statisticsCode)
        QXStatistics::record(kOpenedAsPluginEvent, *launch.statisticsCode);
    fireEvent(QXAppLaunchAction::executedAsPluginNamed(launch.launchMode));
}
