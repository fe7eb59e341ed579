#pragma once

// What the shell sets up at start: the core's locator behind the application's,
// the effect catalogue, and in the locator and the document the window's main view and top bar (stand-ins until the real ones register) and
// the document's way to its window's main view. Runs once per process.
class QXAppShellRegistration {
public:
    static void registerApplicationServices();
};
