/*
 * Picks the folder for generated inputs, treating an empty variable as unset, and creates it if
 * absent.
 */
#include "BenchData.h"

#include <cstdlib>
#include <filesystem>

namespace bench {

std::string dataFolder()
{
    const char* env = std::getenv("ZEVRANE_BENCH_DATA");
    std::string folder = env && *env ? env : ZEVRANE_BENCH_DEFAULT_DATA;
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace bench
