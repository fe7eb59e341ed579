#pragma once

#include <string>

namespace bench {

// The folder that holds the generated inputs: ZEVRANE_BENCH_DATA, or one under the build tree.
std::string dataFolder();

} // namespace bench
