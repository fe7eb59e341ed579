#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ravx {

// The whole file, or none when it cannot be read (or is larger than 2 GB).
std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path);
// The first `count` bytes of a file (fewer when it is shorter).
std::vector<uint8_t> readFileHead(const std::string& path, size_t count);

} // namespace ravx
