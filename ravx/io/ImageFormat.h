#pragma once

#include "ravx/io/DecodedImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ravx {

enum class ImageFileFormat { Unknown, Jpeg, Png, Tiff, Jpeg2000, Webp, Raw };

// The lower-case extension of a path, without the dot.
std::string lowercaseExtension(const std::string& path);

// Extensions of camera RAW formats (DNG among them).
bool isRawExtension(const std::string& extension);

// A TIFF-structured block whose first directory carries a DNG version.
bool hasDngVersion(std::span<const uint8_t> file);

// What the bytes are, from their signatures; TIFF-structured files are RAW when
// they are DNG or carry a RAW extension. `extension` breaks ties and names RAW
// formats without a signature of their own.
ImageFileFormat detectFormat(std::span<const uint8_t> file, const std::string& extension);
// What the extension says, Unknown for an extension no decoder claims.
ImageFileFormat formatForExtension(const std::string& extension);

// The whole file, or none when it cannot be read (or is larger than 2 GB).
std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path);
// The first `count` bytes of a file (fewer when it is shorter).
std::vector<uint8_t> readFileHead(const std::string& path, size_t count);

// Decoding and header reading by format; Unknown gives nothing.
DecodedImage decodeImage(ImageFileFormat format, std::span<const uint8_t> file, const DecodeRequest& request);
bool readImageInfo(ImageFileFormat format, std::span<const uint8_t> file, ImageFileInfo& info);

} // namespace ravx
