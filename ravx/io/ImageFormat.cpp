/*
 * Routes a file's bytes to the codec for its format, once for decoding pixels and once for reading
 * header facts. The caller decides the format; neither switch looks at the bytes or tries another
 * codec when one fails.
 */
#include "ravx/io/ImageFormat.h"

#include "ravx/io/Jpeg2000Codec.h"
#include "ravx/io/JpegCodec.h"
#include "ravx/io/PngCodec.h"
#include "ravx/io/RawCodec.h"
#include "ravx/io/TiffCodec.h"
#include "ravx/io/WebpCodec.h"

namespace ravx {

DecodedImage decodeImage(ImageFileFormat format, std::span<const uint8_t> file, const DecodeRequest& request)
{
    switch (format) {
    case ImageFileFormat::Jpeg: return decodeJpeg(file, request);
    case ImageFileFormat::Png: return decodePng(file, request);
    case ImageFileFormat::Tiff: return decodeTiff(file, request);
    case ImageFileFormat::Jpeg2000: return decodeJpeg2000(file, request);
    case ImageFileFormat::Webp: return decodeWebp(file, request);
    case ImageFileFormat::Raw: return decodeRaw(file, request);
    case ImageFileFormat::Unknown: break;
    }
    // Reached for Unknown; callers test isEmpty(), the same check that catches a cancelled decode.
    return {};
}

bool readImageInfo(ImageFileFormat format, std::span<const uint8_t> file, ImageFileInfo& info)
{
    switch (format) {
    case ImageFileFormat::Jpeg: return readJpegInfo(file, info);
    case ImageFileFormat::Png: return readPngInfo(file, info);
    case ImageFileFormat::Tiff: return readTiffInfo(file, info);
    case ImageFileFormat::Jpeg2000: return readJpeg2000Info(file, info);
    case ImageFileFormat::Webp: return readWebpInfo(file, info);
    case ImageFileFormat::Raw: return readRawInfo(file, info);
    case ImageFileFormat::Unknown: break;
    }
    // Nothing has been written to info at this point.
    return false;
}

} // namespace ravx
