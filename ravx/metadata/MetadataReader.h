#pragma once

#include "ravx/metadata/QuorbeckExifData.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ravx {

// The EXIF record of a file's bytes (Exiv2; LibRaw's own parse for RAW formats
// Exiv2 does not know). A file without metadata gives the default record.
QuorbeckExifData readQuorbeckExif(std::span<const uint8_t> file, const std::string& path);
QuorbeckExifData readQuorbeckExif(const std::string& path);
// The same when the caller already knows whether the file is a RAW file.
QuorbeckExifData readQuorbeckExif(const std::string& path, bool isRaw);

// The file's EXIF block as a TIFF-structured byte block (little-endian), empty
// when the file has none or cannot be read.
std::vector<uint8_t> getBinaryExif(const std::string& path);

// The JPEG thumbnail kept in the EXIF block, empty when there is none.
std::vector<uint8_t> exifThumbnail(std::span<const uint8_t> file, const std::string& path);

// Exiv2 set up for use from several threads, its console messages off.
void prepareExiv2();

} // namespace ravx
