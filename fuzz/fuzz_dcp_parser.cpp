// Any bytes as a camera-profile file and as a DNG's first directory.
#include "ravx/metadata/DcpProfile.h"
#include "ravx/format/TiffDirectory.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (const auto profile = ravx::parseDcp(bytes)) {
        // What was read writes out and reads back.
        const auto again = ravx::parseDcp(ravx::encodeDcp(*profile));
        if (!again)
            __builtin_trap();
    }
    if (const auto directory = ravx::TiffDirectory::first(bytes, ravx::TiffDirectory::MagicTiff)) {
        (void)ravx::dcpProfileFromDirectory(*directory);
        for (auto next = directory->next(); next; next = next->next())
            (void)next->entries().size();
    }
    return 0;
}
