#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ravx {

// The files of an exposure bracket ordered from the darkest exposure to the
// brightest, each with its exposure in stops relative to the middle file of that
// order (so a bracket of -2, 0, +2 EV answers -2, 0, 2). Exposure comes from the
// EXIF record (time x ISO / f-number squared) when every file has it, otherwise
// from each picture's mean brightness. A file that cannot be read at all goes
// last with a value that is not a number.
std::vector<std::pair<std::string, float>> getSortedPathsAndEVsFromPaths(const std::vector<std::string>& paths);

} // namespace ravx
