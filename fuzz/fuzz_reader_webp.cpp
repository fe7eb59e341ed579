// Any bytes through the webp decoder: a clean failure or an image, never a crash.
#include "ravx/io/WebpCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Headers may promise huge pictures; keep what one input can allocate small.
    ravx::setMaxDecodePixels(int64_t(1) << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    ravx::ImageFileInfo info;
    (void)ravx::readWebpInfo(bytes, info);
    ravx::DecodeRequest request;
    request.longestSide = int(size % 3) * 16;
    (void)ravx::decodeWebp(bytes, request);
    return 0;
}
