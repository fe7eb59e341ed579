/*
 * Runs queued tasks on a fixed set of workers and splits loops into pieces that the workers and
 * the calling thread claim from a shared counter. parallelFor queues helpers that share one
 * ForState, works on pieces itself, then waits for those claimed by others. OpenCV's loops and
 * parallelForRows go the same way through the shared pool. The queue and the stop flag are guarded
 * by m_mutex.
 */
#include "ravx/core/ThreadPool.h"

#include <sched.h>

#include <opencv2/core.hpp>
#include <opencv2/core/parallel/parallel_backend.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>

namespace ravx {

namespace {

thread_local int t_workerIndex = -1;

// One parallelFor call's state, owned jointly by the caller and its queued helpers. A helper that
// starts after the loop has ended finds no piece left and returns without calling `body`, whose
// captures may be gone by then.
struct ForState {
    std::atomic<size_t> next { 0 };
    std::atomic<size_t> done { 0 };
    size_t pieces = 0;
    size_t count = 0;
    size_t pieceSize = 0;
    std::function<void(size_t, size_t)> body;
    std::mutex mutex;
    std::condition_variable finished;
    std::exception_ptr error;

    // Claims and runs pieces until none is left.
    void work()
    {
        for (;;) {
            const size_t piece = next.fetch_add(1, std::memory_order_relaxed);
            if (piece >= pieces)
                return;
            const size_t begin = piece * pieceSize;
            const size_t end = std::min(count, begin + pieceSize);
            try {
                body(begin, end);
            } catch (...) {
                // Only the first exception is kept. The piece still counts as done, or the caller
                // would wait for ever.
                std::lock_guard lock(mutex);
                if (!error)
                    error = std::current_exception();
            }
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) {
                // Taking the mutex before notifying keeps the wake-up from falling between the
                // caller's test of `done` and its sleep.
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }
};

// OpenCV's parallel_for_ on our pool: one loop of cores, no second set of threads.
class PoolBackend : public cv::parallel::ParallelForAPI {
public:
    void parallel_for(int tasks, FN_parallel_for_body_cb_t callback, void* data) override
    {
        ThreadPool::shared().parallelFor(size_t(std::max(tasks, 0)), 1, [&](size_t b, size_t e) {
            callback(int(b), int(e), data);
        });
    }
    int getThreadNum() const override { return std::max(ThreadPool::currentThreadIndex(), 0); }
    // The workers plus the calling thread, which takes pieces too.
    int getNumThreads() const override { return int(ThreadPool::shared().threadCount()) + 1; }
    // The pool's size is fixed, so a request for another count is ignored and the real one
    // returned.
    int setNumThreads(int) override { return getNumThreads(); }
    const char* getName() const override { return "ravx"; }
};

} // namespace

ThreadPool& ThreadPool::shared()
{
    static ThreadPool* pool = [] {
        // The CPUs this process may run on (so `taskset` is honoured), not all the machine's.
        unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
            cpus = unsigned(CPU_COUNT(&set));
        // A count given in the environment wins: tests run the engine as on other machines.
        if (const char* given = std::getenv("RAVX_THREADS")) {
            const long count = std::strtol(given, nullptr, 10);
            if (count > 0 && count <= 1024)
                cpus = unsigned(count);
        }
        // One fewer, because the thread calling parallelFor works too: 8 CPUs give 7 workers. With
        // 1 CPU the constructor still makes one worker, so submitted tasks get run.
        auto* p = new ThreadPool(cpus - 1);
        return p;
    }();
    return *pool;
}

ThreadPool::ThreadPool(unsigned threadCount)
{
    threadCount = std::max(1u, threadCount);
    m_workers.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i)
        m_workers.emplace_back([this, i] { workerLoop(int(i)); });
}

// Tasks already queued are still run: a worker leaves only when it finds the queue empty while
// stopping.
ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_workers)
        t.join();
}

int ThreadPool::currentThreadIndex() { return t_workerIndex; }

void ThreadPool::workerLoop(int index)
{
    t_workerIndex = index;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // stopping and drained
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // The task runs with m_mutex released, so it may itself call submit or parallelFor.
        try {
            task();
        } catch (...) {
            // A queued task has nobody to report to; it must not take the worker down.
        }
    }
}

void ThreadPool::submit(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void ThreadPool::parallelFor(size_t count, size_t grain, const std::function<void(size_t, size_t)>& body)
{
    if (count == 0)
        return;
    grain = std::max<size_t>(1, grain);
    const size_t maxPieces = (count + grain - 1) / grain;
    // A few pieces per thread evens out uneven pieces without much claiming overhead.
    const size_t wanted = std::min(maxPieces, size_t(threadCount() + 1) * 4);
    // A single piece runs directly on the calling thread, without touching the queue.
    if (wanted <= 1) {
        body(0, count);
        return;
    }
    auto state = std::make_shared<ForState>();
    state->count = count;
    state->pieceSize = (count + wanted - 1) / wanted;
    // Counted again because rounding the size up can need fewer pieces than wanted: 10 items in 8
    // wanted pieces give size 2 and 5 pieces. With 8, the later ones would begin past the end.
    state->pieces = (count + state->pieceSize - 1) / state->pieceSize;
    state->body = body;
    // The caller takes a share itself, so two pieces need only one helper.
    const size_t helpers = std::min<size_t>(threadCount(), state->pieces - 1);
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < helpers; ++i)
            m_tasks.push_back([state] { state->work(); });
    }
    if (helpers == 1)
        m_wake.notify_one();
    else
        m_wake.notify_all();
    // Helpers queue behind earlier tasks; if none gets a turn, the caller does every piece here.
    // The wait below is therefore only for pieces already running elsewhere.
    state->work();
    {
        std::unique_lock lock(state->mutex);
        state->finished.wait(lock, [&] { return state->done.load(std::memory_order_acquire) == state->pieces; });
    }
    if (state->error)
        std::rethrow_exception(state->error);
}

void ThreadPool::installOpenCVBackend()
{
    static const bool installed = [] {
        // The false tells OpenCV not to pass its own thread count on to the new backend.
        cv::parallel::setParallelForBackend(std::make_shared<PoolBackend>(), false);
        return true;
    }();
    (void)installed;
}

// Zero or negative rows do nothing. Blocks until all rows are done and passes on an exception from
// `body`.
void parallelForRows(int rows, const std::function<void(int, int)>& body, int rowsPerPiece)
{
    if (rows <= 0)
        return;
    ThreadPool::shared().parallelFor(size_t(rows), size_t(std::max(1, rowsPerPiece)),
                                     [&](size_t b, size_t e) { body(int(b), int(e)); });
}

} // namespace ravx
