#include "ravx/io/ImageWriter.h"

#include "ravx/core/AtomicFileWrite.h"
#include "ravx/core/ColorTransform.h"
#include "ravx/core/HandOver.h"
#include "ravx/core/PixelBuffer.h"
#include "ravx/core/ThreadPool.h"

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ravx {

namespace {

// Rows per strip, and strips converted together on every core before they are written: two
// such batches, one written while the next is converted, however large the image.
constexpr int kStripRows = 64;
constexpr int kStripsPerBatch = 8;
// Written bytes flushed to the disk together: about a band of a half-size export of 24 MP.
constexpr size_t kFlushBytes = size_t(2) << 20;

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

// Rows in order, converted and quantised on every core into a batch of strips whose whole strips,
// at the end of each band (and when the batch is full), are written on a thread of its own while
// the next rows are converted into the other batch.
class StripWriter {
public:
    StripWriter(TIFF* tif, int width, int height, int bits, ImageDataColorProfileType profile)
        : m_tif(tif), m_width(width), m_height(height), m_bits(bits), m_profile(profile),
          m_rowBytes(size_t(width) * 3 * (bits == 16 ? 2 : 1))
    {
        // Unfilled: the conversion writes every byte before it is written out, and touches the
        // fresh pages first on every core rather than a zero fill on this one.
        for (auto& batch : m_batches)
            batch = PixelBuffer<uint8_t>(m_rowBytes * size_t(kStripRows * kStripsPerBatch), Unfilled);
    }

    bool add(const RGBImageData& band)
    {
        if (band.width() != m_width || m_next + band.height() > m_height)
            return false;
        if (band.height() < m_height)
            m_inBands = true;
        const int batchRows = kStripRows * kStripsPerBatch;
        for (int r = 0; r < band.height();) {
            const int rows = std::min(band.height() - r, batchRows - m_filled);
            if (!convert(band, r, rows))
                return false;
            r += rows;
            m_filled += rows;
            m_next += rows;
            if (m_filled == batchRows && !handOver())
                return false;
        }
        // The band's whole strips go to the file now, not once the batch is full: what is left
        // for the end is then the last band's strips alone.
        return handOver();
    }
    // Every row given and written.
    bool finish() { return m_writer.finish() && m_next == m_height && m_filled == 0; }

private:
    bool convert(const RGBImageData& band, int r0, int rows)
    {
        std::atomic<bool> converted { true };
        uint8_t* batch = m_batches[m_current].data();
        parallelForRows(rows, [&](int a, int b) {
            if (!colorTransformToSamples(band.row(r0 + a), batch + size_t(m_filled + a) * m_rowBytes,
                                         band.colorProfile(), m_profile, m_bits, size_t(m_width) * size_t(b - a)))
                converted = false;
        }, 8);
        return converted;
    }

    // The batch's whole strips (every row at the picture's end) go to the file on the writer's
    // thread once the batch before is written; conversion goes on in the other batch, which
    // first takes the rows of an unfinished strip.
    bool handOver()
    {
        const int rows = m_next == m_height ? m_filled : m_filled / kStripRows * kStripRows;
        if (rows == 0)
            return true;
        const uint8_t* batch = m_batches[m_current].data();
        const bool given = m_writer.give([this, y0 = m_next - m_filled, rows, batch] { return write(batch, y0, rows); });
        // give waited for the other batch's write: its buffer is free.
        m_current ^= 1;
        m_filled -= rows;
        std::memcpy(m_batches[m_current].data(), batch + size_t(rows) * m_rowBytes, size_t(m_filled) * m_rowBytes);
        return given;
    }

    bool write(const uint8_t* batch, int y0, int rows)
    {
        for (int s0 = 0; s0 < rows; s0 += kStripRows) {
            const int stripRows = std::min(kStripRows, rows - s0);
            const uint32_t strip = uint32_t((y0 + s0) / kStripRows);
            if (TIFFWriteEncodedStrip(m_tif, strip, const_cast<uint8_t*>(batch) + size_t(s0) * m_rowBytes,
                                      tmsize_t(m_rowBytes * size_t(stripRows))) < 0)
                return false;
        }
        // The file's data reaches the disk a couple of megabytes at a time, while the next band
        // is rendered and converted, so that the atomic save's closing fsync waits for the last
        // band only (flushing a whole export there took longer than writing it). Between those
        // flushes, each of which costs a journal commit, the disk is started on what is written.
        // A picture given whole has nothing to overlap its flushes with: one flush, at the close,
        // is quicker there than several in a row.
        const int fd = TIFFFileno(m_tif);
        m_unflushed += m_rowBytes * size_t(rows);
        if (!m_inBands || (y0 + rows < m_height && m_unflushed < kFlushBytes)) {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // a hint: failure is harmless
            return true;
        }
        m_unflushed = 0;
        return ::fdatasync(fd) == 0;
    }

    TIFF* m_tif;
    int m_width, m_height, m_bits;
    ImageDataColorProfileType m_profile;
    size_t m_rowBytes;
    PixelBuffer<uint8_t> m_batches[2];
    int m_current = 0; // the batch being converted
    int m_filled = 0; // its rows
    int m_next = 0; // the picture's next row
    size_t m_unflushed = 0; // bytes written since the last flush (on the writer's thread)
    bool m_inBands = false; // the rows come in several bands, made while earlier ones are written
    HandOver m_writer; // last: a batch still being written finishes before the buffers go
};

} // namespace

bool ImageWriter::writeTiff(const std::string& path, const RGBImageData& data, int bitsPerSample,
                            ImageDataColorProfileType profile, bool embedProfile, std::string* error)
{
    return writeTiffBands(path, data.size(), data.colorProfile(), [&](const BandSink& sink) { return sink(data); },
                          bitsPerSample, profile, embedProfile, error);
}

bool ImageWriter::writeTiffBands(const std::string& path, const _Size<int>& size, ImageDataColorProfileType dataProfile,
                                 const std::function<bool(const BandSink& sink)>& rows, int bitsPerSample,
                                 ImageDataColorProfileType profile, bool embedProfile, std::string* error)
{
    if (bitsPerSample != 8 && bitsPerSample != 16)
        return fail(error, "TIFF export supports 8 or 16 bits per sample");
    if (size.isEmpty())
        return fail(error, "There is no image to write");
    if (!isSupportedColorProfile(profile) || !isSupportedColorProfile(dataProfile))
        return fail(error, "Unknown colour profile");
    const std::vector<uint8_t>& icc = iccProfileData(profile);

    bool written = false;
    const bool ok = writeFileAtomically(path, [&](int fd) {
        // libtiff closes the descriptor it is given; the atomic writer still needs its own.
        const int own = ::dup(fd);
        if (own < 0)
            return false;
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
        TIFF* tif = TIFFFdOpenExt(own, path.c_str(), "w", options);
        TIFFOpenOptionsFree(options);
        if (!tif) {
            ::close(own);
            return false;
        }
        bool good = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width))
            && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height))
            && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3))
            && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bitsPerSample))
            && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB))
            && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG))
            && TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE))
            && TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT))
            && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kStripRows));
        if (good && embedProfile && !icc.empty())
            good = TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
        if (good) {
            StripWriter strips(tif, size.width, size.height, bitsPerSample, profile);
            good = rows([&](const RGBImageData& band) {
                return band.colorProfile() == dataProfile && strips.add(band);
            }) && strips.finish();
        }
        good = good && TIFFFlush(tif) == 1;
        TIFFClose(tif);
        written = good;
        return good;
    });
    if (!ok)
        return fail(error, written ? "Could not save \"" + path + "\"" : "Could not write \"" + path + "\"");
    return true;
}

} // namespace ravx
