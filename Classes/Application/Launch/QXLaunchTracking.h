#pragma once

#include "Classes/Document/Periphery/Analytics/QXTrackedActions.h"
#include "Classes/Document/Periphery/Analytics/QXTrackedLabels.h"

#include <QString>

#include <optional>

// What launch tracking records about how the application was started: the
// launch mode by host and the host's statistics code.
class QXLaunchTracking {
public:
    // Launch-mode texts.
    static inline const QString asStandalone = QXTrackedAppLaunchMode::asStandalone();
    static inline const QString asPluginLightroom = QXTrackedAppLaunchMode::asPluginLightroom();
    static inline const QString asPluginPhotoshop = QXTrackedAppLaunchMode::asPluginPhotoshop();
    static inline const QString asPluginAperture = QXTrackedAppLaunchMode::asPluginAperture();
    static inline const QString asPluginPhotoshopElements = QXTrackedAppLaunchMode::asPluginPhotoshopElements();
    // The launch event's display name, and the statistics event for a host.
    static inline const QString kAppLaunchedEvent = QXAppLaunchAction::LaunchKey;
    static inline const QString kOpenedAsPluginEvent = QStringLiteral("openedAsPlugin");

    struct PluginLaunch {
        QString launchMode;
        // None for an owner outside the table.
        std::optional<qint64> statisticsCode;
    };
    // Owner codes 0 to 3 (Lightroom, Photoshop, Aperture, Photoshop Elements); any
    // other owner keeps the standalone launch mode and sends no statistics code.
    static PluginLaunch pluginLaunchForOwner(qint64 owner);

    // Records the launch: in plug-in mode the host's statistics code and the launch
    // event with the host's mode, otherwise the standalone launch event. The event goes
    // through the analytics tracker, so nothing is sent unless the user opted in.
    static void trackLaunch(bool pluginMode, qint64 owner);
};
