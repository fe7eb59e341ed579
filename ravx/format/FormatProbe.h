#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ravx {

// What a file is, from its bytes and its name: shared by the readers and the
// metadata, which both need the answer before choosing a road.
enum class ImageFileFormat { Unknown, Jpeg, Png, Tiff, Jpeg2000, Webp, Raw };

// The lower-case extension of a path, without the dot.
std::string lowercaseExtension(const std::string& path);

// Extensions of camera RAW formats (DNG among them).
bool isRawExtension(const std::string& extension);

// A TIFF-structured block whose first directory carries a DNG version.
bool hasDngVersion(std::span<const uint8_t> file);

// JP2 boxes or a bare JPEG 2000 codestream; a RIFF WebP container.
bool isJpeg2000(std::span<const uint8_t> file);
bool isWebp(std::span<const uint8_t> file);

// What the bytes are, from their signatures; TIFF-structured files are RAW when
// they are DNG or carry a RAW extension. `extension` breaks ties and names RAW
// formats without a signature of their own.
ImageFileFormat detectFormat(std::span<const uint8_t> file, const std::string& extension);
// What the extension says, Unknown for an extension no decoder claims.
ImageFileFormat formatForExtension(const std::string& extension);

} // namespace ravx
