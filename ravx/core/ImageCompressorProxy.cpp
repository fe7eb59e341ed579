/*
 * Packs float images into bands of zlib streams and unpacks them again. On the way out
 * compressData picks the band height, runs each band through shuffle and deflateBand on the shared
 * pool, then writes header, length table and streams in one pass. On the way back readHeader must
 * accept the bytes first, because uncompressData relies on its fields and lengths when inflateBand
 * and unshuffle restore the bands. Workers share one atomic failure flag and otherwise write only
 * to their own slot or rows, so the order in which bands finish does not matter.
 */
#include "ravx/core/ImageCompressorProxy.h"

#include "ravx/core/ThreadPool.h"

#include <zlib.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <new>

namespace ravx {

// Header fields and float byte planes are both copied straight from memory, so a big-endian host
// would produce a different layout.
static_assert(std::endian::native == std::endian::little, "the file form is written as the host holds it");

namespace {

constexpr uint8_t kMagic[4] = { 'R', 'V', 'X', 'Z' };
constexpr uint16_t kVersion = 1;
// Magic 4, version 2, channels 2 and six 32-bit words: 4 + 2 + 2 + 24 = 32.
constexpr size_t kHeaderSize = 32;
constexpr size_t kBandBytes = 1 << 20; // raw bytes per band, about
// Deflate never expands more than about 1032:1; a band claiming more is not deflate.
constexpr uint64_t kMaxInflateRatio = 1032;
// zlib's fastest compressing level. Reading does not depend on it, so it can change without a new
// kVersion.
constexpr int kLevel = 1;

struct Header {
    uint16_t channels = 0;
    uint32_t width = 0, height = 0;
    int32_t profile = 0;
    uint32_t rowsPerBand = 0, bands = 0;
};

// memcpy instead of a pointer cast lets a field sit at any address, with no alignment or aliasing
// demands.
void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t get16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
uint32_t get32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

// Values of one band (channel-interleaved floats) into per-channel byte planes, delta-coded.
void shuffle(const float* values, size_t pixels, int channels, uint8_t* out)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < 4; ++k) {
            // Planes lie channel by channel, low byte first: channel 1, byte 2 is plane 6 and
            // starts at 6 * pixels.
            uint8_t* plane = out + (size_t(c) * 4 + k) * pixels;
            uint8_t previous = 0;
            for (size_t i = 0; i < pixels; ++i) {
                const uint8_t b = bytes[(i * channels + c) * 4 + k];
                // The difference wraps modulo 256: 3 after 250 is stored as 9, and unshuffle gets
                // 250 + 9 = 259, which wraps back to 3. The run starts from 0 in each plane and
                // carries on across row ends.
                plane[i] = uint8_t(b - previous);
                previous = b;
            }
        }
}

void unshuffle(const uint8_t* in, size_t pixels, int channels, float* values)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(values);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < 4; ++k) {
            // The pixel count fixes where each plane starts, so it must equal the one shuffle was
            // given for this band.
            const uint8_t* plane = in + (size_t(c) * 4 + k) * pixels;
            uint8_t previous = 0;
            for (size_t i = 0; i < pixels; ++i) {
                previous = uint8_t(previous + plane[i]);
                bytes[(i * channels + c) * 4 + k] = previous;
            }
        }
}

bool deflateBand(const uint8_t* raw, size_t rawSize, std::vector<uint8_t>& out)
{
    z_stream z {};
    if (deflateInit(&z, kLevel) != Z_OK)
        return false;
    // deflateBound leaves room for the worst case, so the single Z_FINISH call can complete the
    // stream.
    out.resize(deflateBound(&z, uLong(rawSize)));
    z.next_in = const_cast<Bytef*>(raw);
    z.avail_in = uInt(rawSize);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    out.shrink_to_fit(); // the bound is about the raw size: keep only what was written
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

// Exactly `rawSize` bytes from exactly `size` bytes of one zlib stream, or false.
bool inflateBand(const uint8_t* data, size_t size, uint8_t* raw, size_t rawSize)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = raw;
    // The largest band readHeader admits is 2^28 pixels of 12 bytes, 3221225472 bytes, which still
    // fits a 32-bit count.
    z.avail_out = uInt(rawSize);
    const int result = inflate(&z, Z_FINISH);
    // Z_STREAM_END also means the Adler-32 checksum matched; the other two tests refuse trailing
    // input and a band that came out short.
    const bool whole = result == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
    inflateEnd(&z);
    return whole;
}

template <typename P> std::vector<uint8_t> compressData(const _ImageData<P>& data, int profile)
{
    constexpr int channels = _ImageData<P>::channelCount;
    // The same limits as in readHeader, so nothing is written that reading would refuse for its
    // size. The product is widened first because 65536 * 65536 overflows int.
    if (data.isEmpty() || data.width() > ImageCompressorProxy::kMaxSide || data.height() > ImageCompressorProxy::kMaxSide
        || int64_t(data.width()) * data.height() > ImageCompressorProxy::kMaxPixels)
        return {};
    try {
        const size_t rowBytes = size_t(data.width()) * channels * 4;
        // As many whole rows as fit in kBandBytes. An RGB image 4096 wide has 49152 bytes per row,
        // so 1048576 / 49152 gives 21 rows.
        const uint32_t rowsPerBand = uint32_t(std::max<size_t>(1, std::min<size_t>(data.height(), kBandBytes / rowBytes)));
        // Rounded up: 100 rows at 21 per band make 120 / 21 = 5 bands, the last holding 16 rows.
        const uint32_t bands = uint32_t((size_t(data.height()) + rowsPerBand - 1) / rowsPerBand);
        // One slot per band, sized before the workers start, so they can fill slots without a
        // lock.
        std::vector<std::vector<uint8_t>> packed(bands);
        std::atomic<bool> failed { false };
        ThreadPool::shared().parallelFor(bands, 1, [&](size_t b0, size_t b1) {
            std::vector<uint8_t> raw;
            for (size_t b = b0; b < b1; ++b) {
                const int y0 = int(b * rowsPerBand);
                const int rows = std::min<int>(int(rowsPerBand), data.height() - y0);
                const size_t pixels = size_t(rows) * data.width();
                raw.resize(pixels * channels * 4);
                // Rows have no padding between them, so the pointer to row y0 covers the whole
                // band.
                shuffle(reinterpret_cast<const float*>(data.row(y0)), pixels, channels, raw.data());
                if (!deflateBand(raw.data(), raw.size(), packed[b]) || packed[b].size() > UINT32_MAX)
                    failed = true;
            }
        });
        if (failed)
            return {};
        size_t total = kHeaderSize + size_t(bands) * 4;
        for (const auto& p : packed)
            total += p.size();
        std::vector<uint8_t> out(total);
        uint8_t* h = out.data();
        std::memcpy(h, kMagic, 4);
        put16(h + 4, kVersion);
        put16(h + 6, uint16_t(channels));
        put32(h + 8, uint32_t(data.width()));
        put32(h + 12, uint32_t(data.height()));
        // The cast keeps the bit pattern of a negative profile; readHeader casts it back to
        // int32_t.
        put32(h + 16, uint32_t(profile));
        put32(h + 20, rowsPerBand);
        put32(h + 24, bands);
        put32(h + 28, 0);
        // Streams start right after the length table: with 5 bands, at 32 + 20 = 52.
        size_t at = kHeaderSize + size_t(bands) * 4;
        for (uint32_t b = 0; b < bands; ++b) {
            put32(h + kHeaderSize + b * 4, uint32_t(packed[b].size()));
            std::memcpy(h + at, packed[b].data(), packed[b].size());
            at += packed[b].size();
        }
        return out;
    } catch (...) {
        return {};
    }
}

// Checks everything the header and band table claim against limits and the payload.
bool readHeader(const uint8_t* bytes, size_t size, int channels, Header& h, std::vector<uint32_t>& lengths)
{
    // The size test must come before the reads that follow it, as it guarantees that all 32 header
    // bytes exist.
    if (!bytes || size < kHeaderSize || std::memcmp(bytes, kMagic, 4) != 0 || get16(bytes + 4) != kVersion)
        return false;
    h.channels = get16(bytes + 6);
    h.width = get32(bytes + 8);
    h.height = get32(bytes + 12);
    h.profile = int32_t(get32(bytes + 16));
    h.rowsPerBand = get32(bytes + 20);
    h.bands = get32(bytes + 24);
    if (h.channels != channels || get32(bytes + 28) != 0)
        return false;
    if (h.width < 1 || h.height < 1 || h.width > uint32_t(ImageCompressorProxy::kMaxSide)
        || h.height > uint32_t(ImageCompressorProxy::kMaxSide)
        || uint64_t(h.width) * h.height > uint64_t(ImageCompressorProxy::kMaxPixels))
        return false;
    if (!isSupportedColorProfile(h.profile))
        return false;
    // The band count must be exactly the rounded-up quotient. Every band then has at least one
    // row, and the subtraction for the last band below cannot wrap.
    if (h.rowsPerBand < 1 || h.rowsPerBand > h.height || h.bands != (uint64_t(h.height) + h.rowsPerBand - 1) / h.rowsPerBand)
        return false;
    const uint64_t tableEnd = kHeaderSize + uint64_t(h.bands) * 4;
    if (tableEnd > size)
        return false;
    lengths.resize(h.bands);
    uint64_t payload = 0;
    const uint64_t rowBytes = uint64_t(h.width) * channels * 4;
    for (uint32_t b = 0; b < h.bands; ++b) {
        const uint32_t length = get32(bytes + kHeaderSize + size_t(b) * 4);
        // The last band may be shorter. The test below lets an 8-byte stream claim at most 8 *
        // 1032 + 64 = 8320 raw bytes.
        const uint64_t rows = std::min<uint64_t>(h.rowsPerBand, h.height - uint64_t(b) * h.rowsPerBand);
        // A zlib stream is at least 8 bytes and cannot inflate beyond the deflate ratio.
        if (length < 8 || rows * rowBytes > uint64_t(length) * kMaxInflateRatio + 64)
            return false;
        lengths[b] = length;
        payload += length;
    }
    // Exact equality, together with the 8-byte minimum per stream, keeps the two header bytes read
    // for each band below inside the buffer.
    if (tableEnd + payload != size)
        return false;
    // The zlib header of every band (method, window, check bits), still before allocating.
    uint64_t at = tableEnd;
    for (uint32_t b = 0; b < h.bands; ++b) {
        const uint8_t cmf = bytes[at], flg = bytes[at + 1];
        // Low nibble 8 is deflate, high nibble up to 7 is a window of up to 32 KiB, and bit 0x20
        // would ask for a preset dictionary. The pair must divide by 31: 0x7801 is 30721 = 31 *
        // 991.
        if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20))
            return false;
        at += lengths[b];
    }
    return true;
}

template <typename P> std::shared_ptr<_ImageData<P>> uncompressData(const uint8_t* bytes, size_t size)
{
    constexpr int channels = _ImageData<P>::channelCount;
    try {
        Header h;
        std::vector<uint32_t> lengths;
        if (!readHeader(bytes, size, channels, h, lengths))
            return nullptr;
        auto out = std::make_shared<_ImageData<P>>(_Size<int>(int(h.width), int(h.height)),
                                                   ImageDataColorProfileType(h.profile));
        // Running sums of the lengths, worked out up front so that each worker can find its stream
        // without decoding earlier ones.
        std::vector<size_t> offsets(h.bands);
        size_t at = kHeaderSize + size_t(h.bands) * 4;
        for (uint32_t b = 0; b < h.bands; ++b) {
            offsets[b] = at;
            at += lengths[b];
        }
        std::atomic<bool> failed { false };
        ThreadPool::shared().parallelFor(h.bands, 1, [&](size_t b0, size_t b1) {
            std::vector<uint8_t> raw;
            // Once one band fails the whole image is dropped, so other workers stop before their
            // next band.
            for (size_t b = b0; b < b1 && !failed; ++b) {
                const int y0 = int(b * h.rowsPerBand);
                const int rows = std::min<int>(int(h.rowsPerBand), int(h.height) - y0);
                const size_t pixels = size_t(rows) * h.width;
                raw.resize(pixels * channels * 4);
                if (!inflateBand(bytes + offsets[b], lengths[b], raw.data(), raw.size())) {
                    failed = true;
                    return;
                }
                unshuffle(raw.data(), pixels, channels, reinterpret_cast<float*>(out->row(y0)));
            }
        });
        if (failed)
            return nullptr;
        return out;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

std::vector<uint8_t> ImageCompressorProxy::compress(const RGBImageData& data)
{
    // readHeader refuses unsupported profiles, so such data is turned away here instead of
    // becoming bytes that cannot be read back.
    if (!isSupportedColorProfile(data.colorProfile()))
        return {};
    return compressData(data, data.colorProfile());
}

std::vector<uint8_t> ImageCompressorProxy::compress(const std::shared_ptr<const RGBImageData>& data)
{
    return data ? compress(*data) : std::vector<uint8_t> {};
}

bool ImageCompressorProxy::compress(const RGBImageData& data, std::vector<uint8_t>& bytes)
{
    bytes = compress(data);
    return !bytes.empty();
}

bool ImageCompressorProxy::compress(const std::shared_ptr<const RGBImageData>& data, std::vector<uint8_t>& bytes)
{
    bytes = compress(data);
    return !bytes.empty();
}

std::shared_ptr<RGBImageData> ImageCompressorProxy::uncompress(const uint8_t* bytes, size_t size)
{
    // The pixel type sets the expected channel count to 3, so bytes made by compressMask are
    // refused.
    return uncompressData<PixelRGB<float>>(bytes, size);
}

std::vector<uint8_t> ImageCompressorProxy::compressMask(const MaskImage& mask)
{
    if (!isSupportedColorProfile(mask.colorProfile()))
        return {};
    return compressData(mask, mask.colorProfile());
}

std::vector<uint8_t> ImageCompressorProxy::compressMask(const std::shared_ptr<const MaskImage>& mask)
{
    // A null mask gives the same empty result as a failed compression.
    return mask ? compressMask(*mask) : std::vector<uint8_t> {};
}

std::shared_ptr<MaskImage> ImageCompressorProxy::uncompressMask(const uint8_t* bytes, size_t size)
{
    return uncompressData<float>(bytes, size);
}

} // namespace ravx
