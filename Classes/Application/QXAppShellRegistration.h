#pragma once

// What the shell adds to the service locator and the document at start: the
// window's main view and top bar (stand-ins until the real ones register) and
// the document's way to its window's main view. Runs once per process.
class QXAppShellRegistration {
public:
    static void registerApplicationServices();
};
