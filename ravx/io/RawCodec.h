#pragma once

#include "ravx/io/DecodedImage.h"
#include "ravx/io/TemperatureTint.h"

#include <optional>
#include <span>
#include <string>

namespace ravx {

// Camera RAW through LibRaw, one LibRaw object per call so reads may run side by
// side. The full road white-balances (as shot, or the camera's daylight balance
// when development is off), demosaics and applies the camera matrix into the
// working space in float; the fast road takes the embedded preview when it is
// large enough, else a half-size decode.
bool readRawInfo(std::span<const uint8_t> file, ImageFileInfo& info);
DecodedImage decodeRaw(std::span<const uint8_t> file, const DecodeRequest& request);

// The embedded preview as the camera stored it (JPEG decoded, or its bitmap);
// empty when there is none or its longest side is below `minimumLongestSide`.
DecodedImage decodeRawThumbnail(std::span<const uint8_t> file, int minimumLongestSide,
                                const DecodeRequest& request);

// As-shot white balance of the camera (see TemperatureTint.h for the scale).
std::optional<TemperatureTint> readRawTemperatureTint(std::span<const uint8_t> file);

// EXIF orientation of LibRaw's flip code.
int orientationFromLibRawFlip(int flip);

} // namespace ravx
