#pragma once

#include "ravx/core/PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ravx {

// A whole file's bytes in a block of their own. The block is not zero-filled before the read
// overwrites it, and a large file is read in pieces on the pool. The file is copied, never
// mapped: a file cut short by another program while it is read fails the read instead of
// faulting a later access.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(size_t size) : m_block(size, Unfilled) { }

    const uint8_t* data() const { return m_block.data(); }
    uint8_t* data() { return m_block.data(); }
    size_t size() const { return m_block.size(); }
    bool empty() const { return m_block.empty(); }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size(); }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + size(); }

private:
    PixelBuffer<uint8_t> m_block;
};

// The whole file, or none when it cannot be read whole (or is larger than 2 GB).
std::optional<FileBytes> readFileBytes(const std::string& path);
// Fills [offset, offset + length) of the open file `fd` into `target`, going on after short
// reads and interruptions; false when the file ends early or the read fails.
bool readFileRange(int fd, uint8_t* target, uint64_t offset, size_t length);
// The first `count` bytes of a file (fewer when it is shorter).
std::vector<uint8_t> readFileHead(const std::string& path, size_t count);

} // namespace ravx
