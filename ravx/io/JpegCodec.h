#pragma once

#include "ravx/io/DecodedImage.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ravx {

// JPEG through libjpeg-turbo: embedded ICC profile and EXIF orientation kept,
// DCT-domain downscaling when a smaller result is asked for.
bool readJpegInfo(std::span<const uint8_t> file, ImageFileInfo& info);
DecodedImage decodeJpeg(std::span<const uint8_t> file, const DecodeRequest& request);

// A JPEG as encodeJpeg writes it: libjpeg's defaults (baseline, 4:2:0, its standard tables).
struct JpegEncodeOptions {
    int quality = 90;                        // libjpeg's scale, limited to baseline tables
    int dotsPerInchX = 0, dotsPerInchY = 0;  // the JFIF density in dots per inch
    std::span<const uint8_t> iccProfile;     // embedded when not empty
};

// 8-bit RGB rows, `stride` bytes apart, as a JPEG file. A large image is compressed in bands
// on every core, joined by restart markers at MCU row starts: each block's coefficients are
// those of a serial encode, so the file decodes to the same pixels. Empty when it fails.
std::vector<uint8_t> encodeJpeg(const uint8_t* rgb, size_t stride, int width, int height,
                                const JpegEncodeOptions& options);

// The TIFF-structured EXIF block of a JPEG's APP1 segment, empty when there is none.
std::vector<uint8_t> jpegExifBlock(std::span<const uint8_t> file);

} // namespace ravx
