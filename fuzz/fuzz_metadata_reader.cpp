// Any bytes through the metadata reader (Exiv2, with LibRaw for RAW names).
#include "ravx/metadata/MetadataReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::span<const uint8_t> bytes(data, size);
    // The name decides whether a file without a known signature is tried as RAW.
    (void)ravx::readQuorbeckExif(bytes, size % 2 ? "input.dng" : "input.jpg");
    (void)ravx::exifThumbnail(bytes, "input.jpg");
    return 0;
}
