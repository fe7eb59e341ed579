#pragma once

#include "ravx/core/ColorProfile.h"
#include "ravx/core/ImageData.h"

#include <functional>
#include <string>

namespace ravx {

// Writes engine pixels to image files. The data is converted from its own profile
// (normally the linear working space) to the file's profile strip by strip while
// it is written, so a large export never holds a second full-size copy; the file
// appears only once complete (temporary file in the same folder, then a rename).
class ImageWriter {
public:
    // An uncompressed RGB TIFF of 8 or 16 bits per sample in `profile`, with the
    // profile's ICC data embedded when `embedProfile`. False with a readable reason
    // in `error` (when given) for bad arguments or a file that cannot be written;
    // nothing is left at `path` then, and an older file there is kept.
    static bool writeTiff(const std::string& path, const RGBImageData& data, int bitsPerSample,
                          ImageDataColorProfileType profile = ColorProfileSRGB, bool embedProfile = true,
                          std::string* error = nullptr);

    // The same file made from rows handed over in order, a band at a time (an export's last
    // pass gives its rows as it makes them, so no whole result is held): `rows` is called once
    // with a sink to give every band of a `size` picture in `dataProfile` to, top to bottom;
    // each band is encoded and written before the sink returns. False, and nothing written,
    // when `rows` or a sink call fails or the bands do not make up the picture.
    using BandSink = std::function<bool(const RGBImageData& band)>;
    static bool writeTiffBands(const std::string& path, const _Size<int>& size, ImageDataColorProfileType dataProfile,
                               const std::function<bool(const BandSink& sink)>& rows, int bitsPerSample,
                               ImageDataColorProfileType profile = ColorProfileSRGB, bool embedProfile = true,
                               std::string* error = nullptr);
};

} // namespace ravx
