#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ravx {

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename: readers see the old file or the new one, never a part, and a failure
// leaves the old file as it was.
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

} // namespace ravx
