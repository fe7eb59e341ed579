#pragma once

#include <QList>
#include <QString>

// What the desktop answers about the user's display wishes and links.
class QXWorkspace {
public:
    // The user asked for no translucency. Read from the environment variable
    // ZEVRANE_REDUCE_TRANSPARENCY ("1" = reduce) unless a test set an override.
    static bool accessibilityDisplayShouldReduceTransparency();
    static void setReduceTransparencyOverride(int value /* -1 none, 0 no, 1 yes */);

    // True when translucent drawing may be used (the name is the one callers know;
    // it answers the opposite of the user's wish to reduce transparency).
    static bool reduceTransparency() { return !accessibilityDisplayShouldReduceTransparency(); }

    // True when the desktop composites windows, so a window's transparent pixels show what
    // lies beneath (always on Wayland; on X11 only while a compositing manager runs).
    // Without it a translucent top-level shows black where it is transparent.
    static bool desktopComposites();
    static void setDesktopCompositesOverride(int value /* -1 none, 0 no, 1 yes */);

    // Opens a link with the desktop's handler; false when the text is no usable URL.
    static bool openLink(const QString& link);

    // This user's processes running `executable` (compared by resolved path), by pid.
    static QList<qint64> runningProcessesOfExecutable(const QString& executable);
};
