#pragma once

#include <string>

namespace bench {

// The benchmark inputs, made on first use into dataFolder() and reused after:
// in24.tif  6000 x 4000, 8-bit sRGB, uncompressed: red rises left to right, green
//           top to bottom, blue (sin(0.02x) cos(0.013y) + 1) * 127, plus Gaussian
//           noise of sigma 12 per channel, clamped.
// in24.jpg  the same pixels as a JPEG of quality 90.
// in24_restart.jpg  the same pixels as a JPEG of quality 90 from the engine's own writer,
//           so with a restart marker at every MCU row (as many cameras write them too).
// in24.dng  the same picture as a 12-bit RGGB mosaic (each site keeps its own
//           channel, value / 255 of the white level 4095), uncompressed 16-bit samples.
std::string in24Tiff();
std::string in24Jpeg();
// in24_open<n>.jpg  in24.jpg's pattern moved 37 n columns to the left (wrapping round), so
//           each is a file of its own that no cache of another's decoding can answer.
std::string in24JpegVariant(int n);
std::string in24RestartJpeg();
std::string in24Dng();
// in24_ev-2.jpg, in24_ev0.jpg, in24_ev+2.jpg  brackets of the same picture for the HDR
//           merge: its linear values times 2^ev, clipped, JPEG quality 90, with EXIF
//           (ISO 100, f/8, 2^ev / 60 s). `ev` is -2, 0 or 2.
std::string in24Bracket(int ev);

inline constexpr int kInputWidth = 6000;
inline constexpr int kInputHeight = 4000;

// The pattern's 8-bit value of channel c (0 red, 1 green, 2 blue) at (x, y), noise included.
int inputValue(int x, int y, int c);

} // namespace bench
