// Any bytes through the webp decoder: a clean failure or an image, never a crash.
#include "BitmapDecoderFuzz.h"
#include "ravx/io/WebpCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::limitDecodeSize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::fuzzBitmapDecoder(data, size, ravx::readWebpInfo, ravx::decodeWebp);
}
