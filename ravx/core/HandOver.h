#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ravx {

// Work handed from a loop to one thread of its own, a step at a time and in order, so that the
// loop makes its next piece while the last one is finished (an export's band is encoded and
// written while the next is rendered). At most one step is in hand: give waits for the one
// before. The thread lives as long as the object, so a long loop starts it once.
class HandOver {
public:
    HandOver();
    // Waits for the step in hand.
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // Waits for the step in hand, then starts `step` unless one has failed (returned false):
    // false then, and `step` is not run. An exception a step threw is thrown here.
    bool give(std::function<bool()> step);
    // Waits for the step in hand: false when any step failed.
    bool finish();

private:
    bool settle(std::unique_lock<std::mutex>& lock);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<bool()> m_step;
    bool m_failed = false, m_stopping = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace ravx
