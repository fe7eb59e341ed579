/*
 * One worker thread runs steps passed through the single slot m_step, which stays filled until its
 * step has ended. Callers and worker share one mutex and one condition; a failure or exception is
 * kept for the next give or finish.
 */
#include "ravx/core/HandOver.h"

#include <utility>

namespace ravx {

HandOver::HandOver()
    : m_thread([this] { run(); })
{
}

HandOver::~HandOver()
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_step; });
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool HandOver::settle(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [this] { return !m_step; });
    // The exception is thrown once, but m_failed stays set, so later calls return false.
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    return !m_failed;
}

bool HandOver::give(std::function<bool()> step)
{
    std::unique_lock lock(m_mutex);
    if (!settle(lock))
        return false;
    m_step = std::move(step);
    lock.unlock();
    m_changed.notify_all();
    return true;
}

bool HandOver::finish()
{
    std::unique_lock lock(m_mutex);
    return settle(lock);
}

void HandOver::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_step || m_stopping; });
        if (!m_step)
            return;
        // Unlocked while the step runs; m_step can still be read, since give replaces it only once
        // it is empty.
        lock.unlock();
        bool ok = false;
        std::exception_ptr error;
        try {
            ok = m_step();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_failed = m_failed || !ok; // a throwing step failed too
        if (error)
            m_error = error;
        m_step = nullptr;
        m_changed.notify_all();
    }
}

} // namespace ravx
