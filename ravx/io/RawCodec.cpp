#include "ravx/io/RawCodec.h"

#include "ravx/core/ThreadPool.h"
#include "ravx/io/JpegCodec.h"
#include "ravx/io/TemperatureTint.h"
#include "ravx/io/WorkingSpace.h"

#include <libraw/libraw.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ravx {

namespace {

void quietData(void*, const char*, const int) { }
void quietMemory(void*, const char*, const char*) { }

int progress(void* data, enum LibRaw_progress, int, int)
{
    const auto* request = static_cast<const DecodeRequest*>(data);
    return request && request->cancelled() ? 1 : 0;
}

// LibRaw keeps a pointer to the buffer; it must stay alive while the object lives.
std::unique_ptr<LibRaw> openRaw(std::span<const uint8_t> file, const DecodeRequest* request)
{
    if (file.size() < 16)
        return nullptr;
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    raw->set_dataerror_handler(quietData, nullptr);
    raw->set_memerror_handler(quietMemory, nullptr);
    if (request)
        raw->set_progress_handler(progress, const_cast<DecodeRequest*>(request));
    if (raw->open_buffer(const_cast<uint8_t*>(file.data()), file.size()) != LIBRAW_SUCCESS)
        return nullptr;
    const auto& s = raw->imgdata.sizes;
    if (!acceptableImageSize(s.raw_width, s.raw_height) || !acceptableImageSize(s.width, s.height))
        return nullptr;
    return raw;
}

int bitsOfMaximum(unsigned maximum)
{
    int bits = 0;
    while (maximum > 0 && bits < 32) {
        ++bits;
        maximum >>= 1;
    }
    return bits ? bits : 16;
}

} // namespace

int orientationFromLibRawFlip(int flip)
{
    switch (flip) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 3;
    case 4: return 5;
    case 5: return 8;
    case 6: return 6;
    case 7: return 7;
    default: return 1;
    }
}

bool readRawInfo(std::span<const uint8_t> file, ImageFileInfo& info)
{
    try {
        auto raw = openRaw(file, nullptr);
        if (!raw)
            return false;
        info.width = raw->imgdata.sizes.width;
        info.height = raw->imgdata.sizes.height;
        info.orientation = orientationFromLibRawFlip(raw->imgdata.sizes.flip);
        info.bitsPerSample = bitsOfMaximum(raw->imgdata.color.maximum);
        return info.valid();
    } catch (...) {
        return false;
    }
}

DecodedImage decodeRawThumbnail(std::span<const uint8_t> file, int minimumLongestSide, const DecodeRequest& request)
{
    try {
        auto raw = openRaw(file, &request);
        if (!raw || raw->unpack_thumb() != LIBRAW_SUCCESS)
            return {};
        const auto& t = raw->imgdata.thumbnail;
        if (!t.thumb || t.tlength == 0 || std::max(t.twidth, t.theight) < minimumLongestSide)
            return {};
        DecodedImage result;
        if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
            result = decodeJpeg(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.thumb), t.tlength), request);
        } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && uint64_t(t.twidth) * t.theight * 3 <= t.tlength
                   && acceptableImageSize(t.twidth, t.theight)) {
            result.pixels = RGBImageData(_Size<int>(t.twidth, t.theight), ColorProfileSRGB);
            const auto* in = reinterpret_cast<const uint8_t*>(t.thumb);
            float* out = &result.pixels.data()->r;
            for (size_t i = 0, n = size_t(t.twidth) * t.theight * 3; i < n; ++i)
                out[i] = in[i] / 255.0f;
        }
        if (result.isEmpty() || std::max(result.pixels.width(), result.pixels.height()) < minimumLongestSide)
            return {};
        // The preview is stored as the sensor sees it; the camera's flip turns it.
        if (result.orientation == 1)
            result.orientation = orientationFromLibRawFlip(raw->imgdata.sizes.flip);
        result.bitsPerSample = 8;
        return result;
    } catch (...) {
        return {};
    }
}

namespace {

// Camera RGB -> linear sRGB (LibRaw's matrix) -> working space, as one matrix.
void cameraToWorking(const LibRaw& raw, float m[3][3])
{
    const auto& toWorking = linearSRGBToWorkingMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += double(toWorking[i][k]) * raw.imgdata.color.rgb_cam[k][j];
            m[i][j] = float(v);
        }
}

// The fast road's half-size picture straight from the unpacked mosaic: each 2 x 2
// block of a Bayer sensor gives one pixel (black subtracted, white balanced and
// clipped as LibRaw does, the two greens averaged), in parallel. LibRaw's own
// half-size road runs its whole pipeline on one core; this is several times
// quicker. Other sensors (X-Trans, four colours, linear DNG) answer empty and
// take LibRaw's road.
DecodedImage binBayerHalfSize(LibRaw& raw, const DecodeRequest& request)
{
    const auto& sizes = raw.imgdata.sizes;
    const auto& color = raw.imgdata.color;
    const auto& idata = raw.imgdata.idata;
    const uint16_t* mosaic = raw.imgdata.rawdata.raw_image;
    if (!mosaic || idata.colors != 3 || idata.filters < 1000 || sizes.raw_pitch < 2u * sizes.raw_width
        || sizes.top_margin + sizes.height > sizes.raw_height || sizes.left_margin + sizes.width > sizes.raw_width)
        return {};
    const int w = sizes.width / 2, h = sizes.height / 2;
    if (w < 1 || h < 1)
        return {};
    float mul[4];
    const float* source = request.rawDevelop ? color.cam_mul : color.pre_mul;
    for (int c = 0; c < 4; ++c)
        mul[c] = source[c > 2 ? 1 : c];
    if (request.rawDevelop && !(mul[0] > 0 && mul[1] > 0 && mul[2] > 0))
        for (int c = 0; c < 3; ++c)
            mul[c] = color.pre_mul[c];
    if (!(mul[0] > 0 && mul[1] > 0 && mul[2] > 0))
        mul[0] = mul[1] = mul[2] = 1;
    const float smallest = std::min({ mul[0], mul[1], mul[2] });
    // Colour of each site of the 2 x 2 block and its black level.
    int site[2][2];
    float black[2][2];
    int counts[3] = { 0, 0, 0 };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            int k = raw.COLOR(r, c);
            if (k == 3)
                k = 1; // the second green
            if (k < 0 || k > 2)
                return {};
            site[r][c] = k;
            ++counts[k];
            float b = float(color.black) + float(color.cblack[raw.COLOR(r, c) & 3]);
            const unsigned pr = color.cblack[4], pc = color.cblack[5];
            if (pr && pc && pr * pc <= LIBRAW_CBLACK_SIZE - 6)
                b += float(color.cblack[6 + (r % pr) * pc + (c % pc)]);
            black[r][c] = b;
        }
    if (counts[0] != 1 || counts[1] != 2 || counts[2] != 1 || color.maximum == 0)
        return {};
    float gain[2][2];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const float range = float(color.maximum) - black[r][c];
            if (!(range > 0))
                return {};
            gain[r][c] = mul[site[r][c]] / smallest / range;
        }
    float m[3][3];
    cameraToWorking(raw, m);
    DecodedImage result;
    result.pixels = RGBImageData(_Size<int>(w, h), ColorProfileWorking);
    result.inWorkingSpace = true;
    const size_t pitch = sizes.raw_pitch / 2;
    parallelForRows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint16_t* rows[2] = { mosaic + (sizes.top_margin + 2 * size_t(y)) * pitch + sizes.left_margin,
                                        mosaic + (sizes.top_margin + 2 * size_t(y) + 1) * pitch + sizes.left_margin };
            PixelRGB<float>* out = result.pixels.row(y);
            for (int x = 0; x < w; ++x) {
                float v[3] = { 0, 0, 0 };
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 2; ++c) {
                        const float value = (float(rows[r][2 * x + c]) - black[r][c]) * gain[r][c];
                        v[site[r][c]] += std::clamp(value, 0.0f, 1.0f);
                    }
                v[1] *= 0.5f;
                out[x] = { m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                           m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                           m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2] };
            }
        }
    });
    return result;
}

} // namespace

DecodedImage decodeRaw(std::span<const uint8_t> file, const DecodeRequest& request)
{
    try {
        auto raw = openRaw(file, &request);
        if (!raw)
            return {};
        const auto& sizes = raw->imgdata.sizes;
        // LibRaw's OpenMP team (one per calling thread) meets at a barrier after every small
        // step; on a busy machine a full team waits there for its descheduled members, which
        // turns a small development from milliseconds into seconds. One thread per megapixel.
        omp_set_num_threads(std::clamp(int(int64_t(sizes.width) * sizes.height >> 20), 1, omp_get_num_procs()));
        if (request.fastRawPreview) {
            const int longest = std::max<int>(sizes.width, sizes.height);
            const int wanted = request.longestSide > 0 ? request.longestSide : longest / 2;
            DecodedImage preview = decodeRawThumbnail(file, std::min(wanted, longest), request);
            if (request.cancelled())
                return {};
            if (!preview.isEmpty()) {
                preview.loadState = ImageLoadStatePreview;
                preview.fullSize = { sizes.width, sizes.height };
                return preview;
            }
        }
        auto& p = raw->imgdata.params;
        p.output_color = 0; // camera colour: the matrix is applied below, in float, without clipping
        p.gamm[0] = p.gamm[1] = 1.0;
        p.no_auto_bright = 1;
        p.output_bps = 16;
        p.use_camera_wb = request.rawDevelop ? 1 : 0;
        p.use_camera_matrix = 1;
        p.user_qual = 3; // AHD
        p.half_size = request.fastRawPreview ? 1 : 0;
        p.threshold = request.fineDenoise ? 50.0f : 0.0f;
        if (raw->unpack() != LIBRAW_SUCCESS || request.cancelled())
            return {};
        // No range between black and white holds no picture, and LibRaw's noise reduction
        // never ends on it (it doubles a zero range until it is large).
        if (raw->imgdata.color.maximum <= raw->imgdata.color.black)
            return {};
        if (request.fastRawPreview) {
            DecodedImage binned = binBayerHalfSize(*raw, request);
            if (!binned.isEmpty()) {
                binned.bitsPerSample = bitsOfMaximum(raw->imgdata.color.maximum);
                binned.orientation = orientationFromLibRawFlip(sizes.flip);
                binned.loadState = ImageLoadStateHalfSize;
                binned.fullSize = { sizes.width, sizes.height };
                return request.cancelled() ? DecodedImage {} : binned;
            }
        }
        // The sensor's size before processing: a half-size decode halves the sides in place.
        const _Size<int> fullSize { sizes.width, sizes.height };
        if (raw->dcraw_process() != LIBRAW_SUCCESS || request.cancelled())
            return {};
        // The processed buffer is width x height. Wavelet denoise runs on a shrunk copy that is
        // grown back before demosaicing, and LibRaw leaves iwidth/iheight at the shrunk size.
        const int w = sizes.width, h = sizes.height;
        const auto* image = raw->imgdata.image;
        if (!image || !acceptableImageSize(w, h))
            return {};

        float m[3][3];
        cameraToWorking(*raw, m);
        DecodedImage result;
        result.pixels = RGBImageData(_Size<int>(w, h), ColorProfileWorking);
        result.inWorkingSpace = true;
        result.bitsPerSample = bitsOfMaximum(raw->imgdata.color.maximum);
        result.orientation = orientationFromLibRawFlip(sizes.flip);
        if (p.half_size) {
            result.loadState = ImageLoadStateHalfSize;
            result.fullSize = fullSize;
        }
        const float scale = 1.0f / 65535.0f;
        parallelForRows(h, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const auto* in = image + size_t(y) * size_t(w);
                PixelRGB<float>* out = result.pixels.row(y);
                for (int x = 0; x < w; ++x) {
                    const float r = in[x][0] * scale, g = in[x][1] * scale, b = in[x][2] * scale;
                    out[x] = { m[0][0] * r + m[0][1] * g + m[0][2] * b, m[1][0] * r + m[1][1] * g + m[1][2] * b,
                               m[2][0] * r + m[2][1] * g + m[2][2] * b };
                }
            }
        });
        if (request.cancelled())
            return {};
        return result;
    } catch (...) {
        return {};
    }
}

std::optional<TemperatureTint> readRawTemperatureTint(std::span<const uint8_t> file)
{
    try {
        auto raw = openRaw(file, nullptr);
        if (!raw)
            return std::nullopt;
        const auto& c = raw->imgdata.color;
        for (int i = 0; i < 3; ++i)
            if (!(c.cam_mul[i] > 0 && c.pre_mul[i] > 0))
                return std::nullopt;
        // The scene's neutral in the daylight-balanced camera space LibRaw's matrix
        // expects: what the as-shot multipliers turn grey, relative to daylight.
        double neutral[3];
        for (int i = 0; i < 3; ++i)
            neutral[i] = (double(c.pre_mul[i]) / c.cam_mul[i]) / (double(c.pre_mul[1]) / c.cam_mul[1]);
        double srgb[3];
        for (int i = 0; i < 3; ++i)
            srgb[i] = c.rgb_cam[i][0] * neutral[0] + c.rgb_cam[i][1] * neutral[1] + c.rgb_cam[i][2] * neutral[2];
        return temperatureTintOfLinearSRGB(srgb);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace ravx
