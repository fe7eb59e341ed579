/*
 * Keeps one process-wide copy of the start-up context behind a mutex, and runs the engine's
 * one-time set-up once it is stored.
 */
#include "ravx/core/RavxContext.h"

#include "ravx/core/ColorTransform.h"
#include "ravx/core/ThreadPool.h"

#include <mutex>

namespace ravx {

namespace {

struct Stored {
    std::mutex mutex;
    SRavxContext context;
    bool initialized = false;
};

Stored& stored()
{
    // Built on first use, which the language makes thread-safe.
    static Stored s;
    return s;
}

} // namespace

void ravxInit(const SRavxContext& context)
{
    {
        Stored& s = stored();
        std::lock_guard lock(s.mutex);
        s.context = context;
        s.initialized = true;
    }
    // The lock is already released, so other threads can see initialized as true before this
    // finishes.
    ThreadPool::installOpenCVBackend();
    // Making the profiles now keeps the first export from paying for it.
    for (auto type : { ColorProfileSRGB, ColorProfileWorking, ColorProfileProPhoto, ColorProfileAdobeRGB, ColorProfileP3 })
        (void)iccProfileData(type);
}

bool ravxIsInitialized()
{
    Stored& s = stored();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

SRavxContext ravxContext()
{
    Stored& s = stored();
    std::lock_guard lock(s.mutex);
    // Copied before the lock is released.
    return s.context;
}

} // namespace ravx
