#pragma once

// Shared body of the bitmap decoder fuzzers: any bytes through a decoder's header
// reader and decoder, a clean failure or an image, never a crash.
#include "ravx/io/DecodedImage.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzzsupport {

// Headers may promise huge pictures; keep what one input can allocate small.
inline void limitDecodeSize()
{
    ravx::setMaxDecodePixels(int64_t(1) << 22);
}

template <class ReadInfo, class Decode>
int fuzzBitmapDecoder(const uint8_t* data, size_t size, ReadInfo readInfo, Decode decode)
{
    const std::span<const uint8_t> bytes(data, size);
    ravx::ImageFileInfo info;
    (void)readInfo(bytes, info);
    ravx::DecodeRequest request;
    request.longestSide = int(size % 3) * 16;
    (void)decode(bytes, request);
    return 0;
}

} // namespace fuzzsupport
