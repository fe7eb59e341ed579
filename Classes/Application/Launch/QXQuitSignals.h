#pragma once

#include <functional>

// The platform's requests to quit (SIGTERM from the session or a process
// manager, SIGINT from a terminal) delivered on the main thread, so they take
// the application's own quit road instead of killing unsaved work.
class QXQuitSignals {
public:
    // Catches the requests from the first moment of the program (also when its parent started it
    // with them blocked); one that comes before a handler is installed waits for it.
    static void catchEarly();
    // Replaces any earlier handler; needs the application object.
    static void install(std::function<void()> handler);
};
