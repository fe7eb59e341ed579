// Any bytes through the raw decoder: a clean failure or an image, never a crash.
#include "BitmapDecoderFuzz.h"
#include "ravx/io/RawCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::limitDecodeSize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    ravx::ImageFileInfo info;
    (void)ravx::readRawInfo(bytes, info);
    // LibRaw is slow on large inputs; the interesting part is in the headers.
    if (size > 1 << 16)
        return 0;
    ravx::DecodeRequest request;
    // Both roads: the fast one (embedded preview, else half size) and the full develop.
    request.fastRawPreview = size % 2 == 0;
    request.fineDenoise = size % 3 == 0;
    (void)ravx::decodeRaw(bytes, request);
    (void)ravx::readRawTemperatureTint(bytes);
    return 0;
}
