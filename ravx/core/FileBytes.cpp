#include "ravx/core/FileBytes.h"

#include "ravx/core/ThreadPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace ravx {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Below this a file is read by the calling thread in one go; above it, in pieces of this size
// on the pool, so the copy out of the page cache and the first touch of the block run on
// many cores.
constexpr size_t kPieceBytes = size_t(4) << 20;

} // namespace

bool readFileRange(int fd, uint8_t* target, uint64_t offset, size_t length)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, target, length, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        target += got;
        offset += uint64_t(got);
        length -= size_t(got);
    }
    return true;
}

std::optional<FileBytes> readFileBytes(const std::string& path)
{
    // Not blocking: opening a pipe or a device waits on nobody; only regular files are read.
    Descriptor file { ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) };
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (info.st_size < 0 || info.st_size > (off_t(1) << 31))
        return std::nullopt;
    const size_t size = size_t(info.st_size);
    FileBytes bytes(size);
    if (size <= kPieceBytes)
        return readFileRange(file.fd, bytes.data(), 0, size) ? std::optional(std::move(bytes)) : std::nullopt;
    std::atomic<bool> failed { false };
    uint8_t* const target = bytes.data();
    const size_t pieces = (size + kPieceBytes - 1) / kPieceBytes;
    ThreadPool::shared().parallelFor(pieces, 1, [&](size_t first, size_t last) {
        for (size_t p = first; p < last && !failed; ++p) {
            const size_t offset = p * kPieceBytes, length = std::min(kPieceBytes, size - offset);
            if (!readFileRange(file.fd, target + offset, offset, length))
                failed = true;
        }
    });
    if (failed)
        return std::nullopt;
    return bytes;
}

std::vector<uint8_t> readFileHead(const std::string& path, size_t count)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    std::vector<uint8_t> bytes(count);
    bytes.resize(std::fread(bytes.data(), 1, count, file.get()));
    return bytes;
}

} // namespace ravx
