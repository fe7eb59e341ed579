/*
 * Reads JPEG 2000 headers and pixels from a file held in memory, using OpenJPEG. Both entry points
 * open a Session, which feeds the bytes to the library through callbacks and parses the header. A
 * full decode first checks that the file is whole, picks a resolution level, lets the library
 * decode, then maps the integer components to float RGB. The order matters: the level can be
 * chosen only after the header is read and must be set before decoding starts.
 */
#include "ravx/io/Jpeg2000Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace ravx {

namespace {

const uint8_t kJp2Signature[12] = { 0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A };
const uint8_t kCodestreamSignature[4] = { 0xFF, 0x4F, 0xFF, 0x51 };

// The user data behind the stream callbacks: a view of the caller's bytes, which must outlive the
// session, and a read position kept between 0 and the size.
struct MemoryStream {
    std::span<const uint8_t> bytes;
    OPJ_OFF_T position = 0;
};

OPJ_SIZE_T readStream(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    const OPJ_OFF_T left = OPJ_OFF_T(s->bytes.size()) - s->position;
    // OpenJPEG takes -1, not 0, as the end of the stream.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T n = std::min<OPJ_SIZE_T>(size, OPJ_SIZE_T(left));
    std::memcpy(buffer, s->bytes.data() + s->position, n);
    s->position += OPJ_OFF_T(n);
    return n;
}
OPJ_OFF_T skipStream(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    // Clamped to the data, so the returned distance can be shorter than asked: skipping 50 with 20
    // bytes left moves 20.
    const OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(s->position + n, 0, OPJ_OFF_T(s->bytes.size()));
    const OPJ_OFF_T moved = target - s->position;
    s->position = target;
    return moved;
}
OPJ_BOOL seekStream(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (n < 0 || n > OPJ_OFF_T(s->bytes.size()))
        return OPJ_FALSE;
    s->position = n;
    return OPJ_TRUE;
}
// Swallows the library's messages; failures show only in its return values.
void quiet(const char*, void*) { }

struct CodecCloser {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamCloser {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageCloser {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// One decode's OpenJPEG handles. The stream keeps a pointer to `memory`, so a session must stay
// where it is once opened. Members go in reverse order, which frees the stream before the memory
// it reads from.
struct Session {
    MemoryStream memory;
    std::unique_ptr<opj_codec_t, CodecCloser> codec;
    std::unique_ptr<opj_stream_t, StreamCloser> stream;
    std::unique_ptr<opj_image_t, ImageCloser> image;
    int resolutions = 1;

    bool open(std::span<const uint8_t> file)
    {
        memory.bytes = file;
        // Files without the JP2 box signature are handed to the bare codestream decoder.
        const bool jp2 = file.size() >= 12 && std::memcmp(file.data(), kJp2Signature, 12) == 0;
        codec.reset(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
        if (!codec)
            return false;
        opj_set_error_handler(codec.get(), quiet, nullptr);
        opj_set_warning_handler(codec.get(), quiet, nullptr);
        opj_set_info_handler(codec.get(), quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters))
            return false;
        stream.reset(opj_stream_create(1 << 16, OPJ_TRUE));
        if (!stream)
            return false;
        // The null free function leaves `memory` owned by the session.
        opj_stream_set_user_data(stream.get(), &memory, nullptr);
        opj_stream_set_user_data_length(stream.get(), file.size());
        opj_stream_set_read_function(stream.get(), readStream);
        opj_stream_set_skip_function(stream.get(), skipStream);
        opj_stream_set_seek_function(stream.get(), seekStream);
        opj_image_t* raw = nullptr;
        if (!opj_read_header(stream.get(), codec.get(), &raw) || !raw)
            return false;
        image.reset(raw);
        // The info is a copy to be destroyed here. Only the first component's level count is kept,
        // and it stays 1 when there is none.
        if (opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get())) {
            if (info->m_default_tile_info.tccp_info)
                resolutions = int(std::max<OPJ_UINT32>(1, info->m_default_tile_info.tccp_info[0].numresolutions));
            opj_destroy_cstr_info(&info);
        }
        return image->numcomps > 0 && image->x1 > image->x0 && image->y1 > image->y0;
    }
    int width() const { return int(image->x1 - image->x0); }
    int height() const { return int(image->y1 - image->y0); }
};

// The sample of `c` nearest to output pixel (x, y), scaled to 0..1; a component without data gives
// 0.
float componentValue(const opj_image_comp_t& c, int x, int y, int width, int height)
{
    if (c.w == 0 || c.h == 0 || !c.data)
        return 0.0f;
    // Components may be subsampled, so the position is scaled to their own grid: x = 5 of width 8
    // in a component 4 wide reads column 5 * 4 / 8 = 2. The 64-bit product cannot overflow.
    const OPJ_UINT32 cx = std::min<OPJ_UINT32>(OPJ_UINT32(int64_t(x) * c.w / width), c.w - 1);
    const OPJ_UINT32 cy = std::min<OPJ_UINT32>(OPJ_UINT32(int64_t(y) * c.h / height), c.h - 1);
    const int prec = std::clamp<int>(int(c.prec), 1, 31);
    const double maxValue = double((int64_t(1) << prec) - 1);
    double v = c.data[size_t(cy) * c.w + cx];
    // Signed samples are shifted up by half the range: at 8 bits, -128 becomes 0 and 127 becomes
    // 255.
    if (c.sgnd)
        v += double(int64_t(1) << (prec - 1));
    return float(std::clamp(v / maxValue, 0.0, 1.0));
}

uint64_t bigEndian(const uint8_t* p, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// OpenJPEG decodes what a cut-short file holds and calls it a success; a read
// here wants the whole picture, so the file must be whole: every top-level box
// inside the file, and the codestream closed by its end marker.
bool isComplete(std::span<const uint8_t> file)
{
    const auto endsCodestream = [](std::span<const uint8_t> cs) {
        return cs.size() >= 2 && cs[cs.size() - 2] == 0xFF && cs[cs.size() - 1] == 0xD9;
    };
    // Compares four bytes before looking at any length, so `file` must hold at least that many.
    if (std::memcmp(file.data(), kCodestreamSignature, 4) == 0)
        return endsCodestream(file);
    uint64_t at = 0;
    bool sawCodestream = false;
    while (at < file.size()) {
        if (file.size() - at < 8)
            return false;
        // Box lengths count their own header. A length of 1 means that the real one follows as 64
        // bits, which makes the header 16 bytes; 0 means that the box runs to the end of the file.
        uint64_t length = bigEndian(file.data() + at, 4);
        uint64_t header = 8;
        if (length == 1) {
            if (file.size() - at < 16)
                return false;
            length = bigEndian(file.data() + at + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = file.size() - at;
        }
        // A length below the header size could not hold the box. Comparing with the bytes left,
        // rather than adding to `at`, keeps a huge 64-bit length from wrapping around.
        if (length < header || length > file.size() - at)
            return false;
        if (std::memcmp(file.data() + at + 4, "jp2c", 4) == 0) {
            if (!endsCodestream(file.subspan(at + header, length - header)))
                return false;
            sawCodestream = true;
        }
        at += length;
    }
    return sawCodestream;
}

} // namespace

// Skips the completeness check, so a cut-short file can still report its size here and then fail
// to decode.
bool readJpeg2000Info(std::span<const uint8_t> file, ImageFileInfo& info)
{
    Session s;
    if (!isJpeg2000(file) || !s.open(file))
        return false;
    info.width = s.width();
    info.height = s.height();
    info.bitsPerSample = int(s.image->comps[0].prec);
    return info.valid();
}

DecodedImage decodeJpeg2000(std::span<const uint8_t> file, const DecodeRequest& request)
{
    Session s;
    if (!isJpeg2000(file) || !isComplete(file) || !s.open(file) || !acceptableImageSize(s.width(), s.height()))
        return {};
    // Number of halvings that still leave the longest side at or above the request, at most one
    // less than the levels stored. For 6000 pixels and a request of 1000, 3000 and 1500 pass but
    // 750 does not, so it ends at 2.
    int reduce = 0;
    if (request.longestSide > 0) {
        const int longest = std::max(s.width(), s.height());
        while (reduce + 1 < s.resolutions && (longest >> (reduce + 1)) >= request.longestSide)
            ++reduce;
    }
    if (reduce > 0)
        opj_set_decoded_resolution_factor(s.codec.get(), OPJ_UINT32(reduce));
    opj_codec_set_threads(s.codec.get(), int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
    // The library call is not interrupted, so cancelling is tested on both sides of it.
    if (request.cancelled() || !opj_decode(s.codec.get(), s.stream.get(), s.image.get())
        || !opj_end_decompress(s.codec.get(), s.stream.get()) || request.cancelled())
        return {};
    const opj_image_t& img = *s.image;
    const opj_image_comp_t& first = img.comps[0];
    // The first component's decoded size sets the result's, since the level reduction and any
    // subsampling make it differ from the session's width and height. The other components are
    // sampled onto this grid.
    const int w = int(first.w), h = int(first.h);
    if (!acceptableImageSize(w, h))
        return {};
    DecodedImage result;
    result.bitsPerSample = int(first.prec);
    result.pixels = RGBImageData(_Size<int>(w, h), ColorProfileSRGB);
    // One or two components are read as grey from the first; those past the third are ignored.
    const bool colour = img.numcomps >= 3;
    const bool ycc = colour && img.color_space == OPJ_CLRSPC_SYCC;
    for (int y = 0; y < h; ++y) {
        if ((y & 31) == 0 && request.cancelled())
            return {};
        PixelRGB<float>* out = result.pixels.row(y);
        for (int x = 0; x < w; ++x) {
            const float a = componentValue(img.comps[0], x, y, w, h);
            if (!colour) {
                out[x] = { a, a, a };
                continue;
            }
            const float b = componentValue(img.comps[1], x, y, w, h), c = componentValue(img.comps[2], x, y, w, h);
            if (ycc) {
                // Chroma is stored around the middle of the range, so 0.5 is neutral. The sums are
                // not clamped: a = 1 with cr = 0.5 gives a red of 1.701.
                const float cb = b - 0.5f, cr = c - 0.5f;
                out[x] = { a + 1.402f * cr, a - 0.344136f * cb - 0.714136f * cr, a + 1.772f * cb };
            } else {
                out[x] = { a, b, c };
            }
        }
    }
    // An ICC header alone takes 128 bytes, so anything up to that size holds no usable profile.
    // The pixels are not converted with it here.
    if (img.icc_profile_buf && img.icc_profile_len > 128)
        result.iccProfile.assign(img.icc_profile_buf, img.icc_profile_buf + img.icc_profile_len);
    return result;
}

} // namespace ravx
