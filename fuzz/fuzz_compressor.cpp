// Feeds arbitrary bytes to the readers of the compressed texture and mask forms (and the
// older uncompressed ones). A successful compressed read must survive a second round trip unchanged.
#include "ravx/core/ImageCompressorProxy.h"
#include "ravx/core/UncompressedRaster.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (auto image = ravx::ImageCompressorProxy::uncompress(data, size)) {
        const auto again = ravx::ImageCompressorProxy::compress(*image);
        const auto back = ravx::ImageCompressorProxy::uncompress(again);
        if (!back || back->size() != image->size() || std::memcmp(back->data(), image->data(), image->byteCount()) != 0)
            std::abort();
    }
    if (auto mask = ravx::ImageCompressorProxy::uncompressMask(data, size)) {
        const auto back = ravx::ImageCompressorProxy::uncompressMask(ravx::ImageCompressorProxy::compressMask(*mask));
        if (!back || back->size() != mask->size() || std::memcmp(back->data(), mask->data(), mask->byteCount()) != 0)
            std::abort();
    }
    (void)ravx::UncompressedRaster::readTexture(data, size);
    (void)ravx::UncompressedRaster::readMask(data, size);
    return 0;
}
