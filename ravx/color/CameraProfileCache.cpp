/*
 * Keeps the most recently used camera profiles in memory, keyed by path and checked against the
 * file's size and modification time on every request. A lookup reads the file's state, searches
 * the list under the lock, and parses the file only on a miss; transforms are built anew from the
 * cached profile.
 */
#include "ravx/color/CameraProfileCache.h"

#include <filesystem>
#include <list>
#include <mutex>
#include <system_error>

namespace ravx {

namespace {
constexpr size_t kKeptProfiles = 8;
}

struct CameraProfileCache::Entry {
    std::string path;
    uint64_t size = 0;
    std::filesystem::file_time_type modified {};
    std::shared_ptr<const DcpProfile> profile; // null: the file is no usable profile
};

struct CameraProfileCache::State {
    std::mutex mutex;
    std::list<Entry> entries; // most recently used first
};

CameraProfileCache::CameraProfileCache() : m_state(std::make_unique<State>()) { }
CameraProfileCache::~CameraProfileCache() = default;

CameraProfileCache& CameraProfileCache::instance()
{
    static CameraProfileCache cache;
    return cache;
}

std::shared_ptr<const DcpProfile> CameraProfileCache::profile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error))
        return nullptr;
    const uint64_t size = std::filesystem::file_size(file, error);
    // A file that can't be examined or is too large is refused without an entry, so the next call
    // checks it again.
    if (error || size > kMaximumFileSize)
        return nullptr;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return nullptr;
    {
        std::lock_guard lock(m_state->mutex);
        for (auto it = m_state->entries.begin(); it != m_state->entries.end(); ++it)
            if (it->path == path && it->size == size && it->modified == modified) {
                // Splicing moves the node without invalidating the iterator, so it can still be
                // read afterwards. The profile may be null: a file that failed to parse isn't
                // parsed again until its size or time changes.
                m_state->entries.splice(m_state->entries.begin(), m_state->entries, it);
                return it->profile;
            }
    }
    // Read outside the lock; two threads reading the same new file both get the same answer.
    std::shared_ptr<const DcpProfile> read;
    if (auto parsed = readDcpFile(path); parsed && parsed->isValid())
        read = std::make_shared<const DcpProfile>(std::move(*parsed));
    std::lock_guard lock(m_state->mutex);
    // This drops the entry of an older file state, and also the one another thread may have added
    // meanwhile, so each path appears once.
    m_state->entries.remove_if([&](const Entry& e) { return e.path == path; });
    m_state->entries.push_front({ path, size, modified, read });
    while (m_state->entries.size() > kKeptProfiles)
        m_state->entries.pop_back();
    return read;
}

std::shared_ptr<const CameraProfileTransform> CameraProfileCache::transform(const std::string& path, double kelvin)
{
    const auto p = profile(path);
    if (!p)
        return nullptr;
    auto t = CameraProfileTransform::create(*p, kelvin);
    // An identity transform is returned as null, so callers can't tell it from a missing profile.
    return t && !t->isIdentity() ? t : nullptr;
}

void CameraProfileCache::clear()
{
    std::lock_guard lock(m_state->mutex);
    m_state->entries.clear();
}

} // namespace ravx
