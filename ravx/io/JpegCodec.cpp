#include "ravx/io/JpegCodec.h"

#include "ravx/core/ColorTransform.h"

#include "ravx/core/ThreadPool.h"
#include "ravx/io/Orientation.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace ravx {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void errorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A file cut short decodes to grey in libjpeg; here it is a failed read.
void onMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void silenceOutput(j_common_ptr) { }

// Everything the decode keeps across a longjmp lives here, outside the function
// that calls setjmp, so an error jump skips no destructor.
struct JpegJob {
    std::span<const uint8_t> file;
    const DecodeRequest* request = nullptr;
    bool headerOnly = false;
    ImageFileInfo info;
    DecodedImage result;
    std::vector<uint8_t> row;
    std::vector<uint8_t> exif;
    bool cancelled = false;
    bool cmyk = false;
    bool invertedCmyk = false;
};

const float* byteToUnit()
{
    static const auto table = [] {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = float(i) / 255.0f;
        return t;
    }();
    return table.data();
}

void collectExif(jpeg_decompress_struct& cinfo, JpegJob& job)
{
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            job.exif.assign(m->data + 6, m->data + m->data_length);
            return;
        }
    }
}

// Runs with only trivially destructible locals: the error handler jumps back here.
bool runJob(JpegJob& job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.emit_message = onMessage;
    err.base.output_message = silenceOutput;
    JOCTET* icc = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(icc);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, job.file.data(), static_cast<unsigned long>(job.file.size()));
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    collectExif(cinfo, job);
    job.info.width = int(cinfo.image_width);
    job.info.height = int(cinfo.image_height);
    job.info.bitsPerSample = cinfo.data_precision;
    job.info.orientation = orientationFromExifBlock(job.exif);
    if (job.headerOnly || !acceptableImageSize(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return job.headerOnly;
    }

    // The smallest DCT scale whose result still covers the requested side.
    const int wanted = job.request->longestSide;
    const unsigned longest = std::max(cinfo.image_width, cinfo.image_height);
    cinfo.scale_num = 8;
    cinfo.scale_denom = 8;
    if (wanted > 0)
        for (unsigned num = 1; num < 8; ++num)
            if ((longest * num + 7) / 8 >= unsigned(wanted)) {
                cinfo.scale_num = num;
                break;
            }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.dct_method = JDCT_ISLOW;
    unsigned int iccLength = 0;
    jpeg_read_icc_profile(&cinfo, &icc, &iccLength);
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    const int channels = cinfo.output_components;
    job.result.pixels = RGBImageData(_Size<int>(w, h), ColorProfileSRGB);
    if (icc && iccLength)
        job.result.iccProfile.assign(icc, icc + iccLength);
    std::free(icc);
    icc = nullptr;
    // libjpeg decodes serially; the bytes are kept whole and turned into floats
    // afterwards on every core.
    if (channels != (cmyk ? 4 : 3)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const size_t stride = size_t(w) * size_t(channels);
    job.row.resize(stride * size_t(h));
    while (cinfo.output_scanline < cinfo.output_height) {
        if (job.request->cancelled()) {
            job.cancelled = true;
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        JSAMPROW rows[16];
        const int y = int(cinfo.output_scanline);
        const int count = std::min(16, h - y);
        for (int i = 0; i < count; ++i)
            rows[i] = job.row.data() + stride * size_t(y + i);
        jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count));
    }
    job.cmyk = cmyk;
    job.invertedCmyk = cinfo.saw_Adobe_marker;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void convertRows(JpegJob& job)
{
    RGBImageData& pixels = job.result.pixels;
    const int w = pixels.width();
    const size_t stride = size_t(w) * (job.cmyk ? 4 : 3);
    const float* unit = byteToUnit();
    // A CMYK file's own profile says what its inks look like; the result is then working RGB.
    std::shared_ptr<EmbeddedProfileTransform> cmykProfile;
    if (job.cmyk && !job.result.iccProfile.empty())
        cmykProfile = EmbeddedProfileTransform::toWorking(job.result.iccProfile, EmbeddedProfileTransform::CMYK);
    if (cmykProfile) {
        pixels.setColorProfile(ColorProfileWorking);
        job.result.inWorkingSpace = true;
    }
    parallelForRows(pixels.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* in = job.row.data() + stride * size_t(y);
            PixelRGB<float>* out = pixels.row(y);
            if (!job.cmyk) {
                for (int x = 0; x < w; ++x)
                    out[x] = { unit[in[3 * x]], unit[in[3 * x + 1]], unit[in[3 * x + 2]] };
                continue;
            }
            if (cmykProfile) {
                // Ink amounts, 0 none to 1 full; Adobe writes them inverted.
                std::vector<float> inks(size_t(w) * 4);
                for (size_t i = 0; i < inks.size(); ++i)
                    inks[i] = job.invertedCmyk ? 1.0f - unit[in[i]] : unit[in[i]];
                cmykProfile->apply(inks.data(), out, size_t(w));
                continue;
            }
            // Adobe writes CMYK inverted; without a profile a plain conversion is the best guess.
            for (int x = 0; x < w; ++x) {
                float c = unit[in[4 * x]], m = unit[in[4 * x + 1]], ye = unit[in[4 * x + 2]], k = unit[in[4 * x + 3]];
                if (!job.invertedCmyk) {
                    c = 1 - c;
                    m = 1 - m;
                    ye = 1 - ye;
                    k = 1 - k;
                }
                out[x] = { c * k, m * k, ye * k };
            }
        }
    });
    std::vector<uint8_t>().swap(job.row);
}

} // namespace

bool readJpegInfo(std::span<const uint8_t> file, ImageFileInfo& info)
{
    JpegJob job;
    job.file = file;
    job.headerOnly = true;
    if (file.size() < 4 || !runJob(job))
        return false;
    info = job.info;
    return info.valid();
}

DecodedImage decodeJpeg(std::span<const uint8_t> file, const DecodeRequest& request)
{
    JpegJob job;
    job.file = file;
    job.request = &request;
    if (file.size() < 4 || !runJob(job))
        return {};
    convertRows(job);
    job.result.bitsPerSample = job.info.bitsPerSample;
    job.result.orientation = job.info.orientation;
    return std::move(job.result);
}

std::vector<uint8_t> jpegExifBlock(std::span<const uint8_t> file)
{
    JpegJob job;
    job.file = file;
    job.headerOnly = true;
    if (file.size() < 4 || !runJob(job))
        return {};
    return std::move(job.exif);
}

} // namespace ravx
