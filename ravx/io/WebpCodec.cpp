/*
 * Reads a WebP file's size and orientation, or decodes it whole into float RGB. Both entry points
 * check the signature and bitstream header first, then use readChunks for the metadata, which
 * lives in the container beside the picture. The orientation is reported, not applied, so width,
 * height and pixels stay as stored.
 */
#include "ravx/io/WebpCodec.h"

#include "ravx/io/Orientation.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

namespace ravx {

namespace {

struct Chunks {
    std::vector<uint8_t> icc;
    int orientation = 1;
};

Chunks readChunks(std::span<const uint8_t> file)
{
    Chunks chunks;
    WebPData data { file.data(), file.size() };
    WebPDemuxer* demux = WebPDemux(&data);
    // A container that cannot be parsed gives no profile and orientation 1; the caller carries on.
    if (!demux)
        return chunks;
    WebPChunkIterator it;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &it)) {
        // Copied, since the chunk's bytes are only borrowed through the iterator.
        chunks.icc.assign(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
        WebPDemuxReleaseChunkIterator(&it);
    }
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &it)) {
        std::span<const uint8_t> exif(it.chunk.bytes, it.chunk.size);
        // Some writers keep the JPEG-style "Exif\0\0" prefix.
        if (exif.size() > 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0)
            exif = exif.subspan(6);
        chunks.orientation = orientationFromExifBlock(exif);
        WebPDemuxReleaseChunkIterator(&it);
    }
    WebPDemuxDelete(demux);
    return chunks;
}

} // namespace

bool readWebpInfo(std::span<const uint8_t> file, ImageFileInfo& info)
{
    WebPBitstreamFeatures features;
    if (!isWebp(file) || WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK)
        return false;
    info.width = features.width;
    info.height = features.height;
    info.bitsPerSample = 8;
    info.orientation = readChunks(file).orientation;
    return info.valid();
}

DecodedImage decodeWebp(std::span<const uint8_t> file, const DecodeRequest& request)
{
    WebPBitstreamFeatures features;
    if (!isWebp(file) || WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK
        || !acceptableImageSize(features.width, features.height))
        return {};
    const int w = features.width, h = features.height;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    // Cancellation is looked at once the decode returns, before the float image is allocated.
    if (!WebPDecodeRGBInto(file.data(), file.size(), rgb.data(), rgb.size(), w * 3) || request.cancelled())
        return {};
    DecodedImage result;
    result.pixels = RGBImageData(_Size<int>(w, h), ColorProfileSRGB);
    // Pixels are filled as one flat run of floats, r, g, b in turn: index 3 is the second pixel's
    // red. This relies on the pixels being packed without gaps.
    float* out = &result.pixels.data()->r;
    for (size_t i = 0; i < rgb.size(); ++i)
        out[i] = float(rgb[i]) * (1.0f / 255.0f);
    Chunks chunks = readChunks(file);
    result.iccProfile = std::move(chunks.icc);
    result.orientation = chunks.orientation;
    return result;
}

} // namespace ravx
