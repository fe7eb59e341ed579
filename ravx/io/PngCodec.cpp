/*
 * Reads PNG headers and decodes PNG pixels to float RGB through libpng. Both entry points check
 * the signature, fill a job and hand it to one routine, which stops after the header or goes on to
 * the rows. libpng pulls its bytes from the job's span through a callback, and its errors jump
 * back into that routine, which frees the libpng structs and returns false.
 */
#include "ravx/io/PngCodec.h"

#include "ravx/io/Orientation.h"

#include <png.h>

#include <cstring>

namespace ravx {

namespace {

// Lives in the caller's frame, so its vectors are still destroyed normally after a libpng error
// jumps out of the decoding calls.
struct PngJob {
    std::span<const uint8_t> file;
    size_t position = 0;
    const DecodeRequest* request = nullptr;
    bool headerOnly = false;
    ImageFileInfo info;
    DecodedImage result;
    std::vector<uint8_t> buffer;
    std::vector<png_bytep> rows;
};

void readData(png_structp png, png_bytep out, png_size_t length)
{
    // `position` never passes the end of the file, so the subtraction can't wrap.
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (job->file.size() - job->position < length)
        png_error(png, "file cut short");
    std::memcpy(out, job->file.data() + job->position, length);
    job->position += length;
}

// libpng requires an error handler not to return; this one lands in the setjmp branch of runJob.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) { }

// Only trivially destructible locals: libpng's errors jump back into this frame.
bool runJob(PngJob& job)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, readData);
    png_set_user_limits(png, kMaxDecodeSide, kMaxDecodeSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    job.info.width = int(width);
    job.info.height = int(height);
    // Depths 1, 2 and 4 count as 8, since decoding expands them to whole bytes.
    job.info.bitsPerSample = depth == 16 ? 16 : 8;
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif && exifLength)
        job.info.orientation = orientationFromExifBlock(std::span<const uint8_t>(exif, exifLength));
    // A header-only job has no request, so it must leave before the row loop reads `request`. An
    // unacceptable size fails a decode but not a header query.
    if (job.headerOnly || !acceptableImageSize(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return job.headerOnly;
    }
    png_charp iccName = nullptr;
    int compression = 0;
    png_bytep iccData = nullptr;
    png_uint_32 iccLength = 0;
    if (png_get_iCCP(png, info, &iccName, &compression, &iccData, &iccLength) && iccData && iccLength)
        job.result.iccProfile.assign(iccData, iccData + iccLength);

    // Palette, low-depth gray and transparency are expanded first, then alpha is dropped and gray
    // tripled, so every colour type should arrive as three channels.
    png_set_expand(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    // PNG stores 16-bit samples high byte first; the swap lets a little-endian machine read them
    // as uint16_t.
    if (depth == 16)
        png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const bool wide = png_get_bit_depth(png, info) == 16;
    // The loops below read width * 3 samples per row, so any other layout goes to the error
    // branch.
    if (png_get_channels(png, info) != 3 || rowBytes < size_t(width) * (wide ? 6 : 3))
        png_longjmp(png, 1);

    job.result.pixels = RGBImageData(_Size<int>(int(width), int(height)), ColorProfileSRGB);
    job.result.bitsPerSample = wide ? 16 : 8;
    job.result.orientation = job.info.orientation;
    // Interlaced images need all rows at once; plain ones go row by row.
    const bool whole = passes > 1;
    // At 1000 x 800 in 8-bit RGB this is 3000 bytes for a plain image and 2,400,000 for an
    // interlaced one.
    job.buffer.resize(rowBytes * (whole ? height : 1));
    if (whole) {
        job.rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            job.rows[y] = job.buffer.data() + rowBytes * y;
        png_read_image(png, job.rows.data());
    }
    // Full scale maps to 1.0, and an 8-bit 51 becomes 0.2. The file's tone encoding is kept.
    const float scale = wide ? 1.0f / 65535.0f : 1.0f / 255.0f;
    for (png_uint_32 y = 0; y < height; ++y) {
        // Cancellation is polled every 16 rows; an interlaced image has already been read in full
        // by then.
        if ((y & 15) == 0 && job.request->cancelled()) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        png_bytep row = whole ? job.rows[y] : job.buffer.data();
        if (!whole)
            png_read_row(png, row, nullptr);
        float* out = &job.result.pixels.row(int(y))->r;
        const size_t n = size_t(width) * 3;
        if (wide) {
            const uint16_t* in = reinterpret_cast<const uint16_t*>(row);
            for (size_t i = 0; i < n; ++i)
                out[i] = float(in[i]) * scale;
        } else {
            for (size_t i = 0; i < n; ++i)
                out[i] = float(row[i]) * scale;
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool readPngInfo(std::span<const uint8_t> file, ImageFileInfo& info)
{
    PngJob job;
    job.file = file;
    job.headerOnly = true;
    // The length test comes first because png_sig_cmp reads eight bytes. It doesn't move
    // `position`, so libpng reads the signature again itself.
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0 || !runJob(job))
        return false;
    info = job.info;
    return info.valid();
}

DecodedImage decodePng(std::span<const uint8_t> file, const DecodeRequest& request)
{
    PngJob job;
    job.file = file;
    job.request = &request;
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0 || !runJob(job))
        return {};
    return std::move(job.result);
}

} // namespace ravx
