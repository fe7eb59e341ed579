#include "ravx/core/StreamedPixels.h"

#include "ravx/core/ThreadPool.h"

#include <algorithm>

namespace ravx {

struct StreamedPixels::Chunk {
    Chunk(int y0, int y1, int pieceRows, int width)
        : y0(y0), y1(y1), pieces((y1 - y0 + pieceRows - 1) / pieceRows), pixels({ width, y1 - y0 }, Unfilled, ColorProfileWorking)
    {
    }
    const int y0, y1, pieces;
    RGBImageData pixels;
    std::atomic<int> nextPiece { 0 }, donePieces { 0 };
    std::atomic<bool> failed { false };
    bool complete = false; // under the stream's mutex
    uint64_t tick = 0;     // last use, under the stream's mutex
};

StreamedPixels::StreamedPixels(const _Size<int>& size, int pieceRows, int piecesPerChunk, int cacheRows)
    : m_size(size), m_pieceRows(std::max(1, pieceRows)),
      m_chunkRows(std::max(1, std::min(size.height, m_pieceRows * std::max(1, piecesPerChunk))))
{
    m_chunks.resize(size.height > 0 ? size_t((size.height + m_chunkRows - 1) / m_chunkRows) : 0);
    setCacheByteLimit(size_t(std::max(0, cacheRows)) * size_t(std::max(0, size.width)) * sizeof(PixelRGB<float>));
}

StreamedPixels::~StreamedPixels() = default;

size_t StreamedPixels::chunkBytes() const { return size_t(m_chunkRows) * size_t(m_size.width) * sizeof(PixelRGB<float>); }

void StreamedPixels::setCacheByteLimit(size_t bytes)
{
    std::lock_guard lock(m_mutex);
    // Two chunks: a band's rows across a chunk boundary always fit.
    m_limit = std::max(bytes, 2 * chunkBytes());
}

size_t StreamedPixels::cacheByteLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_limit;
}

size_t StreamedPixels::cachedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_cachedBytes;
}

size_t StreamedPixels::peakCachedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_peakBytes;
}

size_t StreamedPixels::chunksRead() const
{
    std::lock_guard lock(m_mutex);
    return m_chunksRead;
}

void StreamedPixels::dropCache()
{
    std::vector<std::shared_ptr<Chunk>> released;
    std::lock_guard lock(m_mutex);
    for (auto& c : m_chunks)
        if (c && c->complete) {
            m_cachedBytes -= c->pixels.pixelCount() * sizeof(PixelRGB<float>);
            released.push_back(std::move(c));
        }
}

void StreamedPixels::fill(Chunk& chunk)
{
    for (;;) {
        const int piece = chunk.nextPiece.fetch_add(1);
        if (piece >= chunk.pieces)
            return;
        const int r0 = chunk.y0 + piece * m_pieceRows, r1 = std::min(r0 + m_pieceRows, chunk.y1);
        bool ok = false;
        if (!chunk.failed) {
            try {
                ok = readRows(r0, r1, chunk.pixels.row(r0 - chunk.y0), size_t(m_size.width));
            } catch (...) {
                ok = false;
            }
        }
        if (!ok)
            chunk.failed = true;
        if (chunk.donePieces.fetch_add(1) + 1 == chunk.pieces) {
            {
                std::lock_guard lock(m_mutex);
                chunk.complete = true;
            }
            m_filled.notify_all();
        }
    }
}

bool StreamedPixels::rows(int y0, int y1, Rows& out)
{
    y0 = std::clamp(y0, 0, m_size.height);
    y1 = std::clamp(y1, y0, m_size.height);
    out.m_first = y0;
    out.m_rows.clear();
    out.m_held.clear();
    if (m_failed)
        return false;
    if (y0 == y1)
        return true;
    const int first = y0 / m_chunkRows, last = (y1 - 1) / m_chunkRows;
    std::vector<std::shared_ptr<Chunk>> wanted;
    try {
        std::lock_guard lock(m_mutex);
        for (int i = first; i <= last; ++i) {
            std::shared_ptr<Chunk>& slot = m_chunks[size_t(i)];
            if (!slot) {
                const int c0 = i * m_chunkRows, c1 = std::min(c0 + m_chunkRows, m_size.height);
                const size_t bytes = size_t(c1 - c0) * size_t(m_size.width) * sizeof(PixelRGB<float>);
                // Least recently used first; chunks being read and those this request needs stay.
                while (m_cachedBytes + bytes > m_limit) {
                    std::shared_ptr<Chunk>* oldest = nullptr;
                    for (size_t k = 0; k < m_chunks.size(); ++k) {
                        auto& c = m_chunks[k];
                        if (c && c->complete && (int(k) < first || int(k) > last) && (!oldest || c->tick < (*oldest)->tick))
                            oldest = &c;
                    }
                    if (!oldest)
                        break;
                    m_cachedBytes -= (*oldest)->pixels.pixelCount() * sizeof(PixelRGB<float>);
                    oldest->reset();
                }
                slot = std::make_shared<Chunk>(c0, c1, m_pieceRows, m_size.width);
                m_cachedBytes += bytes;
                m_peakBytes = std::max(m_peakBytes, m_cachedBytes);
                ++m_chunksRead;
            }
            slot->tick = ++m_tick;
            wanted.push_back(slot);
        }
    } catch (...) {
        m_failed = true;
        return false;
    }
    for (const auto& c : wanted)
        fill(*c);
    bool ok = true;
    {
        std::unique_lock lock(m_mutex);
        for (const auto& c : wanted) {
            m_filled.wait(lock, [&] { return c->complete; });
            if (c->failed) {
                ok = false;
                // What failed is not kept: the cache holds only rows that were read whole.
                const size_t index = size_t(c->y0 / m_chunkRows);
                if (m_chunks[index] == c) {
                    m_cachedBytes -= c->pixels.pixelCount() * sizeof(PixelRGB<float>);
                    m_chunks[index].reset();
                }
            }
        }
    }
    if (!ok) {
        m_failed = true;
        return false;
    }
    out.m_rows.reserve(size_t(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        const Chunk& c = *wanted[size_t(y / m_chunkRows - first)];
        out.m_rows.push_back(c.pixels.row(y - c.y0));
    }
    out.m_held.assign(wanted.begin(), wanted.end());
    return true;
}

std::shared_ptr<RGBImageData> StreamedPixels::decodeWhole()
{
    if (m_failed)
        return nullptr;
    try {
        auto whole = std::make_shared<RGBImageData>(m_size, Unfilled, ColorProfileWorking);
        const int pieces = (m_size.height + m_pieceRows - 1) / m_pieceRows;
        std::atomic<bool> ok { true };
        ThreadPool::shared().parallelFor(size_t(pieces), 1, [&](size_t b, size_t e) {
            for (size_t p = b; p < e && ok; ++p) {
                const int r0 = int(p) * m_pieceRows, r1 = std::min(r0 + m_pieceRows, m_size.height);
                if (!readRows(r0, r1, whole->row(r0), size_t(m_size.width)))
                    ok = false;
            }
        });
        if (ok)
            return whole;
    } catch (...) {
    }
    m_failed = true;
    return nullptr;
}

} // namespace ravx
