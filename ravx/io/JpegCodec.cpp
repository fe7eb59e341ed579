#include "ravx/io/JpegCodec.h"

#include "ravx/core/ColorTransform.h"

#include "ravx/core/ThreadPool.h"
#include "ravx/io/Orientation.h"
#include "ravx/io/WorkingSpace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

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

void configureErrors(ErrorManager& err, j_common_ptr cinfo)
{
    cinfo->err = jpeg_std_error(&err.base);
    err.base.error_exit = errorExit;
    err.base.emit_message = onMessage;
    err.base.output_message = silenceOutput;
}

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

// How decoded 8-bit rows become the result's floats.
enum class RowMode {
    Working,     // sRGB (no profile): straight to working values
    Plain,       // the file's own RGB encoding, 0..1; its profile is applied later
    CmykProfile, // inks through the file's CMYK profile into working values
    CmykPlain,   // inks by the plain conversion
};

struct RowConverter {
    RowMode mode = RowMode::Plain;
    bool invertedCmyk = false;
    std::shared_ptr<EmbeddedProfileTransform> cmykProfile;

    void operator()(const uint8_t* in, PixelRGB<float>* out, int w) const
    {
        const float* unit = byteToUnit();
        switch (mode) {
        case RowMode::Working:
            srgb8ToWorking(in, 3, size_t(w), out);
            return;
        case RowMode::Plain:
            for (int x = 0; x < w; ++x)
                out[x] = { unit[in[3 * x]], unit[in[3 * x + 1]], unit[in[3 * x + 2]] };
            return;
        case RowMode::CmykProfile: {
            // Ink amounts, 0 none to 1 full; Adobe writes them inverted.
            std::vector<float> inks(size_t(w) * 4);
            for (size_t i = 0; i < inks.size(); ++i)
                inks[i] = invertedCmyk ? 1.0f - unit[in[i]] : unit[in[i]];
            cmykProfile->apply(inks.data(), out, size_t(w));
            return;
        }
        case RowMode::CmykPlain:
            // Adobe writes CMYK inverted; without a profile a plain conversion is the best guess.
            for (int x = 0; x < w; ++x) {
                float c = unit[in[4 * x]], m = unit[in[4 * x + 1]], ye = unit[in[4 * x + 2]], k = unit[in[4 * x + 3]];
                if (!invertedCmyk) {
                    c = 1 - c;
                    m = 1 - m;
                    ye = 1 - ye;
                    k = 1 - k;
                }
                out[x] = { c * k, m * k, ye * k };
            }
            return;
        }
    }
};

// The serial road's rows go to the pool in chunks while libjpeg decodes the next ones, so the
// conversion to floats (and the first touch of the result's pages) hides behind the decode,
// and only a few chunks of 8-bit rows exist at a time.
class RowHandOver {
public:
    RowHandOver(const RowConverter& convert, RGBImageData& pixels, int channels, int chunkRows, int chunks)
        : m_state(std::make_shared<State>())
    {
        m_state->convert = &convert;
        m_state->pixels = &pixels;
        m_state->stride = size_t(pixels.width()) * size_t(channels);
        m_chunkRows = chunkRows;
        m_state->buffers.resize(size_t(chunks));
        for (std::vector<uint8_t>& b : m_state->buffers) {
            b.resize(m_state->stride * size_t(chunkRows));
            m_state->free.push_back(b.data());
        }
    }
    ~RowHandOver() { finish(); }
    RowHandOver(const RowHandOver&) = delete;
    RowHandOver& operator=(const RowHandOver&) = delete;

    int chunkRows() const { return m_chunkRows; }
    size_t stride() const { return m_state->stride; }

    // A chunk to decode into; when every chunk is still waiting, the decoder converts one itself.
    uint8_t* nextChunk()
    {
        std::unique_lock lock(m_state->mutex);
        while (m_state->free.empty())
            if (!runOne(*m_state, lock))
                m_state->changed.wait(lock);
        uint8_t* chunk = m_state->free.back();
        m_state->free.pop_back();
        return chunk;
    }

    // Rows [y, y + count) of the result are decoded in `chunk`.
    void handOver(uint8_t* chunk, int y, int count)
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->queued.push_back({ chunk, y, count });
        }
        // The task holds the state, never this object: it may start after the decode is over.
        ThreadPool::shared().submit([state = m_state] {
            std::unique_lock lock(state->mutex);
            runOne(*state, lock);
        });
    }

    // Every handed-over row converted.
    void finish()
    {
        std::unique_lock lock(m_state->mutex);
        while (!m_state->queued.empty() || m_state->running > 0)
            if (!runOne(*m_state, lock))
                m_state->changed.wait(lock);
    }

private:
    struct Item {
        uint8_t* chunk;
        int y, count;
    };
    struct State {
        const RowConverter* convert = nullptr;
        RGBImageData* pixels = nullptr;
        size_t stride = 0;
        std::vector<std::vector<uint8_t>> buffers;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Item> queued;
        std::vector<uint8_t*> free;
        int running = 0;
    };

    // Converts one queued chunk with the lock released; false when none is queued.
    static bool runOne(State& state, std::unique_lock<std::mutex>& lock)
    {
        if (state.queued.empty())
            return false;
        const Item item = state.queued.front();
        state.queued.pop_front();
        ++state.running;
        lock.unlock();
        const int w = state.pixels->width();
        for (int i = 0; i < item.count; ++i)
            (*state.convert)(item.chunk + state.stride * size_t(i), state.pixels->row(item.y + i), w);
        lock.lock();
        --state.running;
        state.free.push_back(item.chunk);
        state.changed.notify_all();
        return true;
    }

    std::shared_ptr<State> m_state;
    int m_chunkRows = 0;
};

// Where a baseline file's restart markers let it be decoded in independent bands: the
// tables and frame header to put before each band's entropy-coded intervals.
struct RestartLayout {
    std::vector<uint8_t> header;    // SOI, tables, frame (height patched per band), DRI, scan header
    size_t heightOffset = 0;        // of the frame's height field in `header`
    size_t entropyStart = 0;        // in the file
    size_t entropyEnd = 0;          // the EOI marker's position
    std::vector<size_t> restarts;   // positions of the RSTn markers, in order
    int mcuHeight = 0;              // pixel rows per MCU row
    int mcuRows = 0;
    int rowsPerGroup = 0;           // MCU rows from one row-aligned restart to the next
    int intervalsPerGroup = 0;
};

int gcd(int a, int b)
{
    while (b) {
        const int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Fills `layout` when the file is one interleaved baseline scan with restart intervals that
// fall on MCU row starts often enough to split; false sends the file down the serial road.
bool findRestartLayout(std::span<const uint8_t> file, const jpeg_decompress_struct& cinfo, size_t entropyStart,
                       RestartLayout& layout)
{
    if (cinfo.progressive_mode || cinfo.arith_code || cinfo.restart_interval == 0
        || cinfo.comps_in_scan != cinfo.num_components || cinfo.num_components > 4)
        return false;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        maxH = std::max(maxH, cinfo.comp_info[c].h_samp_factor);
        maxV = std::max(maxV, cinfo.comp_info[c].v_samp_factor);
    }
    // A single-component scan's MCU is one block of that component.
    if (cinfo.num_components == 1 && (maxH != 1 || maxV != 1))
        return false;
    const int mcuWidth = 8 * maxH;
    layout.mcuHeight = 8 * maxV;
    const int mcusPerRow = int((cinfo.image_width + unsigned(mcuWidth) - 1) / unsigned(mcuWidth));
    layout.mcuRows = int((cinfo.image_height + unsigned(layout.mcuHeight) - 1) / unsigned(layout.mcuHeight));
    const int interval = int(cinfo.restart_interval);
    layout.rowsPerGroup = interval / gcd(interval, mcusPerRow);
    layout.intervalsPerGroup = int(int64_t(layout.rowsPerGroup) * mcusPerRow / interval);
    if (layout.mcuRows / layout.rowsPerGroup < 8)
        return false;

    // The header again, without the application segments (EXIF, profile) no band needs.
    layout.header.assign({ 0xFF, 0xD8 });
    size_t at = 2;
    bool sawFrame = false;
    while (at + 4 <= entropyStart) {
        if (file[at] != 0xFF)
            return false;
        const uint8_t marker = file[at + 1];
        const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
        if (length < 2 || at + 2 + length > entropyStart)
            return false;
        const bool application = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (marker == 0xC0 || marker == 0xC1) {
            if (length < 8)
                return false;
            layout.heightOffset = layout.header.size() + 5;
            sawFrame = true;
        } else if (!application && marker != 0xDB && marker != 0xC4 && marker != 0xDD && marker != 0xDA) {
            return false;
        }
        if (!application)
            layout.header.insert(layout.header.end(), file.begin() + long(at), file.begin() + long(at + 2 + length));
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    if (!sawFrame || at != entropyStart)
        return false;

    // The intervals: every marker inside the scan must be a restart, in sequence, up to EOI.
    layout.entropyStart = entropyStart;
    const uint8_t* data = file.data();
    size_t i = entropyStart;
    const size_t n = file.size();
    while (true) {
        const void* hit = std::memchr(data + i, 0xFF, n - i);
        if (!hit)
            return false;
        i = size_t(static_cast<const uint8_t*>(hit) - data);
        size_t j = i + 1;
        while (j < n && data[j] == 0xFF)
            ++j;
        if (j >= n)
            return false;
        const uint8_t m = data[j];
        if (m == 0x00) {
            i = j + 1;
            continue;
        }
        if (m >= 0xD0 && m <= 0xD7) {
            if (m != 0xD0 + layout.restarts.size() % 8 || j != i + 1)
                return false;
            layout.restarts.push_back(i);
            i = j + 1;
            continue;
        }
        if (m != 0xD9 || j != i + 1)
            return false;
        layout.entropyEnd = i;
        break;
    }
    const int64_t mcus = int64_t(mcusPerRow) * layout.mcuRows;
    return int64_t(layout.restarts.size()) == (mcus + interval - 1) / interval - 1;
}

// Everything the decode keeps across a longjmp lives here, outside the function
// that calls setjmp, so an error jump skips no destructor.
struct JpegJob {
    std::span<const uint8_t> file;
    const DecodeRequest* request = nullptr;
    bool headerOnly = false;
    ImageFileInfo info;
    DecodedImage result;
    std::vector<uint8_t> exif;
    bool cancelled = false;
    RowConverter convert;
    // The decode settings the bands repeat.
    J_COLOR_SPACE jpegColorSpace = JCS_UNKNOWN;
    J_COLOR_SPACE outColorSpace = JCS_RGB;
    unsigned scaleNum = 8;
    int channels = 3;
    RestartLayout restarts;
    bool forbidBands = false;
    bool inBands = false;
    std::unique_ptr<RowHandOver> handOver; // the serial road's rows on their way to floats
};

void collectExif(jpeg_decompress_struct& cinfo, JpegJob& job)
{
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            job.exif.assign(m->data + 6, m->data + m->data_length);
            return;
        }
    }
}

// Settles how rows become floats once the profile and the colour model are known.
void chooseConversion(JpegJob& job, bool cmyk, bool adobe)
{
    job.convert.invertedCmyk = adobe;
    const std::vector<uint8_t>& icc = job.result.iccProfile;
    if (cmyk) {
        // A CMYK file's own profile says what its inks look like; the result is then working RGB.
        if (!icc.empty())
            job.convert.cmykProfile = EmbeddedProfileTransform::toWorking(icc, EmbeddedProfileTransform::CMYK);
        job.convert.mode = job.convert.cmykProfile ? RowMode::CmykProfile : RowMode::CmykPlain;
    } else {
        job.convert.mode = icc.empty() ? RowMode::Working : RowMode::Plain;
    }
    if (job.convert.mode == RowMode::Working || job.convert.mode == RowMode::CmykProfile) {
        job.result.pixels.setColorProfile(ColorProfileWorking);
        job.result.inWorkingSpace = true;
    }
}

void startHandOver(JpegJob& job)
{
    const int threads = int(ThreadPool::shared().threadCount()) + 1;
    job.handOver = std::make_unique<RowHandOver>(job.convert, job.result.pixels, job.channels, 64, threads + 2);
}

// Runs with only trivially destructible locals: the error handler jumps back here.
bool runJob(JpegJob& job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    configureErrors(err, reinterpret_cast<j_common_ptr>(&cinfo));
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
    job.jpegColorSpace = cinfo.jpeg_color_space;
    job.outColorSpace = cinfo.out_color_space;
    job.scaleNum = cinfo.scale_num;
    // Past the header the source points at the first entropy-coded byte.
    const size_t entropyStart = job.file.size() - cinfo.src->bytes_in_buffer;
    job.inBands = !job.forbidBands && findRestartLayout(job.file, cinfo, entropyStart, job.restarts);
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    const int channels = cinfo.output_components;
    job.channels = channels;
    job.result.pixels = RGBImageData(_Size<int>(w, h), Unfilled, ColorProfileSRGB);
    if (icc && iccLength)
        job.result.iccProfile.assign(icc, icc + iccLength);
    std::free(icc);
    icc = nullptr;
    if (channels != (cmyk ? 4 : 3)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    chooseConversion(job, cmyk, cinfo.saw_Adobe_marker);
    if (job.inBands) {
        // The bands decode themselves; this handle only read the header.
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // libjpeg decodes serially; the pool converts chunks of rows behind it.
    startHandOver(job);
    RowHandOver& handOver = *job.handOver;
    while (cinfo.output_scanline < cinfo.output_height) {
        if (job.request->cancelled()) {
            job.cancelled = true;
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        const int y0 = int(cinfo.output_scanline);
        const int chunkEnd = std::min(h, y0 + handOver.chunkRows());
        uint8_t* chunk = handOver.nextChunk();
        while (int(cinfo.output_scanline) < chunkEnd) {
            JSAMPROW rows[16];
            const int y = int(cinfo.output_scanline);
            const int count = std::min(16, chunkEnd - y);
            for (int i = 0; i < count; ++i)
                rows[i] = chunk + handOver.stride() * size_t(y - y0 + i);
            jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count));
        }
        handOver.handOver(chunk, y0, chunkEnd - y0);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// One band's own small file: the header with the band's height, its intervals with the
// restart markers numbered from 0 again, and an end marker.
struct BandJob {
    JpegJob* job = nullptr;
    std::vector<uint8_t> file;
    int skipRows = 0; // decoded rows above the band (context for the chroma upsampling)
    int firstRow = 0, lastRow = 0; // the band's output rows
    std::vector<uint8_t> scratch;
};

void makeBandFile(const JpegJob& job, int fromRow, int toRow, std::vector<uint8_t>& out)
{
    const RestartLayout& l = job.restarts;
    const size_t firstInterval = size_t(fromRow / l.rowsPerGroup) * size_t(l.intervalsPerGroup);
    const bool toEnd = toRow >= l.mcuRows;
    const size_t endInterval = toEnd ? l.restarts.size() + 1 : size_t(toRow / l.rowsPerGroup) * size_t(l.intervalsPerGroup);
    const size_t begin = firstInterval == 0 ? l.entropyStart : l.restarts[firstInterval - 1] + 2;
    const size_t end = toEnd ? l.entropyEnd : l.restarts[endInterval - 1];
    out.clear();
    out.reserve(l.header.size() + (end - begin) + 2);
    out.insert(out.end(), l.header.begin(), l.header.end());
    const int imageHeight = job.info.height;
    const int height = toEnd ? imageHeight - fromRow * l.mcuHeight : (toRow - fromRow) * l.mcuHeight;
    out[l.heightOffset] = uint8_t(height >> 8);
    out[l.heightOffset + 1] = uint8_t(height & 0xFF);
    const size_t base = out.size();
    out.insert(out.end(), job.file.begin() + long(begin), job.file.begin() + long(end));
    for (size_t k = firstInterval, count = 0; k + 1 < endInterval; ++k, ++count)
        out[base + (l.restarts[k] - begin) + 1] = uint8_t(0xD0 + count % 8);
    out.push_back(0xFF);
    out.push_back(0xD9);
}

// Runs with only trivially destructible locals: the error handler jumps back here.
bool decodeBand(BandJob& band)
{
    JpegJob& job = *band.job;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    configureErrors(err, reinterpret_cast<j_common_ptr>(&cinfo));
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, band.file.data(), static_cast<unsigned long>(band.file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The application segments that told the colour model are not in the band's file.
    cinfo.jpeg_color_space = job.jpegColorSpace;
    cinfo.out_color_space = job.outColorSpace;
    cinfo.scale_num = job.scaleNum;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    RGBImageData& pixels = job.result.pixels;
    const int w = int(cinfo.output_width);
    if (w != pixels.width() || int(cinfo.output_components) != job.channels
        || int(cinfo.output_height) < band.skipRows + (band.lastRow - band.firstRow)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const size_t stride = size_t(w) * size_t(job.channels);
    while (int(cinfo.output_scanline) < band.skipRows + (band.lastRow - band.firstRow)) {
        if (job.request->cancelled()) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        JSAMPROW rows[16];
        const int y = int(cinfo.output_scanline);
        const int count = std::min(16, int(cinfo.output_height) - y);
        for (int i = 0; i < count; ++i)
            rows[i] = band.scratch.data() + stride * size_t(i);
        const int got = int(jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count)));
        for (int i = 0; i < got; ++i) {
            const int outY = band.firstRow + (y + i - band.skipRows);
            if (y + i >= band.skipRows && outY < band.lastRow)
                job.convert(rows[i], pixels.row(outY), w);
        }
    }
    // The rows below the band were only context; the decode stops here.
    jpeg_abort_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Bands of whole row-aligned restart groups on every core; each band also decodes one group
// above and below it, so the chroma upsampling at its edges sees the same neighbours as a
// decode of the whole file, and the result is the same pixel for pixel.
bool decodeInBands(JpegJob& job)
{
    const RestartLayout& l = job.restarts;
    const int groups = (l.mcuRows + l.rowsPerGroup - 1) / l.rowsPerGroup;
    const int threads = int(ThreadPool::shared().threadCount()) + 1;
    const int bands = std::clamp(threads, 1, groups / 4);
    const int outRowsPerMcuRow = l.mcuHeight * int(job.scaleNum) / 8;
    const int h = job.result.pixels.height();
    std::atomic<bool> failed { false };
    ThreadPool::shared().parallelFor(size_t(bands), 1, [&](size_t first, size_t last) {
        BandJob band;
        band.job = &job;
        band.scratch.resize(size_t(job.result.pixels.width()) * size_t(job.channels) * 16);
        for (size_t b = first; b < last && !failed; ++b) {
            const int g0 = int(int64_t(groups) * int64_t(b) / bands), g1 = int(int64_t(groups) * int64_t(b + 1) / bands);
            const int from = std::max(0, g0 - 1) * l.rowsPerGroup;
            const int to = std::min(l.mcuRows, (g1 + 1) * l.rowsPerGroup);
            band.firstRow = g0 * l.rowsPerGroup * outRowsPerMcuRow;
            band.lastRow = std::min(h, g1 * l.rowsPerGroup * outRowsPerMcuRow);
            band.skipRows = (g0 * l.rowsPerGroup - from) * outRowsPerMcuRow;
            makeBandFile(job, from, to, band.file);
            if (!decodeBand(band))
                failed = true;
        }
    });
    return !failed;
}

// One band of an encode: its rows compressed as a file of their own, then cut down to the
// entropy-coded data with its restart markers numbered as in the joined file.
struct EncodeBand {
    const uint8_t* rgb = nullptr;
    size_t stride = 0;
    int width = 0, rows = 0;
    int firstMcuRow = 0;       // of the whole image; gives the restart numbers
    bool first = false;        // writes the headers the joined file keeps
    bool restarts = false;
    const JpegEncodeOptions* options = nullptr;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    size_t entropyStart = 0;   // in `out`
    size_t heightOffset = 0;   // of the frame's height field in `out`
};

// Runs with only trivially destructible locals: the error handler jumps back here.
bool compressBand(EncodeBand& band)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    configureErrors(err, reinterpret_cast<j_common_ptr>(&cinfo));
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &band.out, &band.size);
    cinfo.image_width = JDIMENSION(band.width);
    cinfo.image_height = JDIMENSION(band.rows);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, band.options->quality, TRUE);
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(std::clamp(band.options->dotsPerInchX, 0, 0xFFFF));
    cinfo.Y_density = UINT16(std::clamp(band.options->dotsPerInchY, 0, 0xFFFF));
    cinfo.write_JFIF_header = band.first;
    if (band.restarts)
        cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    const std::span<const uint8_t> icc = band.options->iccProfile;
    if (band.first && !icc.empty())
        jpeg_write_icc_profile(&cinfo, icc.data(), unsigned(icc.size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[16];
        const int y = int(cinfo.next_scanline);
        const int count = std::min(16, band.rows - y);
        for (int i = 0; i < count; ++i)
            rows[i] = const_cast<JSAMPROW>(band.rgb + band.stride * size_t(y + i));
        jpeg_write_scanlines(&cinfo, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Finds the scan's data in a band libjpeg wrote and renumbers its restart markers.
bool cutBand(EncodeBand& band)
{
    const uint8_t* d = band.out;
    const size_t n = band.size;
    size_t at = 2;
    while (true) {
        if (at + 4 > n || d[at] != 0xFF)
            return false;
        const uint8_t marker = d[at + 1];
        const size_t length = size_t(d[at + 2]) << 8 | d[at + 3];
        if (marker == 0xC0 || marker == 0xC1)
            band.heightOffset = at + 5;
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    if (at + 2 > n || d[n - 2] != 0xFF || d[n - 1] != 0xD9)
        return false;
    band.entropyStart = at;
    // Restart k of the band (k ≥ 1) starts MCU row firstMcuRow + k, the file's restart
    // number firstMcuRow + k − 1 (the marker before this band's first row is the joiner's).
    int count = band.firstMcuRow;
    for (size_t i = at; i + 1 < n - 2; ++i) {
        if (band.out[i] != 0xFF)
            continue;
        const uint8_t m = band.out[i + 1];
        if (m >= 0xD0 && m <= 0xD7)
            band.out[i + 1] = uint8_t(0xD0 + count++ % 8);
        ++i;
    }
    return true;
}

} // namespace

std::vector<uint8_t> encodeJpeg(const uint8_t* rgb, size_t stride, int width, int height,
                                const JpegEncodeOptions& options)
{
    if (!rgb || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || stride < size_t(width) * 3)
        return {};
    // libjpeg's defaults subsample chroma by two both ways: an MCU row is 16 pixel rows.
    constexpr int kMcuHeight = 16;
    const int mcuRows = (height + kMcuHeight - 1) / kMcuHeight;
    const int threads = int(ThreadPool::shared().threadCount()) + 1;
    const int bandCount = mcuRows >= 16 ? std::clamp(threads, 1, mcuRows / 4) : 1;
    std::vector<EncodeBand> bands(static_cast<size_t>(bandCount));
    for (int b = 0; b < bandCount; ++b) {
        EncodeBand& band = bands[size_t(b)];
        const int r0 = int(int64_t(mcuRows) * b / bandCount), r1 = int(int64_t(mcuRows) * (b + 1) / bandCount);
        band.firstMcuRow = r0;
        band.rgb = rgb + stride * size_t(r0) * kMcuHeight;
        band.stride = stride;
        band.width = width;
        band.rows = std::min(height, r1 * kMcuHeight) - r0 * kMcuHeight;
        band.first = b == 0;
        band.restarts = bandCount > 1;
        band.options = &options;
    }
    std::atomic<bool> failed { false };
    ThreadPool::shared().parallelFor(bands.size(), 1, [&](size_t first, size_t last) {
        for (size_t b = first; b < last; ++b)
            if (!compressBand(bands[b]) || !cutBand(bands[b]))
                failed = true;
    });
    std::vector<uint8_t> file;
    if (!failed) {
        size_t total = bands[0].entropyStart + 2;
        for (const EncodeBand& band : bands)
            total += band.size - band.entropyStart + 2;
        file.reserve(total);
        const EncodeBand& head = bands[0];
        file.assign(head.out, head.out + head.entropyStart);
        file[head.heightOffset] = uint8_t(height >> 8);
        file[head.heightOffset + 1] = uint8_t(height & 0xFF);
        for (const EncodeBand& band : bands) {
            if (band.firstMcuRow > 0) {
                file.push_back(0xFF);
                file.push_back(uint8_t(0xD0 + (band.firstMcuRow - 1) % 8));
            }
            file.insert(file.end(), band.out + band.entropyStart, band.out + band.size - 2);
        }
        file.push_back(0xFF);
        file.push_back(0xD9);
    }
    for (EncodeBand& band : bands)
        std::free(band.out);
    return file;
}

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
    if (file.size() < 4)
        return {};
    for (const bool bands : { true, false }) {
        JpegJob job;
        job.file = file;
        job.request = &request;
        job.forbidBands = !bands;
        const bool read = runJob(job);
        // Rows already handed over are converted (or given up) before the job goes.
        job.handOver.reset();
        if (!read)
            return {};
        if (job.inBands && !decodeInBands(job)) {
            if (request.cancelled())
                return {};
            // A band that does not decode on its own: the serial road reads the file as libjpeg would.
            continue;
        }
        job.result.bitsPerSample = job.info.bitsPerSample;
        job.result.orientation = job.info.orientation;
        return std::move(job.result);
    }
    return {};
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
