#pragma once

#include <QString>

class QXDocument;

// After an ordinary load (never in a host's round trip) the host plug-ins this build ships are
// brought up to date where an older copy is installed: 0.4 s after the load, and while a
// progress is shown on the document's window again every 0.2 s, the check runs once per load.
class QXPluginsReinstallCheck {
public:
    static constexpr int kFirstDelayMs = 400;
    static constexpr int kRepeatDelayMs = 200;

    // Watches every document's load (the application's registration calls it, once).
    static void registerWithDocuments();
    // Starts the check for one load of `document`.
    static void scheduleAfterLoad(QXDocument& document);
    // Checks that ran in this process (tests look at it).
    static int checksRun();
};
