#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ravx {

// The engine's one pool of worker threads. Whole-image operations, the renderer's
// tiles and OpenCV's own parallel loops (see installOpenCVBackend) all run here, so
// the engine never has more busy threads than cores.
class ThreadPool {
public:
    // The shared pool, one worker per hardware thread, made on first use and never destroyed.
    static ThreadPool& shared();

    explicit ThreadPool(unsigned threadCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned threadCount() const { return unsigned(m_workers.size()); }

    // Runs body(begin, end) over [0, count) in pieces of at least `grain` items and returns
    // when every piece has run. The calling thread works on pieces too, so a call from a
    // pool thread (nested parallelism) never waits on workers that wait on it. An exception
    // thrown by a piece is rethrown here after the other pieces have finished.
    void parallelFor(size_t count, size_t grain, const std::function<void(size_t begin, size_t end)>& body);

    // Queues a task without waiting for it.
    void submit(std::function<void()> task);

    // Index of the current pool thread (0 ... threadCount() − 1), or −1 on any other thread.
    static int currentThreadIndex();

    // Routes OpenCV's parallel loops to the shared pool (done once by ravxInit and by the
    // first use of the shared pool).
    static void installOpenCVBackend();

private:
    void workerLoop(int index);

    std::vector<std::thread> m_workers;
    std::deque<std::function<void()>> m_tasks;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

// parallelFor on the shared pool over rows [0, rows), a few rows per piece.
void parallelForRows(int rows, const std::function<void(int y0, int y1)>& body, int rowsPerPiece = 16);

} // namespace ravx
