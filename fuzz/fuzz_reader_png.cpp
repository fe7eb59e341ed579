// Any bytes through the png decoder: a clean failure or an image, never a crash.
#include "BitmapDecoderFuzz.h"
#include "ravx/io/PngCodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::limitDecodeSize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::fuzzBitmapDecoder(data, size, ravx::readPngInfo, ravx::decodePng);
}
