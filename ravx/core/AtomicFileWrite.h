#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace ravx {

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename: readers see the old file or the new one, never a part, and a failure
// leaves the old file as it was.
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The same for content too large to hold at once: `write` fills the temporary file
// through its descriptor (it must not close it) and returns whether it succeeded.
// On any failure the temporary file is removed and `path` is untouched.
bool writeFileAtomically(const std::string& path, const std::function<bool(int fd)>& write);

} // namespace ravx
