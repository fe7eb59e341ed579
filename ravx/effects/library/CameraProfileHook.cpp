/*
 * Holds one process-wide profile reader behind a mutex and answers matrix requests through it, or
 * with the identity matrix.
 */
#include "ravx/effects/library/CameraProfileHook.h"

#include <mutex>

namespace ravx {

namespace {
std::mutex g_mutex;
std::function<CameraProfileMatrix(const std::string&)> g_reader;
} // namespace

CameraProfileMatrix identityCameraProfile() { return { 1, 0, 0, 0, 1, 0, 0, 0, 1 }; }

CameraProfileMatrix cameraProfileMatrix(const std::string& path)
{
    if (path.empty())
        return identityCameraProfile();
    // Held while the reader runs, so the reader must not call back into these functions:
    // std::mutex is not recursive.
    std::lock_guard lock(g_mutex);
    return g_reader ? g_reader(path) : identityCameraProfile();
}

void setCameraProfileReader(std::function<CameraProfileMatrix(const std::string&)> reader)
{
    std::lock_guard lock(g_mutex);
    g_reader = std::move(reader);
}

} // namespace ravx
