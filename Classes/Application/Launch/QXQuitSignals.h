#pragma once

#include <functional>

// The platform's requests to quit (SIGTERM from the session or a process
// manager, SIGINT from a terminal) delivered on the main thread, so they take
// the application's own quit road instead of killing unsaved work.
class QXQuitSignals {
public:
    // Replaces any earlier handler.
    static void install(std::function<void()> handler);
};
