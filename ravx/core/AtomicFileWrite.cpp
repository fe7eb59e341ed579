/*
 * A uniquely named file next to the target is filled, synced, closed and then renamed over it; the
 * byte-span overload only supplies the write loop for the descriptor one.
 */
#include "ravx/core/AtomicFileWrite.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ravx {

bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    return writeFileAtomically(path, [bytes](int fd) {
        size_t written = 0;
        while (written < bytes.size()) {
            // write may take fewer bytes than asked, so the loop goes on after those already
            // accepted.
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0)
                return false;
            written += size_t(n);
        }
        return true;
    });
}

bool writeFileAtomically(const std::string& path, const std::function<bool(int fd)>& write)
{
    if (path.empty() || path.back() == '/' || !write)
        return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; a profile or export is an ordinary file.
    struct stat existing {};
    ::fchmod(fd, ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644);
    bool ok = write(fd);
    // The sync comes before the rename, so the final name does not point at data still waiting to
    // be written.
    ok = ok && ::fsync(fd) == 0;
    // close runs even after a failed step, to release the descriptor.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace ravx
