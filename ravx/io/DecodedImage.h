#pragma once

#include "ravx/core/ImageData.h"
#include "ravx/core/ImageSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ravx {

// What one decode is asked for. Decoders check `cancelled()` between rows or
// blocks and give up with an empty result when it answers true.
struct DecodeRequest {
    // Longest side wanted (0 = full size). A decoder may use it to pick a cheaper
    // road (scaled JPEG decode, JPEG 2000 resolution level, half-size RAW); the
    // result is at least this large where the file allows, never resized here.
    int longestSide = 0;
    bool rawDevelop = true;     // as-shot white balance (else the camera's daylight balance)
    bool fineDenoise = false;   // RAW noise reduction while demosaicing
    bool fastRawPreview = false;// embedded preview or half-size decode for RAW
    const std::atomic<bool>* cancel = nullptr;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Pixels as a decoder hands them over: RGB values 0..1 row by row from the top,
// in the file's own encoding (described by `iccProfile`, sRGB when empty) unless
// `inWorkingSpace` says they are already linear working values.
struct DecodedImage {
    RGBImageData pixels;
    std::vector<uint8_t> iccProfile;
    int bitsPerSample = 8;
    int orientation = 1; // EXIF orientation still to apply
    bool inWorkingSpace = false;
    // Full, or the fast roads' Preview (embedded) and HalfSize.
    ImageLoadState loadState = ImageLoadStateFull;
    // Stored size of the whole image when the pixels are a reduced road's.
    _Size<int> fullSize {};

    bool isEmpty() const { return pixels.isEmpty(); }
};

// Facts about a file read without decoding its pixels.
struct ImageFileInfo {
    int width = 0;  // as stored, before orientation
    int height = 0;
    int bitsPerSample = 0;
    int orientation = 1;
    bool valid() const { return width > 0 && height > 0; }
};

// Largest image a decoder accepts (pixels); anything above is refused before any
// pixel buffer is allocated. 256 MP by default; fuzz programs lower it.
int64_t maxDecodePixels();
void setMaxDecodePixels(int64_t pixels);
inline constexpr int kMaxDecodeSide = 1 << 17;

bool acceptableImageSize(int64_t width, int64_t height);

} // namespace ravx
