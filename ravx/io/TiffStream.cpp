#include "ravx/io/TiffStream.h"

#include "ravx/core/FileBytes.h"
#include "ravx/io/DecodedImage.h"
#include "ravx/io/TiffLayout.h"
#include "ravx/io/WorkingSpace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace ravx {

using namespace tiff;

namespace {

// Rows are read by pieces of at least kPieceRows (whole strips when compressed); the cache
// keeps about kCacheRows rows, enough for a band of tiles with its halo, so that a render
// reads each row once.
constexpr int kPieceRows = 16;
constexpr int kCacheRows = 768;

// A libtiff handle's view of the file: its own position over the shared descriptor.
struct FileView {
    int fd = -1;
    uint64_t size = 0;
    uint64_t position = 0;
};

tmsize_t viewRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* f = static_cast<FileView*>(h);
    if (size <= 0 || f->position >= f->size)
        return 0;
    const size_t n = size_t(std::min<uint64_t>(uint64_t(size), f->size - f->position));
    if (!readFileRange(f->fd, static_cast<uint8_t*>(buf), f->position, n))
        return -1;
    f->position += n;
    return tmsize_t(n);
}
toff_t viewSeek(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<FileView*>(h);
    const uint64_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size : 0;
    f->position = base + off;
    return f->position;
}
toff_t viewSize(thandle_t h) { return static_cast<FileView*>(h)->size; }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) { }

struct Handle {
    FileView view;
    TiffPtr tif;
};

std::unique_ptr<Handle> openHandle(int fd, uint64_t size)
{
    auto h = std::make_unique<Handle>();
    h->view = { fd, size, 0 };
    h->tif = openClient(&h->view, viewRead, viewSeek, viewSize, noMap, noUnmap);
    return h->tif ? std::move(h) : nullptr;
}

class TiffStream final : public StreamedPixels {
public:
    TiffStream(int fd, const struct stat& opened, const Layout& layout, Strips strips, bool toWorking,
               std::unique_ptr<WorkingSpaceConversion> conversion, int pieceRows, int piecesPerChunk)
        : StreamedPixels({ int(layout.width), int(layout.height) }, pieceRows, piecesPerChunk, kCacheRows,
                         toWorking ? strips.line : 0),
          m_fd(fd), m_opened(opened), m_layout(layout), m_strips(std::move(strips)), m_toWorking(toWorking),
          m_conversion(std::move(conversion))
    {
    }
    ~TiffStream() override
    {
        m_handles.clear();
        ::close(m_fd);
    }

protected:
    // 8-bit sRGB rows are kept as the file's lines (the sampler converts them into its planes
    // through the same tables); every other layout as working values.
    bool readRows(int y0, int y1, uint8_t* out, size_t stride) override
    {
        if (!unchanged())
            return false;
        const size_t line = m_strips.line;
        thread_local std::vector<uint8_t> buffer;
        if (m_strips.inPlace) {
            // Rows of one strip lie one after another; consecutive strips often do too: one
            // read for each run of rows that lies in one piece of the file. Kept lines are read
            // where they belong.
            const bool direct = m_toWorking && stride == line;
            if (!direct)
                buffer.resize(size_t(y1 - y0) * line);
            uint8_t* lines = direct ? out : buffer.data();
            for (int y = y0; y < y1;) {
                const uint64_t start = m_strips.rowOffset(uint32_t(y));
                int end = y + 1;
                while (end < y1 && m_strips.rowOffset(uint32_t(end)) == start + uint64_t(end - y) * line)
                    ++end;
                if (!readFileRange(m_fd, lines + size_t(y - y0) * line, start, size_t(end - y) * line))
                    return false;
                y = end;
            }
            if (!direct)
                keep(buffer.data(), y0, y1, out, stride);
            return true;
        }
        std::unique_ptr<Handle> handle = takeHandle();
        if (!handle)
            return false;
        const tmsize_t stripSize = TIFFStripSize(handle->tif.get());
        const uint32_t rps = m_strips.rowsPerStrip;
        bool ok = stripSize > 0 && uint64_t(stripSize) >= uint64_t(rps) * line;
        if (ok)
            buffer.resize(size_t(stripSize));
        for (uint32_t s = uint32_t(y0) / rps; ok && s * rps < uint32_t(y1); ++s) {
            const uint32_t first = s * rps, rows = std::min(rps, m_layout.height - first);
            const tmsize_t got = TIFFReadEncodedStrip(handle->tif.get(), s, buffer.data(), stripSize);
            ok = got >= 0 && uint64_t(got) >= uint64_t(rows) * line;
            if (ok)
                keep(buffer.data(), int(first), int(first + rows), out + size_t(int(first) - y0) * stride, stride);
        }
        giveBack(std::move(handle));
        return ok && unchanged();
    }

    void storedToWorking(const uint8_t* row, int x, int count, PixelRGB<float>* out) const override
    {
        samplesToWorking(row + size_t(x) * m_layout.samples, m_layout, uint32_t(count), out);
    }

    void storedToPlanes(const uint8_t* row, int x, int count, float* r, float* g, float* b) const override
    {
        if (m_layout.photometric == PHOTOMETRIC_RGB)
            srgb8ToWorkingPlanes(row + size_t(x) * m_layout.samples, m_layout.samples, size_t(count), r, g, b);
        else
            StreamedPixels::storedToPlanes(row, x, count, r, g, b);
    }

private:
    // Rows of file lines into the kept form: the lines as they are, or working values.
    void keep(const uint8_t* rows, int y0, int y1, uint8_t* out, size_t stride) const
    {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = rows + size_t(y - y0) * m_strips.line;
            uint8_t* dst = out + size_t(y - y0) * stride;
            if (m_toWorking) {
                std::memcpy(dst, src, m_strips.line);
                continue;
            }
            auto* pixels = reinterpret_cast<PixelRGB<float>*>(dst);
            convertRow(src, m_layout, false, pixels);
            if (m_conversion)
                m_conversion->apply(pixels, m_layout.width);
        }
    }

    // The file as it was opened: same file, size and modification time.
    bool unchanged() const
    {
        struct stat now {};
        return ::fstat(m_fd, &now) == 0 && now.st_ino == m_opened.st_ino && now.st_dev == m_opened.st_dev
            && now.st_size == m_opened.st_size && now.st_mtim.tv_sec == m_opened.st_mtim.tv_sec
            && now.st_mtim.tv_nsec == m_opened.st_mtim.tv_nsec;
    }

    std::unique_ptr<Handle> takeHandle()
    {
        {
            std::lock_guard lock(m_handlesMutex);
            if (!m_handles.empty()) {
                auto h = std::move(m_handles.back());
                m_handles.pop_back();
                return h;
            }
        }
        return openHandle(m_fd, uint64_t(m_opened.st_size));
    }
    void giveBack(std::unique_ptr<Handle> handle)
    {
        std::lock_guard lock(m_handlesMutex);
        m_handles.push_back(std::move(handle));
    }

    const int m_fd;
    const struct stat m_opened;
    const Layout m_layout;
    const Strips m_strips;
    const bool m_toWorking; // 8-bit sRGB: the lines are kept, converted as they are read out
    const std::unique_ptr<WorkingSpaceConversion> m_conversion; // after the samples, unless toWorking
    std::mutex m_handlesMutex;
    std::vector<std::unique_ptr<Handle>> m_handles;
};

} // namespace

std::shared_ptr<StreamedPixels> openTiffStream(const std::string& path, TiffStreamFacts* facts, size_t chunkBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat opened {};
    std::unique_ptr<Handle> handle;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
        handle = openHandle(fd, uint64_t(opened.st_size));
    TIFF* tif = handle ? handle->tif.get() : nullptr;
    const auto refuse = [&]() -> std::shared_ptr<StreamedPixels> {
        handle.reset();
        ::close(fd);
        return nullptr;
    };
    if (!tif)
        return refuse();
    const Layout l = readLayout(tif);
    void* dngVersion = nullptr;
    if (!directRoad(l) || TIFFIsTiled(tif) || l.planar == PLANARCONFIG_SEPARATE || l.orientation != 1
        || !acceptableImageSize(l.width, l.height) || TIFFGetField(tif, TIFFTAG_DNGVERSION, &dngVersion))
        return refuse();
    auto strips = readStrips(tif, l, uint64_t(opened.st_size));
    // JPEG inside TIFF (old style above all) keeps decoder state between strips: read whole.
    if (!strips || strips->compression == COMPRESSION_OJPEG || strips->compression == COMPRESSION_JPEG)
        return refuse();
    uint32_t iccLength = 0;
    void* icc = nullptr;
    std::vector<uint8_t> profile;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
        profile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccLength);
    const bool toWorking = readsToWorking(l, !profile.empty());
    std::unique_ptr<WorkingSpaceConversion> conversion;
    if (!toWorking) {
        conversion = std::make_unique<WorkingSpaceConversion>(profile);
        if (!conversion->valid())
            return refuse();
    }
    // Uncompressed rows can be read from anywhere; compressed strips only whole.
    const int pieceRows = strips->inPlace ? kPieceRows
                                          : int(strips->rowsPerStrip * std::max<uint32_t>(1, kPieceRows / strips->rowsPerStrip));
    const size_t rowBytes = size_t(l.width) * sizeof(PixelRGB<float>);
    const int wantedRows = int(std::clamp<size_t>(chunkBytes / rowBytes, 1, size_t(l.height)));
    const int piecesPerChunk = std::max(1, wantedRows / pieceRows);
    handle.reset();
    if (facts)
        *facts = { profile, l.bits };
    return std::make_shared<TiffStream>(fd, opened, l, std::move(*strips), toWorking, std::move(conversion), pieceRows,
                                        piecesPerChunk);
}

} // namespace ravx
