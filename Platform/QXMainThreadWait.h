#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// While the main thread blocks on other threads' work (waiting for an
// operation, a queue or a group), that work may itself need the main thread
// through qxdispatch::syncMain. Such waits serve those requests instead of
// sleeping, so "main waits for the queue, the queue waits for main" never
// deadlocks. Internal to Platform.
class QXMainThreadWait {
public:
    // Blocks on `condition` (guarded by `lock`) until `done()` holds; on the
    // main thread runs pending syncMain blocks meanwhile, with `lock` released.
    // timeoutMs < 0 waits for ever; returns done().
    static bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
        const std::function<bool()>& done, int timeoutMs = -1);

    // Queues a block for the main thread and blocks until it ran.
    static void runOnMainAndWait(std::function<void()> block);
    // Runs every queued syncMain block; main thread only.
    static void runPending();
};
