#pragma once

class QWidget;

// The software-update check. Programs on this desktop are updated by the system's
// package manager, so the check only says so; in plug-in mode the item is removed.
class QXSoftwareUpdater {
public:
    static inline const char* const kMessage = "Zevrane 2018 is updated with your system's packages.";
    static inline const char* const kInformative = "Use your distribution's software updates to get a newer version.";

    static void checkForUpdates(QWidget* window);
};
