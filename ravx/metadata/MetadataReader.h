#pragma once

#include "ravx/format/FormatProbe.h"
#include "ravx/metadata/QuorbeckExifData.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ravx {

// The EXIF record of a file's bytes (Exiv2; LibRaw's own parse for RAW formats
// Exiv2 does not know). A file without metadata gives the default record.
QuorbeckExifData readQuorbeckExif(std::span<const uint8_t> file, const std::string& path);
// The same when the caller already knows what the bytes are (a reader that has
// just read and probed them).
QuorbeckExifData readQuorbeckExif(std::span<const uint8_t> file, const std::string& path, ImageFileFormat format);
// From the path: Exiv2 and LibRaw read only the parts they need.
QuorbeckExifData readQuorbeckExif(const std::string& path);
// From the path when the caller already knows the format (a reader that opened the file).
QuorbeckExifData readQuorbeckExif(const std::string& path, ImageFileFormat format);

// The file's EXIF block as a TIFF-structured byte block (little-endian), empty
// when the file has none or cannot be read.
std::vector<uint8_t> getBinaryExif(const std::string& path);

// The JPEG thumbnail kept in the EXIF block, empty when there is none.
std::vector<uint8_t> exifThumbnail(std::span<const uint8_t> file, const std::string& path);

// Exiv2 set up for use from several threads, its console messages off.
void prepareExiv2();

} // namespace ravx
